// A key held on a real SDL window under the virtual X server: X repeats its press while it is
// down, and SDL marks every press after the first as a repeat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "app/sdl_window_support.hpp"
#include "app/x11_client.hpp"
#include "client/state/game_state.hpp"
#include "tick_support.hpp"

namespace varlen::client::tick_test {
namespace {

using namespace std::chrono_literals;

struct HeldKey {
  const char* name;
  const char* opener;  // an X key tapped first, or none
  const char* held;    // the X key pressed twice, then let go
  torvu::KeyCode held_code;
  const char* after;  // an X key tapped after the repeats, whose press shows they were all handled
  bool (*settled)(const Game&);
  const char* settled_as;
};

TEST(VarlenWindowInput, AKeyHeldOnARealWindowTypesOnButOpensTheMenuOnce) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  const HeldKey cases[] = {
      // Only a menu still shown moves its selection on Down.
      {"Escape held opens the menu and leaves it shown", nullptr, "Escape", torvu::KeyCode::Escape, "Down",
       [](const Game& g) {
         return g.game_state == GameState::MainMenu && g.menu.main_menu_selection != MainMenuOption::Resume;
       },
       "the menu shown with Down's selection"},
      {"a letter held in the chat line types on", "t", "g", torvu::KeyCode::KeyG, "x",
       [](const Game& g) { return g.controls.chat_input_buffer == "ggx"; }, "\"ggx\" in the chat line"},
      {"the team-chat key held opens the line and types nothing into it", nullptr, "u", torvu::KeyCode::KeyU, "x",
       [](const Game& g) { return g.controls.chat_input_buffer == "x"; }, "\"x\" in the chat line"},
  };
  for (const HeldKey& c : cases) {
    SCOPED_TRACE(c.name);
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
    bool sent = false, settled = false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto handler = [&](const torvu::Event& event, torvu::ActiveEventLoop& active) {
      active.set_poll();
      if (window == nullptr) {
        window = app_test::open_engine_window(active, t.e, {640, 360}, "VarLen repeat", failure);
        return;
      }
      {
        auto context = t.e.context();
        t.game.on_os_event(event, context);
      }
      // The held key goes up before the next case: SDL keeps what is down across windows.
      if (settled) {
        const auto* window_event = event.get_if<torvu::WindowEvent>();
        const auto* key = window_event ? std::get_if<torvu::window_event::KeyboardInput>(&window_event->value)
                                       : nullptr;
        if (key && key->state == torvu::ElementState::Released && key->physical_key.key_code() == c.held_code)
          return active.exit();
      } else if (c.settled(t.game)) {
        settled = true;
        x.send_key(*id, c.held, false);
        return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        failure = fmt::format("never {}: screen {}, selection {}, chat line \"{}\"", c.settled_as,
                              static_cast<int>(t.game.game_state),
                              static_cast<int>(t.game.menu.main_menu_selection), t.game.controls.chat_input_buffer);
        return active.exit();
      }
      if (sent || settled) return;
      id = x.find("VarLen repeat", ::getpid(), 10.0);
      if (!id) {
        failure = "the window is not on the X server";
        return active.exit();
      }
      if (c.opener != nullptr) {
        x.send_key(*id, c.opener, true);
        x.send_key(*id, c.opener, false);
      }
      x.send_key(*id, c.held, true);
      x.send_key(*id, c.held, true);
      x.send_key(*id, c.after, true);
      x.send_key(*id, c.after, false);
      sent = true;
    };
    ASSERT_TRUE((*loop)->run(handler));
    EXPECT_EQ(failure, "");
  }
}

}  // namespace
}  // namespace varlen::client::tick_test
