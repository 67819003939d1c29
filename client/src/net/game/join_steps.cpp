/*
 * Sends the client's side of the join: Connect until a player id is known, then ClientReady with
 * the hash of the loaded map, then ClientReady again on a timer. prove_loaded_map returns true on
 * the call that sends ClientReady, false while there is nothing to send, and an error text when
 * the join cannot go on. Progress is kept in ConnectionState and MapJoinState, and the caller
 * supplies the time.
 */
#include "client/net/game/join_steps.hpp"

#include <fmt/format.h>

#include "client/config/client_config.hpp"
#include "client/config/settings.hpp"
#include "client/net/game/connection.hpp"
#include "client/net/join_rules.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/map_join_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "game/build_id.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

namespace join_steps_cpp {

using namespace std::chrono_literals;
namespace proto = game::protocol;

constexpr std::string_view kInitTarget = "client::game_init";
constexpr auto kConnectResend = 250ms;
constexpr auto kMapInfoWait = 5s;
constexpr game::f32 kClientReadyResend = 0.5f;

}  // namespace join_steps_cpp

using namespace join_steps_cpp;

void send_connect_when_due(ConnectionState& connection, ServerLink network, const ClientConfig& config,
                           const GameSettings& settings, std::chrono::steady_clock::time_point now) {
  // With last_connect_sent empty the first call sends at once. After a send at 0 ms, a call at 249
  // ms returns and one at 250 ms sends again.
  if (connection.my_player_id ||
      (connection.last_connect_sent && now - *connection.last_connect_sent < kConnectResend))
    return;
  network.send(proto::ClientMessage::Connect{
      config.player_name, config.preferred_team, connection_client_id(config, settings),
      std::string(game::build_id()), config.resolve_mac(), config.observer});
  connection.last_connect_sent = now;
}

std::expected<bool, std::string> prove_loaded_map(MapJoinState& map_join, const MapScene& map_scene,
                                                  ServerLink network,
                                                  std::chrono::steady_clock::time_point now) {
  if (!map_scene.map_loaded) return false;
  if (!map_join.server_map_sha256) {
    // The wait is counted from the end of the map load; while map_load_completed_at is empty there
    // is no deadline and the call just returns false.
    if (map_join.map_load_completed_at && now - *map_join.map_load_completed_at > kMapInfoWait)
      return std::unexpected(
          "FATAL: server never sent MapInfo within 5 s of map-load completion — connection up but "
          "content fingerprint never arrived. Stale server build or middlebox dropped the packet.");
    return false;
  }
  // The steps below read and hash the map file, so this check spares that work once ClientReady
  // has gone out.
  if (map_join.client_ready_sent) return false;
  const std::string path = map_join.pending_map_path ? *map_join.pending_map_path
                                                     : map_scene.current_map_path.value_or(std::string());
  auto local = sha256_file(path);
  if (!local)
    return std::unexpected(fmt::format("FATAL: cannot read local map '{}' for sha echo: {}",
                                       game::log::escape(path), local.error()));
  if (*local != *map_join.server_map_sha256)
    return std::unexpected(
        fmt::format("FATAL: server reports map sha256 {} but local '{}' has sha256 {}. Pull the latest "
                    "data/maps/ contents.",
                    hex_short(*map_join.server_map_sha256), game::log::escape(path), hex_short(*local)));
  network.send(proto::ClientMessage::ClientReady{*local});
  map_join.client_ready_sent = true;
  VLOG_INFO(kInitTarget, "ClientReady sent ({}); awaiting BaselineSnapshot", hex_short(*local));
  return true;
}

// client_ready_sent is not checked here, so the caller decides when resending begins and ends.
void resend_client_ready(MapJoinState& map_join, ServerLink network, game::f32 dt) {
  map_join.client_ready_resend_timer -= dt;
  if (map_join.client_ready_resend_timer > 0.0f) return;
  // Set to the full interval, not added to what is left, so a long frame causes one resend: with
  // 0.1 left and a dt of 1.2, one message goes out and the timer reads 0.5.
  map_join.client_ready_resend_timer = kClientReadyResend;
  if (network && map_join.server_map_sha256) {
    // prove_loaded_map sends ClientReady only if the local hash equals this one, so a resend after
    // it carries the same value without reading the file again.
    network.send(proto::ClientMessage::ClientReady{*map_join.server_map_sha256});
    VLOG_INFO(kInitTarget, "ClientReady re-sent; still awaiting BaselineSnapshot");
  }
}

}  // namespace varlen::client
