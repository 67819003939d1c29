// The HUD on a real SDL window under the virtual X server: the window's size, not a setting,
// decides the HUD's layout, and a resize rebuilds it once. A key pressed on that window reaches
// the player's input and the frames the server gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/hook_ui_support.hpp"
#include "app/sdl_window_support.hpp"
#include "app/x11_client.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "tick_support.hpp"

namespace varlen::client::tick_test {
namespace {

using namespace std::chrono_literals;

TEST(VarlenWindowHud, AResizeOfARealWindowRebuildsTheHudOnceAtItsNewSize) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  TickGame t(false);
  t.ensure_user_interface();
  auto loop = torvu::make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();

  torvu::Window* window = nullptr;
  std::vector<WidgetHandle> first, second;
  usize rebuilds_after = 0, turns = 0;
  std::string failure;
  enum class Step { Build, Resize, Settle, Done } step = Step::Build;
  auto handler = [&](const torvu::Event&, torvu::ActiveEventLoop& active) {
    active.set_poll();
    if (window == nullptr) {
      window = app_test::open_engine_window(active, t.e, {800, 600}, "VarLen HUD", failure);
      return;
    }
    if (++turns > 20000) {
      failure = "the window never reached 1024x768";
      return active.exit();
    }
    t.update(0ns);
    switch (step) {
      case Step::Build:
        if (!t.game.hud.hud_created) return;
        first = t.game.hud.hud_handles;
        window->request_inner_size({1024, 768});
        step = Step::Resize;
        return;
      case Step::Resize:
        if (window->inner_size() != glm::uvec2(1024, 768) || t.game.hud.hud_handles == first) return;
        second = t.game.hud.hud_handles;
        step = Step::Settle;
        return;
      case Step::Settle:
        // A few more frames at the new size: the HUD stays as it is.
        if (t.game.hud.hud_handles != second) ++rebuilds_after;
        if (turns % 8 == 0) step = Step::Done;
        return;
      case Step::Done:
        return active.exit();
    }
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
  EXPECT_GT(first.size(), 500u) << "every line with its outline";
  EXPECT_EQ(second.size(), first.size());
  EXPECT_EQ(ui_container::first(t.e.engine.user_interfaces).screen_size(), glm::vec2(1024, 768));
  EXPECT_EQ(rebuilds_after, 0u) << "rebuilt once";
  torvu::UserInterface& ui = ui_container::first_mut(t.e.engine.user_interfaces).user_interface();
  app_test::settle_ui(ui);
  for (const WidgetHandle old : first) EXPECT_FALSE(app_test::widget_alive(ui, old)) << old.debug();
  for (const WidgetHandle now : second) EXPECT_TRUE(app_test::widget_alive(ui, now)) << now.debug();
}

// The forward key held on the real window, as X delivers a keyboard's press and release to SDL:
// the events the loop hands the client set and clear `input.forward`, and the tick's frame to
// the server carries it.
TEST(VarlenWindowInput, TheForwardKeyHeldOnARealWindowReachesTheInputAndTheServersFrames) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  TickGame t;
  t.ensure_user_interface();
  t.update(0ns);
  app_test::X11Client x;
  ASSERT_TRUE(x);
  auto loop = torvu::make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();

  torvu::Window* window = nullptr;
  std::optional<app_test::X11Client::WindowId> id;
  std::string failure;
  enum class Step { Press, Held, Release, Done } step = Step::Press;
  bool forward_when_held = false, forward_after_release = true;
  std::vector<proto::ClientMessage::InputFrames> held_batches;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  auto handler = [&](const torvu::Event& event, torvu::ActiveEventLoop& active) {
    active.set_poll();
    if (window == nullptr) {
      window = app_test::open_engine_window(active, t.e, {640, 360}, "VarLen input", failure);
      return;
    }
    {
      auto context = t.e.context();
      t.game.on_os_event(event, context);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      failure = "the key's press or release never arrived";
      return active.exit();
    }
    switch (step) {
      case Step::Press:
        id = x.find("VarLen input", ::getpid(), 10.0);
        if (!id) {
          failure = "the window is not on the X server";
          return active.exit();
        }
        (void)t.batches();
        x.send_key(*id, "w", true);
        step = Step::Held;
        return;
      case Step::Held:
        if (!t.game.controls.input.forward) return;
        forward_when_held = true;
        t.ticks(2);
        held_batches = t.batches();
        x.send_key(*id, "w", false);
        step = Step::Release;
        return;
      case Step::Release:
        if (t.game.controls.input.forward) return;
        forward_after_release = false;
        step = Step::Done;
        return;
      case Step::Done:
        return active.exit();
    }
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
  EXPECT_TRUE(forward_when_held);
  EXPECT_FALSE(forward_after_release);
  ASSERT_FALSE(held_batches.empty());
  ASSERT_FALSE(held_batches.back().frames.empty());
  EXPECT_TRUE(held_batches.back().frames.back().forward) << "the tick's frame to the server";
}

}  // namespace
}  // namespace varlen::client::tick_test
