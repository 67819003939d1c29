// The real varlen in its own window under the virtual X server, on its main menu: the home scene
// stands behind the menu widgets and the home menu is captured on its interval; Quit, chosen with
// the keyboard and confirmed, ends the process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <regex>

#include "app/app_test_support.hpp"
#include "app/x11_client.hpp"

namespace varlen::client {
namespace {

TEST(VarlenWindowMenu, TheMainMenuStandsOverTheHomeSceneAndIsCaptured) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  app_test::Workspace w;
  app_test::add_client_data(w.path());
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[640,360]})");
  const app_test::StubImport import(w, "echo picture > \"$4\"");
  // Both count game time, so the capture at one second comes before the exit at two however slow
  // the frames are (llvmpipe draws the home scene at a few frames a second).
  const app_test::Child c = app_test::run_child(
      VARLEN_EXECUTABLE, {"--screenshot-interval", "1", "--exit-after", "2", "--update-url", "https://127.0.0.1:1"},
      w.path());
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("Built 3D home-menu scene (idle soldier)"), std::string::npos) << c.err;
  EXPECT_TRUE(std::regex_search(c.err, std::regex(R"(Menu UI created \(\d+ widgets\))"))) << c.err;
  EXPECT_NE(c.err.find("home_menu"), std::string::npos) << c.err;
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

}  // namespace
}  // namespace varlen::client
