/*
 * Defines how server messages are laid out on the wire and carries them between the ServerMessage
 * variant, encoded bytes and framed datagrams. Each record's walker lists its members once, and
 * the encoder and decoder are both driven by that list. Outgoing messages are encoded first and
 * framed second; incoming datagrams go through decode_datagram, which is given the message
 * decoder. Game state snapshots can also use a pose memo kept per thread, which relies on its
 * begin and end calls surrounding the lists in a fixed order.
 */
#include "game/protocol/server_message.hpp"

#include <memory>

#include "game/protocol/network_socket.hpp"
#include "protocol/datagram.hpp"
#include "protocol/wire_records.hpp"

namespace varlen::game::protocol {

// The moves below are declared noexcept, so a throwing move inside the variant would end the
// program; this turns that into a build failure. Nonthrowing moves also let the variant's copy
// assignment finish a throwing copy in a temporary before it replaces the old value.
static_assert(std::is_nothrow_move_constructible_v<ServerMessage::Value> &&
              std::is_nothrow_move_assignable_v<ServerMessage::Value>);
ServerMessage::ServerMessage() = default;
ServerMessage::ServerMessage(const ServerMessage&) = default;
ServerMessage::ServerMessage(ServerMessage&&) noexcept = default;
ServerMessage& ServerMessage::operator=(const ServerMessage&) = default;
ServerMessage& ServerMessage::operator=(ServerMessage&&) noexcept = default;
ServerMessage::~ServerMessage() = default;
bool operator==(const ServerMessage& a, const ServerMessage& b) { return a.value == b.value; }

// The argument order is the wire order, so moving, adding or removing a member here changes the
// format, and both ends must change together. The order of declaration in the struct plays no
// part.
VARLEN_WIRE_RECORD(BaselineSnapshot) {
  using namespace list_limits;
  // Lists that vary in length are passed with a limit from list_limits. The three lists kept per
  // player share kMaxPlayers, so a change to the player limit reaches all of them.
  io(s.tick, s.match_state, wire::capped(s.players, kMaxPlayers), wire::capped(s.grenades, kMaxGrenades),
     s.bomb_state, s.bomb_carrier, s.bomb_carrier_team, s.inventory, s.money,
     wire::capped(s.peer_money, kMaxPlayers), wire::capped(s.glass_panes, kMaxGlassPanes),
     wire::capped(s.fire_zones, kMaxFireZones), wire::capped(s.dropped_weapons, kMaxDroppedWeapons),
     wire::capped(s.peer_client_ids, kMaxPlayers), wire::capped(s.cvars, kMaxCvars));
}

// The whole message is its variant; the walker of the alternative it holds supplies the rest.
VARLEN_WIRE_RECORD(ServerMessage) { io(s.value); }

}  // namespace varlen::game::protocol

