#pragma once

// The check every server message passes before it may touch the game: each float the client
// would feed to the scene, physics, sound, camera or prediction must be finite and plausible. A
// bad value drops the message, or only its entry of a list (one player, pose, grenade or dropped
// weapon of a snapshot); a negative health becomes 0; rotations are normalised. A hostile or
// broken server thus costs the client one message, never a NaN in its physics.
#include <optional>
#include <string_view>

#include "client/net/net_clock.hpp"
#include "client/net/warning_gate.hpp"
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
}  // namespace message_bounds

struct CheckedMessage {
  std::optional<proto::ServerMessage> message;  // empty: the whole message is dropped
  u32 dropped_entries = 0;                      // entries left out of its lists
  std::string_view field;                       // the first bad field ("players.position")
  f32 value = 0.0f;                             // its bad value (the first bad component)

  bool sound() const { return field.empty(); }
};

// Pure: the message as the client may use it, or the reason it may not.
CheckedMessage check_server_message(proto::ServerMessage message);

// The warnings of the check: at most one a second per message kind, with the count held back.
class MessageCheckWarnings {
 public:
  MessageCheckWarnings() : gate_(proto::ServerMessage::kVariantCount) {}
  // Logs a result that dropped something; `kind` is the message's variant index, `kind_name`
  // its name ("GameState").
  void report(usize kind, std::string_view kind_name, const CheckedMessage& result, NetClock::time_point now);

 private:
  WarningGate gate_;
};

// What each consumer of `NetworkClient::receive_all` does with a message before dispatching it:
// the envelope rule (`open_envelope`), then the check, whose drops are warned of.
std::optional<proto::ServerMessage> admit_server_message(proto::ServerMessage message,
                                                         proto::ReliableReceiver& seen_event_ids,
                                                         MessageCheckWarnings& warnings,
                                                         NetClock::time_point now);

}  // namespace varlen::client
