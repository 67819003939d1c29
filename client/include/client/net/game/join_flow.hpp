#pragma once

// The join's message rules that take the records they write: the connection's own messages, the
// warning gate, what a connection or map change forgets. The steps that drive the whole `Game`
// are in client/app/game_join.hpp.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/net/message_check.hpp"
#include "client/state/connection/server_link.hpp"
#include "game/protocol/server_message.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct BombTracking;
struct ConnectionState;
struct LocalInventory;
struct MapJoinState;
struct MapScene;
struct MatchNotices;
struct PeerRoster;
struct PlayerTallies;
struct RemoteInterpState;
struct RemoteAnimations;
struct ServerCorrection;

namespace join {

namespace proto = game::protocol;

// Where a message of the acceptance came from.
enum class AcceptIn { Handshake, Playing };

// A message after the envelope rule and the check, with the players whose snapshot entry the
// check left out (they stay, as they were).
struct AdmittedMessage {
  proto::ServerMessage message;
  std::vector<game::PlayerId> held_players;
};

// The connection's gate of warnings about what the server sent (made on first use) and the clock
// it reads, for handlers that take records rather than the whole `Game`.
struct ServerWarningGate {
  std::shared_ptr<MessageCheckWarnings>& warnings;
  const std::function<std::chrono::steady_clock::time_point()>& clock;
};

// Whether a warning of `kind` about what the server sent may be written now (the connection's
// gate, one line a second per kind); `held` gets the lines held back meanwhile.
bool pass_server_warning(const ServerWarningGate& gate, ServerWarning kind, u32& held);

// The connection's gate of the other lines the server's messages cause, and its clock.
game::log::LogGate& server_lines(const ServerWarningGate& gate);
inline std::chrono::steady_clock::time_point server_now(const ServerWarningGate& gate) { return gate.clock(); }

// A line a server's message caused, about `subject` (a player's number, or 0), through that gate:
// each line of a site passes once a second per subject, with the held-back note after it.
// `source` is a `ServerWarningGate` or the whole `Game`.
#define VLOG_SERVER_INFO(source, subject, target, format, ...)                                               \
  VLOG_INFO_ABOUT(::varlen::client::join::server_lines(source), subject, ::varlen::client::join::server_now(source), \
                  target, format __VA_OPT__(, ) __VA_ARGS__)
#define VLOG_SERVER_WARN_ABOUT(source, subject, target, format, ...)                                        \
  VLOG_WARN_ABOUT(::varlen::client::join::server_lines(source), subject, ::varlen::client::join::server_now(source), \
                  target, format __VA_OPT__(, ) __VA_ARGS__)

// A warning about what the server sent, through that gate, with the held-back note after it.
#define VARLEN_SERVER_WARN(game_ref, kind, target, ...)                                      \
  do {                                                                                       \
    if (::varlen::game::log::enabled(::varlen::game::log::Level::Warn, target)) {            \
      ::varlen::game::u32 varlen_held_ = 0;                                                  \
      if (::varlen::client::join::pass_server_warning(game_ref, kind, varlen_held_))         \
        ::varlen::game::log::write(                                                          \
            ::varlen::game::log::Level::Warn, target,                                        \
            ::fmt::format(__VA_ARGS__) + ::varlen::game::log::held_back_note(varlen_held_)); \
    }                                                                                        \
  } while (false)

// The ping once a second of `dt`s over `network` (none when not connected), stamped by
// `wall_clock`, carrying the connection's ping; the connection keeps the timer.
void send_ping_when_due(ConnectionState& connection, ServerLink network,
                        const std::function<std::chrono::system_clock::time_point()>& wall_clock, game::f32 dt);
// The round trip a pong measured, into the ping and its history.
void handle_pong(ConnectionState& connection, const std::function<std::chrono::system_clock::time_point()>& wall_clock,
                 const proto::ServerMessage::Pong& pong);

// What the server tells about the match and its players, in the records that keep it.
struct MatchTracking {
  RemoteInterpState& interp;
  RemoteAnimations& animations;
  PlayerTallies& tallies;
  PeerRoster& roster;
  LocalInventory& local_inventory;
  ServerCorrection& correction;
  BombTracking& bomb;
  MatchNotices& notices;
};
// Forgotten when the connection or the map changes.
void reset_match_tracking(const MatchTracking& tracking);
// The server changed map: what belongs to the old one forgotten; `keep_hash` keeps a `MapInfo`
// that came with the new connection.
void reset_for_map_change(MapScene& map_scene, MapJoinState& map_join, const MatchTracking& tracking,
                          bool keep_hash);

}  // namespace join
}  // namespace varlen::client