namespace varlen::game::protocol::server_messages {

using M = ServerMessage;
VARLEN_WIRE_RECORD(M::ConnectAccepted) {
  io(s.player_id, s.team, s.spawn_position, s.yaw, s.map_name, s.ranks, s.career, s.ranked);
}
// The limit is one for weapon careers, separate from the player limits used by most lists here.
VARLEN_WIRE_RECORD(M::WeaponCareerUpdate) { io(wire::capped(s.weapons, list_limits::kMaxWeaponCareers)); }
VARLEN_WIRE_RECORD(M::MapInfo) { io(s.map_name, s.server_tick, s.map_sha256); }
VARLEN_WIRE_RECORD(M::TickNotice) { io(s.tick); }
VARLEN_WIRE_RECORD(M::CvarUpdate) { io(s.name, s.value); }
VARLEN_WIRE_RECORD(M::ConnectRejected) { io(s.reason); }
VARLEN_WIRE_RECORD(M::Pong) { io(s.player_count, s.max_players, s.map_name, s.echo); }
VARLEN_WIRE_RECORD(M::GameState) {
  using namespace list_limits;
  // The frame repeats the last snapshot's poses: with a memo, the players' poses are kept for the
  // next snapshot and the frame's are looked up among the last one's.
  wire::PoseMemo* const poses = [&] {
    // The test is made at compile time, so io.poses is named only in the write pass and the other
    // passes need no such member. They get a null pointer, as does a write without a memo, and
    // then the memo calls below are skipped.
    if constexpr (Io::kPass == wire::Pass::Write) return io.poses;
    return static_cast<wire::PoseMemo*>(nullptr);
  }();
  // Must come before the players are walked, because this is the stretch in which their poses are
  // kept.
  if (poses != nullptr) poses->begin_players();
  io(wire::capped(s.players, kMaxPlayers), s.tick);
  // Switches the memo over between the two lists. Called earlier, it would treat players as
  // frames; called later, the first frames would be handled as players.
  if (poses != nullptr) poses->begin_frames();
  io(wire::capped(s.pos_frames, kMaxPosFrames));
  // Closes the snapshot right after the frames, so the grenades, panes and weapons that follow lie
  // outside the memo's work.
  if (poses != nullptr) poses->end_snapshot();
  io(wire::capped(s.grenades, kMaxGrenades), wire::capped(s.glass_panes, kMaxGlassPanes),
     wire::capped(s.dropped_weapons, kMaxDroppedWeapons));
}
VARLEN_WIRE_RECORD(M::SpectatorEconomy) { io(wire::capped(s.entries, list_limits::kMaxPlayers)); }
VARLEN_WIRE_RECORD(M::PlayerJoined) { io(s.player_id, s.name, s.client_id, s.ranks, s.career); }
VARLEN_WIRE_RECORD(M::PlayerLeft) { io(s.player_id, s.reason); }
VARLEN_WIRE_RECORD(M::ReportMask) { io(s.target, s.reasons); }
VARLEN_WIRE_RECORD(M::KickVoteTally) { io(s.target, s.votes, s.needed); }
VARLEN_WIRE_RECORD(M::PlayerDamaged) {
  io(s.victim_id, s.attacker_id, s.damage, s.health, s.collision, s.hitbox);
}
// Assisters are limited by the player count, while the flash assister travels as a field of its
// own after the list.
VARLEN_WIRE_RECORD(M::PlayerDied) {
  io(s.victim_id, s.tick, s.killer_id, s.kill_type, s.impulse_direction, s.impulse,
     wire::capped(s.assisters, list_limits::kMaxPlayers), s.flash_assister);
}
VARLEN_WIRE_RECORD(M::PlayerRespawned) { io(s.player_id, s.tick, s.position, s.yaw); }
VARLEN_WIRE_RECORD(M::ShotFired) {
  io(s.player_id, s.weapon_id, s.origin, s.direction, s.shot_seed, s.spread, s.hand);
}
VARLEN_WIRE_RECORD(M::WeaponDropped) {
  io(s.dropped_weapon_id, s.weapon_type, s.position, s.velocity, s.player_id);
}
VARLEN_WIRE_RECORD(M::WeaponPickedUp) { io(s.dropped_weapon_id, s.player_id, s.weapon_type); }
VARLEN_WIRE_RECORD(M::PlayerSound) { io(s.player_id, s.sound, s.position); }
VARLEN_WIRE_RECORD(M::Chat) { io(s.player_id, s.name, s.text, s.team_only); }
VARLEN_WIRE_RECORD(M::MatchStateUpdate) { io(s.match_state); }
// The spawn list has the player limit, leaving room for one entry per player.
VARLEN_WIRE_RECORD(M::RoundStart) {
  io(s.tick, s.round_number, wire::capped(s.spawns, list_limits::kMaxPlayers));
}
VARLEN_WIRE_RECORD(M::RoundEnd) { io(s.tick, s.winner, s.reason, s.red_score, s.blue_score); }
VARLEN_WIRE_RECORD(M::HalfTime) { io(s.sides_swapped); }
VARLEN_WIRE_RECORD(M::OvertimeStart) { io(s.money); }
VARLEN_WIRE_RECORD(M::MatchEnd) { io(s.winner, s.red_score, s.blue_score, s.void_reason); }
VARLEN_WIRE_RECORD(M::MatchStats) { io(wire::capped(s.lines, list_limits::kMaxPlayers)); }
VARLEN_WIRE_RECORD(M::BanAnnounce) { io(s.name, s.reason, s.banned, s.voids_match); }
VARLEN_WIRE_RECORD(M::ReadyChanged) { io(s.player_id, s.ready); }
VARLEN_WIRE_RECORD(M::ShortStartConsentChanged) { io(s.player_id, s.consent); }
VARLEN_WIRE_RECORD(M::GrenadeThrown) {
  io(s.thrower_id, s.grenade_type, s.grenade_id, s.position, s.velocity, s.fuse);
}
VARLEN_WIRE_RECORD(M::CookGrenadeDropped) {
  io(s.player_id, s.grenade_type, s.grenade_id, s.position, s.fuse);
}
VARLEN_WIRE_RECORD(M::GrenadeDetonated) { io(s.grenade_type, s.grenade_id, s.position, s.thrower_id); }
VARLEN_WIRE_RECORD(M::PlayerFlashed) { io(s.player_id, s.thrower_id, s.intensity, s.duration); }
VARLEN_WIRE_RECORD(M::BombStateUpdate) { io(s.tick, s.bomb_state); }
VARLEN_WIRE_RECORD(M::BombPlanted) { io(s.tick, s.position, s.planted_by, s.team); }
VARLEN_WIRE_RECORD(M::BombDefused) { io(s.tick, s.defused_by); }
VARLEN_WIRE_RECORD(M::BombExploded) { io(s.tick, s.position); }
VARLEN_WIRE_RECORD(M::BombCarrierUpdate) { io(s.carrier_id, s.bomb_carrier_team); }
VARLEN_WIRE_RECORD(M::BombThrown) { io(s.thrower_id, s.position, s.velocity); }
VARLEN_WIRE_RECORD(M::BombPickedUp) { io(s.carrier_id, s.position); }
VARLEN_WIRE_RECORD(M::GlassBreak) { io(s.pane_id, s.impact_local_xy, s.impact_velocity, s.seed); }
VARLEN_WIRE_RECORD(M::MoneyUpdate) { io(s.player_id, s.money, s.change, s.reason); }
// Shares its limit with MapVoteTally, so a tally has room for every map that a vote can offer.
VARLEN_WIRE_RECORD(M::MapVoteStart) { io(wire::capped(s.maps, list_limits::kMaxMapVoteMaps), s.seconds); }
VARLEN_WIRE_RECORD(M::MapVoteTally) { io(wire::capped(s.tallies, list_limits::kMaxMapVoteMaps)); }
VARLEN_WIRE_RECORD(M::MapVoteResult) { io(s.map_name); }
// The refundable slots have their own limit, since they count inventory slots and not players.
VARLEN_WIRE_RECORD(M::InventoryUpdate) {
  io(s.player_id, s.tick, s.inventory, wire::capped(s.refundable_slots, list_limits::kMaxRefundableSlots));
}
// The sequence number precedes the message it numbers, so a reader has it before the content.
VARLEN_WIRE_RECORD(M::Reliable) { io(s.seq, s.message); }
VARLEN_WIRE_RECORD(M::VoiceFrame) { io(s.speaker_id, s.channel, s.sequence, s.data); }

}  // namespace varlen::game::protocol::server_messages

