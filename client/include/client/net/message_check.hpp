#pragma once

// The check every server message passes before it may touch the game: each float the client
// would feed to the scene, physics, sound, camera or prediction must be finite and plausible. A
// bad value drops the message, or only its entry of a list (one player, pose, grenade or dropped
// weapon of a snapshot); a negative health becomes 0; rotations are normalised. A hostile or
// broken server thus costs the client one message, never a NaN in its physics. Lists longer than
// the game can hold drop the message; texts longer than their limit are cut on a character
// boundary.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/net/net_clock.hpp"
#include "client/net/warning_gate.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::game::protocol {
class ReliableReceiver;
}  // namespace varlen::game::protocol

namespace varlen::client {

namespace proto = game::protocol;

// What is plausible. Inclusive bounds.
namespace message_bounds {
inline constexpr f32 kMaxCoordinate = 1e5f;  // |x|, |y|, |z| of a position, in metres
inline constexpr f32 kMaxSpeed = 1e4f;       // length of a velocity; an impulse; damage
inline constexpr f32 kMaxSeconds = 1e4f;     // timers and durations, from 0
inline constexpr f32 kMaxLevel = 1e3f;       // levels, progress, health, from 0
inline constexpr f32 kMaxAngle = 1e3f;       // |yaw|, spread, in radians
inline constexpr f32 kMinUnitLength = 0.5f;  // a rotation's or a shot direction's length
inline constexpr f32 kMaxUnitLength = 2.0f;
inline constexpr f32 kMaxDirectionLength = 2.0f;  // a push direction, which may be zero

// Counts: what the decoder also refuses.
using namespace proto::list_limits;

// Texts, in characters.
inline constexpr usize kMaxChatChars = 256;
inline constexpr usize kMaxNameChars = 32;   // a player's name as the server cleans it
inline constexpr usize kMaxTextChars = 256;  // map names, reasons, client ids and the rest
}  // namespace message_bounds

// The first `max_chars` characters of `text`, cut on a character boundary (a byte that begins no
// well-formed character counts as one).
std::string_view cut_text(std::string_view text, usize max_chars);

// A text from outside as one log line shows it: cut to `max_chars` characters ("…" after a cut
// one) and escaped, so that neither its length nor its bytes are the sender's to choose.
std::string shown_text(std::string_view text, usize max_chars = message_bounds::kMaxTextChars);

struct CheckedMessage {
  std::optional<proto::ServerMessage> message;  // empty: the whole message is dropped
  u32 dropped_entries = 0;                      // entries left out of its lists
  std::string_view field;                       // the first bad field ("players.position")
  f32 value = 0.0f;                             // its bad value (the first bad component)
  usize length = 0;                             // a list's or text's length, when it was that
  usize limit = 0;                              // which is above this (0: a value was bad)
  u32 cut_texts = 0;                            // texts cut to their limit
  std::vector<game::PlayerId> held_players;     // ids of the snapshot entries dropped

  bool sound() const { return field.empty(); }
};

// Pure: the message as the client may use it, or the reason it may not.
CheckedMessage check_server_message(proto::ServerMessage message);

// What the handlers warn of in a message that passed the check (a tick out of reach, an id of
// nothing known, a snapshot that contradicts the client's record): a server can repeat each at
// its message rate, so each kind has its own gate entry.
enum class ServerWarning : u8 {
  SnapshotTick,
  EventTick,
  SnapshotRoster,
  LocalDeath,
  LocalRespawn,
  LocalDamage,
  RemoteDeath,
  SnapshotScore,
  UnknownWeapon,
  UnknownPane,
  UnknownGrenade,
  UnknownGroundWeapon,
  GroundBomb,
  ReconcileState,
  Count,
};

// The warnings of the check: at most one a second per message kind, with the count held back;
// the same for each kind of handler warning. And the gate of every other line a server's message
// causes (a player joined, a round started): one a second per line and subject, in a table of
// `kLinePlaces` keys, so that a server that names a fresh subject in each message still makes at
// most that many lines a second and one summary.
class MessageCheckWarnings {
 public:
  static constexpr usize kLinePlaces = 32;

  MessageCheckWarnings()
      : gate_(proto::ServerMessage::kVariantCount), handler_gate_(static_cast<usize>(ServerWarning::Count)) {}
  // Logs a result that dropped something; `kind` is the message's variant index, `kind_name`
  // its name ("GameState").
  void report(usize kind, std::string_view kind_name, const CheckedMessage& result, NetClock::time_point now);
  // The lines of `kind` held back since the last one written, when one may be written now.
  std::optional<u32> pass(ServerWarning kind, NetClock::time_point now) {
    return handler_gate_.pass(static_cast<usize>(kind), now);
  }
  game::log::LogGate& lines() { return lines_; }

 private:
  WarningGate gate_;
  WarningGate handler_gate_;
  game::log::LogGate lines_{kLinePlaces, "client::server_lines"};
};

// What each consumer of `NetworkClient::receive_all` does with a message before dispatching it:
// the envelope rule (`open_envelope`), then the check, whose drops are warned of.
// `held_players` (when given) receives the ids of the snapshot entries dropped: those players
// are still present and keep their last good state.
std::optional<proto::ServerMessage> admit_server_message(proto::ServerMessage message,
                                                         proto::ReliableReceiver& seen_event_ids,
                                                         MessageCheckWarnings& warnings,
                                                         NetClock::time_point now,
                                                         std::vector<game::PlayerId>* held_players = nullptr);

}  // namespace varlen::client
