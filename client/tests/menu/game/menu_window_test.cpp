// The real varlen in its own window under the virtual X server, on its main menu: the home scene
// stands behind the menu widgets and the home menu is captured on its interval; Quit, chosen with
// the keyboard and confirmed, ends the process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "app/app_test_support.hpp"
#include "app/hook_support.hpp"
#include "app/x11_client.hpp"
#include "client/config/display_mode.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/window/sdl_shell.hpp"

namespace varlen::client {
namespace {

TEST(VarlenWindowMenu, TheMainMenuStandsOverTheHomeSceneAndIsCaptured) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  app_test::Workspace w;
  app_test::add_client_data(w.path());
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[640,360]})");
  const app_test::StubImport import(w, "echo picture > \"$4\"");
  app_test::X11Client x;
  ASSERT_TRUE(x);
  // Quit once the capture is logged: a slow frame is one long step that can pass a short
  // --exit-after before the menu's own capture comes round.
  const app_test::Child c = app_test::run_live_child(
      VARLEN_EXECUTABLE, {"--screenshot-interval", "1", "--exit-after", "120", "--update-url", "https://127.0.0.1:1"},
      w.path(), {}, [&](app_test::LiveChild& live) {
        EXPECT_TRUE(live.wait_for_err("home_menu", 60.0)) << live.err;
        const auto window = x.find("VarLen", live.pid, 10.0);
        ASSERT_TRUE(window);
        // Up from Play wraps round to Quit; the second press confirms.
        x.tap_key(*window, "Up");
        x.tap_key(*window, "Return");
        x.tap_key(*window, "Return");
        EXPECT_TRUE(live.wait_for_err("[EXIT] main-menu Quit", 30.0)) << live.err;
      });
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("Built 3D home-menu scene (idle soldier)"), std::string::npos) << c.err;
  EXPECT_TRUE(std::regex_search(c.err, std::regex(R"(Menu UI created \(\d+ widgets\))"))) << c.err;
}

TEST(VarlenWindowMenu, QuitEndsTheProcessOnlyOnTheSecondPress) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  app_test::Workspace w;
  app_test::add_client_data(w.path());
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[320,200]})");
  app_test::X11Client x;
  ASSERT_TRUE(x);
  bool alive_after_first_press = false;
  const app_test::Child c = app_test::run_live_child(
      VARLEN_EXECUTABLE, {"--exit-after", "120", "--update-url", "https://127.0.0.1:1"}, w.path(), {},
      [&](app_test::LiveChild& live) {
        ASSERT_TRUE(live.wait_for_err("Menu UI created", 60.0)) << live.err;
        const auto window = x.find("VarLen", live.pid, 10.0);
        ASSERT_TRUE(window);
        // Up from Play wraps round to Quit, the last line.
        x.tap_key(*window, "Up");
        x.tap_key(*window, "Return");
        alive_after_first_press = !live.wait_for_err("[EXIT] main-menu Quit", 1.0) &&
                                  ::waitpid(live.pid, nullptr, WNOHANG) == 0;
        x.tap_key(*window, "Return");
        EXPECT_TRUE(live.wait_for_err("[EXIT] main-menu Quit", 30.0)) << live.err;
      });
  EXPECT_TRUE(alive_after_first_press) << "the first press only asks for confirmation";
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err.find("[PANIC]"), std::string::npos) << c.err;
}

// The menus are laid out in the size the X server gave the window, and again in every size it
// gets later. The default settings ask for a borderless window covering the monitor; Xvfb has no
// window manager to carry that out.
TEST(VarlenWindowMenu, TheMenusLayOutInTheSizeTheXServerGaveTheWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  app_test::HookRig r(false, {640, 480});
  app_test::X11Client x;
  ASSERT_TRUE(x);
  auto loop = torvu::make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  r.open_menu(GameState::MainMenu);
  const torvu::WindowAttributes attributes = start_window_attributes(GameSettings{}, ClientConfig{});
  ASSERT_TRUE(attributes.fullscreen) << "the default settings start borderless";

  torvu::Window* window = nullptr;
  std::string failure;
  struct Seen {
    glm::uvec2 x_server{0};
    glm::vec2 menu{0.0f}, ui{0.0f};
  };
  std::vector<Seen> seen;
  const glm::uvec2 resized(700, 500);
  usize turns = 0;
  auto handler = [&](const torvu::Event& event, torvu::ActiveEventLoop& active) {
    active.set_poll();
    if (!event.get_if<torvu::shell_event::AboutToWait>()) return;
    if (window == nullptr) {
      auto made = active.create_window(attributes, torvu::GlContextRequest{torvu::VSyncMode::Off, {}, false});
      if (!made) {
        failure = made.error();
        return active.exit();
      }
      window = made->get();
      r.e.engine.graphics_context.set(torvu::InitializedGraphicsContext{std::move(*made), nullptr, {}});
      return;
    }
    auto context = r.e.context();
    r.game.update_menu_state_and_display(context);
    // Some turns for the X server's answers, then the picture of the moment.
    if (++turns < 200) return std::this_thread::sleep_for(std::chrono::milliseconds(1));
    turns = 0;
    seen.push_back({x.size(*window->x11_window_id()), r.game.menu.menu_built_size,
                    ui_container::first(r.e.engine.user_interfaces).screen_size()});
    if (seen.size() == 1)
      x.resize(*window->x11_window_id(), resized);
    else
      active.exit();
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].x_server, resized);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.menu, glm::vec2(s.x_server)) << "menu laid out for " << s.menu.x << "x" << s.menu.y
                                             << " in a " << s.x_server.x << "x" << s.x_server.y << " window";
    EXPECT_EQ(s.ui, glm::vec2(s.x_server));
  }
}

}  // namespace
}  // namespace varlen::client
