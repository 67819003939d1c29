// Hosting the generated yard for real: the embedded server on its own thread at the system's
// port, the banner, a real client joining it over loopback up to Playing; and the failures that
// stop hosting before anything starts.
#include <gtest/gtest.h>

#include "client/host/host_map.hpp"
#include "join_support.hpp"
#include "server/game_server.hpp"
#include "torvu-test/scoped_env.hpp"

namespace varlen::client::join_test {
namespace {

host_map::HostSetup test_setup() {
  host_map::HostSetup setup;
  setup.lan_probe_targets.clear();
  setup.executable = std::unexpected(std::string("none in this test"));
  return setup;
}

TEST(HostMap, TheYardIsHostedOnTheSystemsPortAndAClientJoinsItToPlaying) {
  JoinFolder data;
  // The hosted server's statistics store lives in HOME.
  const torvu::test::ScopedEnv home("HOME", data.path().string());
  game::log::CaptureSink log;
  const host_map::HostRequest request{.map = kYard, .port = 0};
  auto hosted = host_map::try_start(request, test_setup());
  ASSERT_TRUE(hosted) << hosted.error();
  ASSERT_NE(hosted->port, 0);
  EXPECT_TRUE(hosted->bots.children().empty());
  EXPECT_EQ(log.messages(Level::Info, "client::host_map"),
            std::vector<std::string>{fmt::format(
                "[HOST-MAP] Embedded server bound to 0.0.0.0:{} (no active network interface found)", hosted->port)});

  JoinClient c(fmt::format("127.0.0.1:{}", hosted->port));
  c.step();
  ASSERT_TRUE(c.readable(5000ms));
  c.step();
  ASSERT_TRUE(c.wait_while(GameState::Handshaking));
  ASSERT_TRUE(c.wait_while(GameState::LoadingMap));
  ASSERT_TRUE(c.wait_while(GameState::JoiningGame));
  EXPECT_EQ(c.game.game_state, GameState::Playing);
  EXPECT_EQ(c.game.map_scene.current_map_path, kYard);
  EXPECT_TRUE(std::filesystem::exists(data.path() / ".varlen/stats.sqlite")) << "the default store under HOME";
  hosted->server->stop();
}

TEST(HostMap, FailuresStopHostingBeforeABotStarts) {
  JoinFolder data;
  // The hosted server's statistics store lives in HOME.
  const torvu::test::ScopedEnv home("HOME", data.path().string());
  auto taken = proto::NetworkSocket::bind("0.0.0.0:0");
  ASSERT_TRUE(taken);
  struct Case {
    const char* name;
    host_map::HostRequest request;
    std::string starts;
  };
  const Case cases[] = {
      {"a missing map", {.map = "data/maps/none.glb", .bots = 2}, "--host-map: data/maps/none.glb does not exist"},
      {"a taken port", {.map = kYard, .port = taken->local_address().port(), .bots = 2},
       "failed to spawn embedded server thread: Failed to start server: "},
      {"too many bots", {.map = kYard, .bots = 1000}, "--host-bots 1000: 1001 playing needs teams of 501"},
  };
  for (const Case& c : cases) {
    auto hosted = host_map::try_start(c.request, test_setup());
    ASSERT_FALSE(hosted) << c.name;
    EXPECT_TRUE(hosted.error().starts_with(c.starts)) << c.name << ": " << hosted.error();
  }
}

}  // namespace
}  // namespace varlen::client::join_test
