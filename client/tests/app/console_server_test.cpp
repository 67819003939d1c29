// The console of a client joined to the real server on loopback: replicated tunables go through
// the server and come back as its update.
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "console_test_support.hpp"
#include "game/protocol/server_message.hpp"
#include "server/game_server.hpp"
#include "varlen-tools-test/made_data.hpp"

namespace varlen::client::app_test {
namespace console_server_test {

namespace SM = proto::server_messages;

// Runs the server's loop and the client's receive pass until `done` holds for a message the
// client received (envelopes opened), for at most ten seconds.
bool pump_until(server::GameServer& server, NetworkClient& client, proto::ReliableReceiver& seen,
                const std::function<bool(const proto::ServerMessage&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    server.run_iteration();
    for (proto::ServerMessage& m : client.receive_all()) {
      auto opened = open_envelope(std::move(m), seen);
      if (opened && done(*opened)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(ConsoleOnServer, AReplicatedTunableChangesOnlyThroughTheServer) {
  TunableReset tunables;
  Workspace folder;
  const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Characters};
  auto written = tools::test::place_data_set(folder.path() / "data", parts);
  ASSERT_TRUE(written) << (written ? "" : written.error());
  server::ServerConfig config;
  config.map = "data/maps/yard/map_baked.glb";
  config.port = 0;
  config.stats_db_path = (folder.path() / "stats.sqlite").string();
  config.lookups.lan_probe_targets.clear();
  auto made = server::GameServer::create(std::move(config));
  ASSERT_TRUE(made) << (made ? "" : made.error());
  server::GameServer& server = **made;

  Game game;
  game.settings = GameSettings::make_default();
  auto connected = NetworkClient::connect(fmt::format("127.0.0.1:{}", server.port()), "Dev",
                                          game::Team::Spectator, game.settings.client_id, "", false);
  ASSERT_TRUE(connected);
  game.network = std::make_shared<NetworkClient>(std::move(*connected));
  // Join as a client does: accepted, the map's digest, ready, a first input frame. Updates go to
  // playing clients only.
  proto::ReliableReceiver seen;
  bool accepted = false;
  std::optional<std::array<u8, 32>> digest;
  ASSERT_TRUE(pump_until(server, *game.network, seen, [&](const proto::ServerMessage& m) {
    accepted = accepted || std::holds_alternative<SM::ConnectAccepted>(m.value);
    if (const auto* info = std::get_if<SM::MapInfo>(&m.value)) digest = info->map_sha256;
    return accepted && digest.has_value();
  }));
  game.network->send(proto::ClientMessage::ClientReady{*digest});
  game.network->send(proto::ClientMessage::InputFrames{});
  ASSERT_TRUE(pump_until(server, *game.network, seen, [](const proto::ServerMessage& m) {
    return std::holds_alternative<proto::BaselineSnapshot>(m.value) ||
           std::holds_alternative<proto::ServerMessage::GameState>(m.value);
  }));

  // Dev mode off: the console refuses before anything is sent.
  const u32 first_seq = game.network->next_reliable_seq();
  game.execute_console_command("movement_air_accel 25");
  EXPECT_EQ(game.console.console_log.back(),
            "'movement_air_accel' is locked (sv_developer is 0) — only a dev/host-map server can change it");
  EXPECT_EQ(game.network->next_reliable_seq(), first_seq);

  // The host turns dev mode on (the hosted server and this client share the process's values).
  ASSERT_TRUE(game::server_apply("sv_developer", 1.0f));
  game.execute_console_command("movement_air_accel nan");
  EXPECT_EQ(game.console.console_log.back(), "bad value 'nan'");
  EXPECT_EQ(game.network->next_reliable_seq(), first_seq);

  game.execute_console_command("movement_air_accel 25");
  EXPECT_EQ(game.console.console_log.back(), "movement_air_accel -> 25 (sent to server)");
  EXPECT_EQ(game.network->next_reliable_seq(), first_seq + 1);
  EXPECT_EQ(game::tuned(game::TunableId::movement_air_accel), 18.0f);

  std::optional<SM::CvarUpdate> update;
  ASSERT_TRUE(pump_until(server, *game.network, seen, [&](const proto::ServerMessage& m) {
    const auto* u = std::get_if<SM::CvarUpdate>(&m.value);
    if (u && u->name == "movement_air_accel") update = *u;
    return update.has_value();
  }));
  EXPECT_EQ(update->value, 25.0f);
  // What the client's message handling does with it.
  game::client_apply(update->name, update->value);
  EXPECT_EQ(game::tuned(game::TunableId::movement_air_accel), 25.0f);

  // The server clamps: a request above the range comes back as the maximum.
  game.execute_console_command("movement_air_accel +1000");
  EXPECT_EQ(game.console.console_log.back(), "movement_air_accel -> 1025 (sent to server)");
  update.reset();
  ASSERT_TRUE(pump_until(server, *game.network, seen, [&](const proto::ServerMessage& m) {
    const auto* u = std::get_if<SM::CvarUpdate>(&m.value);
    if (u && u->name == "movement_air_accel") update = *u;
    return update.has_value();
  }));
  EXPECT_EQ(update->value, 100.0f);
}

}  // namespace console_server_test
}  // namespace varlen::client::app_test