namespace varlen::game::protocol {

// Names stand in the order of the variant's alternatives, and the position is the only link
// between them: index 0 gives "ConnectAccepted" and index 4 "BaselineSnapshot". A name too many
// fails to compile, but one too few leaves an empty name at the end, and two swapped names go
// unnoticed by the compiler. Insert a new name at the same place as its alternative.
std::string_view ServerMessage::name() const {
  static constexpr std::string_view kNames[kVariantCount] = {"ConnectAccepted",   "WeaponCareerUpdate",
                                                             "MapInfo",           "TickNotice",
                                                             "BaselineSnapshot",  "CvarUpdate",
                                                             "ConnectRejected",   "Pong",
                                                             "GameState",         "SpectatorEconomy",
                                                             "PlayerJoined",      "PlayerLeft",
                                                             "ReportMask",        "KickVoteTally",
                                                             "PlayerDamaged",     "PlayerDied",
                                                             "PlayerRespawned",   "ShotFired",
                                                             "WeaponDropped",     "WeaponPickedUp",
                                                             "PlayerSound",       "Chat",
                                                             "MatchStateUpdate",  "RoundStart",
                                                             "RoundEnd",          "HalfTime",
                                                             "OvertimeStart",     "MatchEnd",
                                                             "MatchStats",        "BanAnnounce",
                                                             "ReadyChanged",      "ShortStartConsentChanged",
                                                             "GrenadeThrown",     "CookGrenadeDropped",
                                                             "GrenadeDetonated",  "PlayerFlashed",
                                                             "BombStateUpdate",   "BombPlanted",
                                                             "BombDefused",       "BombExploded",
                                                             "BombCarrierUpdate", "BombThrown",
                                                             "BombPickedUp",      "GlassBreak",
                                                             "MoneyUpdate",       "MapVoteStart",
                                                             "MapVoteTally",      "MapVoteResult",
                                                             "InventoryUpdate",   "Reliable",
                                                             "VoiceFrame"};
  return kNames[value.index()];
}

// Yields the message bytes without datagram framing; serialize_message adds that.
std::expected<std::vector<u8>, WireError> encode_server_message(const ServerMessage& message) {
  return wire::encode(message);
}

// The counterpart of encode_server_message, for bytes whose framing is already gone.
std::expected<ServerMessage, WireError> decode_server_message(std::span<const u8> bytes) {
  return wire::decode<ServerMessage>(bytes);
}

// The message decoder is a template argument, so the datagram code can serve other payload types.
// Framing and message failures both reach the caller as a DatagramError.
std::expected<ServerMessage, DatagramError> decode_server_datagram(std::span<const u8> datagram) {
  return decode_datagram<decode_server_message>(datagram);
}

// Encodes without a memo and returns a new buffer. A wire error becomes invalid_data with its text
// kept, and nothing is framed in that case.
std::expected<std::vector<u8>, NetError> NetworkSocket::serialize_message(const ServerMessage& message) {
  auto encoded = encode_server_message(message);
  if (!encoded) return std::unexpected(NetError::invalid_data(encoded.error().message));
  return frame_encoded(*encoded);
}

// Fills buffers owned by the caller, which can be reused from one message to the next: encoded
// receives the bare message and datagram the framed result. After an error datagram has not been
// written and encoded should not be relied on.
std::expected<void, NetError> NetworkSocket::serialize_message_into(const ServerMessage& message,
                                                                   std::vector<u8>& encoded,
                                                                   std::vector<u8>& datagram) {
  // A thread's snapshots in turn share one memo of poses (made on first use, like the framing's
  // compression state); a message of any other sender only makes it miss.
  thread_local std::unique_ptr<wire::PoseMemo> poses;
  // Being thread_local, the memo needs no lock and lasts from call to call, which is what lets one
  // snapshot's poses serve the next.
  if (!poses) poses = std::make_unique<wire::PoseMemo>();
  // The memo passed here is the one that the GameState walker finds as io.poses.
  if (auto written = wire::encode_into(message, encoded, poses.get()); !written)
    return std::unexpected(NetError::invalid_data(written.error().message));
  frame_encoded_into(encoded, datagram);
  return {};
}

std::expected<void, NetError> NetworkSocket::send_to(const ServerMessage& message,
                                                     const SocketAddress& to) const {
  auto datagram = serialize_message(message);
  // A message that cannot be serialised is reported before anything is sent.
  if (!datagram) return std::unexpected(std::move(datagram).error());
  return send_bytes_to(*datagram, to);
}

}  // namespace varlen::game::protocol
