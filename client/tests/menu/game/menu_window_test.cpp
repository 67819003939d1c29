// The real varlen in its own window under the virtual X server, left on its main menu: the home
// scene stands behind the menu widgets and the home menu is captured on its interval.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "app/app_test_support.hpp"

namespace varlen::client {
namespace {

TEST(VarlenWindowMenu, TheMainMenuStandsOverTheHomeSceneAndIsCaptured) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  app_test::Workspace w;
  app_test::add_client_data(w.path());
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[640,360]})");
  const app_test::StubImport import(w, "echo picture > \"$4\"");
  const app_test::Child c = app_test::run_child(
      VARLEN_EXECUTABLE, {"--screenshot-interval", "1", "--exit-after", "4", "--update-url", "https://127.0.0.1:1"},
      w.path());
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("Built 3D home-menu scene (idle soldier)"), std::string::npos) << c.err;
  EXPECT_TRUE(std::regex_search(c.err, std::regex(R"(Menu UI created \(\d+ widgets\))"))) << c.err;
  EXPECT_NE(c.err.find("home_menu"), std::string::npos) << c.err;
}

}  // namespace
}  // namespace varlen::client
