/*
 * Carries client messages between their in-memory form and datagrams. Each walker lists a record's
 * members once, and encoding and decoding both run it, so the two directions share one order. On
 * the way out a message is encoded, framed and then sent; on the way in a datagram is unpacked
 * into a buffer of the thread's and decoded from there. The _into functions do the same work in
 * storage the caller keeps. Failures are returned as values, and each layer turns the error below
 * it into its own type.
 */
#include "game/protocol/client_message.hpp"

#include "game/protocol/list_limits.hpp"
#include "game/protocol/network_socket.hpp"
#include "protocol/datagram.hpp"
#include "protocol/wire_records.hpp"

// A client's frames come in every tick: a kept message reads them into the last ones' room. Its
// walker sets both fields (the list anew, the option reset or made).
namespace varlen::game::protocol::wire {
// This must stand ahead of the decoding functions below, because a specialization has to be
// declared before the first use that would instantiate the primary template. A field added to
// InputFrames must also be set by its walker, or the value from the previous message would stay in
// it.
template <>
inline constexpr bool kReadInPlace<client_messages::InputFrames> = true;
}  // namespace varlen::game::protocol::wire

namespace varlen::game::protocol {

// The moves below promise noexcept. If an alternative of Value had a move that throws, that
// promise would end in std::terminate, so such an alternative stops the build here instead.
static_assert(std::is_nothrow_move_constructible_v<ClientMessage::Value> &&
              std::is_nothrow_move_assignable_v<ClientMessage::Value>);
// Defaulted outside the class, so the code that copies, moves and destroys the variant is
// generated in this source and merely called from others.
ClientMessage::ClientMessage() = default;
ClientMessage::ClientMessage(const ClientMessage&) = default;
ClientMessage::ClientMessage(ClientMessage&&) noexcept = default;
ClientMessage& ClientMessage::operator=(const ClientMessage&) = default;
ClientMessage& ClientMessage::operator=(ClientMessage&&) noexcept = default;
ClientMessage::~ClientMessage() = default;
// Variants are equal when they hold the same alternative with equal contents, so StartPlant and
// CancelPlant differ although neither has a field on the wire.
bool operator==(const ClientMessage& a, const ClientMessage& b) { return a.value == b.value; }

VARLEN_WIRE_RECORD(ShotRequest) {
  io(s.weapon_id, s.origin, s.direction, s.shot_seed, s.rewind_to_server_tick, s.hand);
}
// The order of the arguments is the order on the wire. Swapping two members of one type, say left
// and right, would still build and decode without an error, but a peer with the other order would
// read one as the other.
VARLEN_WIRE_RECORD(InputFrame) {
  io(s.forward, s.backward, s.left, s.right, s.jump, s.crouch, s.walk, s.fire, s.mouse_dx, s.mouse_dy,
     s.client_tick, s.yaw, s.pitch, s.shot, s.offhand_shot, s.current_weapon, s.offhand_held);
}
VARLEN_WIRE_RECORD(SpectatorView) { io(s.value); }
VARLEN_WIRE_RECORD(SpectatorView::FollowPlayer) { io(s.player); }
VARLEN_WIRE_RECORD(SpectatorView::FreeRoam) { io(s.position); }

// The variant is all there is to a message, so the work passes to the walker of the alternative it
// holds, defined in client_messages below.
VARLEN_WIRE_RECORD(ClientMessage) { io(s.value); }

}  // namespace varlen::game::protocol

namespace varlen::game::protocol::client_messages {

using M = ClientMessage;
VARLEN_WIRE_RECORD(M::Connect) {
  io(s.player_name, s.preferred_team, s.client_id, s.build_id, s.mac, s.observer);
}
// An empty walker adds no bytes of its own: which alternative the message holds is all it says.
VARLEN_WIRE_RECORD(M::Disconnect) {}
// The frame list is walked together with its limit, so the bound applies wherever the message is
// walked and not just where a caller remembers it.
VARLEN_WIRE_RECORD(M::InputFrames) { io(wire::capped(s.frames, list_limits::kMaxInputFrames), s.spectator_view); }
VARLEN_WIRE_RECORD(M::Chat) { io(s.text, s.team_only); }
VARLEN_WIRE_RECORD(M::SetCvar) { io(s.name, s.value); }
VARLEN_WIRE_RECORD(M::SetReady) { io(s.ready); }
VARLEN_WIRE_RECORD(M::SetShortStartConsent) { io(s.consent); }
VARLEN_WIRE_RECORD(M::ThrowGrenade) { io(s.grenade, s.strength, s.throw_id, s.hand); }
VARLEN_WIRE_RECORD(M::StartCookGrenade) { io(s.grenade); }
VARLEN_WIRE_RECORD(M::ChangeTeam) { io(s.team); }
VARLEN_WIRE_RECORD(M::BuyWeapon) { io(s.slot, s.to_offhand); }
VARLEN_WIRE_RECORD(M::RefundWeapon) { io(s.slot); }
VARLEN_WIRE_RECORD(M::ReportPlayer) { io(s.target, s.reason, s.active); }
VARLEN_WIRE_RECORD(M::KickVote) { io(s.target, s.active); }
VARLEN_WIRE_RECORD(M::StartPlant) {}
VARLEN_WIRE_RECORD(M::CancelPlant) {}
VARLEN_WIRE_RECORD(M::ThrowBomb) {}
VARLEN_WIRE_RECORD(M::StartDefuse) {}
VARLEN_WIRE_RECORD(M::CancelDefuse) {}
VARLEN_WIRE_RECORD(M::Ping) { io(s.client_time, s.ping_ms); }
VARLEN_WIRE_RECORD(M::PlayerSound) { io(s.sound); }
VARLEN_WIRE_RECORD(M::StartReload) { io(s.weapon_id, s.keep_hand); }
VARLEN_WIRE_RECORD(M::DropWeapon) { io(s.hand); }
VARLEN_WIRE_RECORD(M::PickupWeapon) { io(s.dropped_weapon_id, s.mode); }
VARLEN_WIRE_RECORD(M::LoadOffhand) { io(s.weapon_id); }
VARLEN_WIRE_RECORD(M::MapVote) { io(s.map_index, s.accept); }
VARLEN_WIRE_RECORD(M::VoiceFrame) { io(s.sequence, s.opus); }
VARLEN_WIRE_RECORD(M::ClientReady) { io(s.map_sha256); }
VARLEN_WIRE_RECORD(M::Reliable) { io(s.seq, s.message); }

}  // namespace varlen::game::protocol::client_messages

