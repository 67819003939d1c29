// The real varlen in its own window under the virtual X server, hosting the yard and joined to
// it: the frame update builds the HUD for the window in the generated HUD font.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>

#include <fmt/format.h>

#include "app/app_test_support.hpp"
#include "game/protocol/network_socket.hpp"
#include "hud/game/hud_support.hpp"

namespace varlen::client::window_input_test {
namespace {

TEST(VarlenWindowJoin, AHostingClientBuildsItsHudInTheHudFont) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  app_test::Workspace w;
  app_test::add_hosting_data(w.path());
  hud_test::add_fonts(w.path());
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[640,360]})");
  const game::u16 port = app_test::free_udp_port();
  ASSERT_NE(port, 0);
  // Ended by SIGTERM once the HUD is up: the host's match clock is real time, so any fixed
  // --exit-after could come before a slow machine has loaded the map.
  const app_test::Child c = app_test::run_live_child(
      VARLEN_EXECUTABLE,
      {"--host-map", "data/maps/yard/map_baked.glb", "--host-port", std::to_string(port), "--exit-after", "120",
       "--update-url", "https://127.0.0.1:1"},
      w.path(), {}, [](app_test::LiveChild& live) {
        EXPECT_TRUE(live.wait_for_err("HUD created", 90.0)) << live.err;
        ::kill(live.pid, SIGTERM);
      });
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find(fmt::format("Connected to server 127.0.0.1:{}", port)), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("Loaded HUD font: data/fonts/DejaVuSansMono-Bold.ttf"), std::string::npos) << c.err;
  EXPECT_EQ(c.err.find("Failed to read HUD font"), std::string::npos) << c.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(c.err, m, std::regex(R"(HUD created \((\d+) widgets\))"))) << c.err;
  EXPECT_GT(std::stoul(m[1]), 570u) << "30 outlined lines and the rest of the tree";
}

}  // namespace
}  // namespace varlen::client::window_input_test
