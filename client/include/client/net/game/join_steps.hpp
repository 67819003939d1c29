#pragma once

// What the join's screens send and check on each step: the `Connect` repeated until the server
// answers, the loaded map proved to the server, and the `ClientReady` repeated until the baseline.
#include <chrono>
#include <expected>
#include <string>

#include "client/state/connection/server_link.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct ClientConfig;
struct ConnectionState;
struct GameSettings;
struct MapJoinState;
struct MapScene;

// Handshaking: the `Connect` sent when none was sent or the last went unanswered for 250 ms, the
// connection's stamp moved to `now`. No limit but the watchdog's: a server that is starting up
// answers when it can.
void send_connect_when_due(ConnectionState& connection, ServerLink network, const ClientConfig& config,
                           const GameSettings& settings, std::chrono::steady_clock::time_point now);

// LoadingMap, once the map is loaded: the local file's SHA-256 checked against the server's and the
// first `ClientReady` sent. True when it was sent now; the text to end the join with when the
// server's hash does not come within 5 s of the load, the file cannot be read or the hashes differ.
std::expected<bool, std::string> prove_loaded_map(MapJoinState& map_join, const MapScene& map_scene,
                                                  ServerLink network,
                                                  std::chrono::steady_clock::time_point now);

// JoiningGame: the `ClientReady` again every 0.5 s of `dt`s while the baseline has not come.
void resend_client_ready(MapJoinState& map_join, ServerLink network, game::f32 dt);

}  // namespace varlen::client