namespace varlen::game::protocol {

// Looks the name up by the variant's index, so the table must follow the order of Value's
// alternatives: index 0 gives Connect and index 2 gives InputFrames. An alternative inserted in
// the middle needs its name at the same place, or the later ones are misnamed. The array is sized
// by kVariantCount, so a surplus name does not build, but a forgotten one leaves an empty name at
// the end.
std::string_view ClientMessage::name() const {
  static constexpr std::string_view kNames[kVariantCount] = {"Connect",
                                                             "Disconnect",
                                                             "InputFrames",
                                                             "Chat",
                                                             "SetCvar",
                                                             "SetReady",
                                                             "SetShortStartConsent",
                                                             "ThrowGrenade",
                                                             "StartCookGrenade",
                                                             "ChangeTeam",
                                                             "BuyWeapon",
                                                             "RefundWeapon",
                                                             "ReportPlayer",
                                                             "KickVote",
                                                             "StartPlant",
                                                             "CancelPlant",
                                                             "ThrowBomb",
                                                             "StartDefuse",
                                                             "CancelDefuse",
                                                             "Ping",
                                                             "PlayerSound",
                                                             "StartReload",
                                                             "DropWeapon",
                                                             "PickupWeapon",
                                                             "LoadOffhand",
                                                             "MapVote",
                                                             "VoiceFrame",
                                                             "ClientReady",
                                                             "Reliable"};
  return kNames[value.index()];
}

std::expected<std::vector<u8>, WireError> encode_client_message(const ClientMessage& message) {
  return wire::encode(message);
}

std::expected<void, WireError> encode_client_message_into(const ClientMessage& message, std::vector<u8>& out) {
  return wire::encode_into(message, out);
}

// Takes message bytes that are already unpacked. It is also the Decode argument of the two
// datagram functions below, where it judges the first bytes of a long message as well.
std::expected<ClientMessage, WireError> decode_client_message(std::span<const u8> bytes) {
  return wire::decode<ClientMessage>(bytes);
}

std::expected<ClientMessage, DatagramError> decode_client_datagram(std::span<const u8> datagram) {
  return decode_datagram<decode_client_message>(datagram);
}

// Reads into a message the caller keeps. decode_client_message serves here just to refuse a long
// message early; the lambda does the real read. If unpacking fails the lambda does not run and out
// is untouched, but nothing restores out after a failed decode, so its contents should not be used
// then.
std::expected<void, DatagramError> decode_client_datagram_into(std::span<const u8> datagram, ClientMessage& out) {
  return with_unpacked_message<decode_client_message>(
      datagram, [&](std::span<const u8> bytes) -> std::expected<void, DatagramError> {
        // The sense is the reverse of the expected results around it: decode_into returns
        // something when it refuses the bytes, and nothing on success. The size reported is that
        // of the unpacked message, not of the datagram.
        if (auto refused = wire::decode_into(bytes, out))
          return std::unexpected(DatagramError{DatagramError::Stage::Decode, refused->to_string(), bytes.size()});
        return {};
      });
}

std::expected<std::vector<u8>, NetError> NetworkSocket::serialize_message(const ClientMessage& message) {
  auto encoded = encode_client_message(message);
  if (!encoded) return std::unexpected(NetError::invalid_data(encoded.error().message));
  return frame_encoded(*encoded);
}

// Here encoded is scratch space and datagram is the result. The first is the input of the framing
// that fills the second, so pass two different vectors. When encoding fails the function returns
// before framing, and datagram keeps what it held.
std::expected<void, NetError> NetworkSocket::serialize_message_into(const ClientMessage& message,
                                                                   std::vector<u8>& encoded,
                                                                   std::vector<u8>& datagram) {
  if (auto written = encode_client_message_into(message, encoded); !written)
    return std::unexpected(NetError::invalid_data(written.error().message));
  frame_encoded_into(encoded, datagram);
  return {};
}

// Builds a new datagram on each call. Nothing is sent unless the whole message could be
// serialized.
std::expected<void, NetError> NetworkSocket::send_to(const ClientMessage& message,
                                                     const SocketAddress& to) const {
  auto datagram = serialize_message(message);
  if (!datagram) return std::unexpected(std::move(datagram).error());
  return send_bytes_to(*datagram, to);
}

}  // namespace varlen::game::protocol
