/*
 * Defines the server-to-client half of the protocol: one plain record per kind of message, and a
 * tagged union that holds exactly one of them. A server fills a record, which converts implicitly
 * to `ServerMessage`, and `encode_server_message` turns it into bytes. A client passes the
 * received datagram to `decode_server_datagram` and branches on the alternative held in `value`. A
 * client enters with a full `BaselineSnapshot`, after which `GameState` and the single-event
 * records bring changes. Messages that must survive packet loss ride inside `Reliable`. Field
 * order and alternative order are both part of the format, so server and clients have to change
 * them together.
 */
#pragma once

// Everything the server says to a client. Each message travels alone in one datagram; on the
// wire a message is its 32-bit variant index (its position in `ServerMessage::Value`) followed
// by its fields in the order declared here. Positions and velocities are three plain f32 unless
// they sit in a record of records.hpp.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/player_id.hpp"
#include "game/protocol/box.hpp"
#include "game/protocol/career.hpp"
#include "game/protocol/datagram_error.hpp"
#include "game/protocol/enums.hpp"
#include "game/protocol/records.hpp"
#include "game/protocol/wire_error.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"
#include "game/voice.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::game::protocol {

// The full state for a client that has finished loading the map.
struct BaselineSnapshot {
  Tick tick;
  MatchState match_state;
  std::vector<NetworkPlayer> players;
  // Also holds the thrown bomb while it flies, under `kThrownBombId` and type 11, so code walking
  // this list must expect an entry that is not a grenade.
  std::vector<NetworkGrenade> grenades;
  BombState bomb_state;
  std::optional<PlayerId> bomb_carrier;
  std::optional<Team> bomb_carrier_team;
  // This and `money` belong to the receiver alone, so a baseline has to be built for each client
  // and cannot be encoded once and sent to all.
  WeaponInventory inventory;  // the receiving player's
  u32 money = 0;              // the receiving player's
  // Needed because `NetworkPlayer::money` is not sent: after decoding, the entries in `players`
  // hold no usable amount, and the pairs here supply it by player id.
  std::vector<std::pair<PlayerId, u32>> peer_money;
  std::vector<GlassPaneBaseline> glass_panes;
  // No other message carries a `FireZoneBaseline`, so this is where a late joiner learns of areas
  // already burning. A zone of 5 tiles takes 16 + 5 × 12 = 76 bytes.
  std::vector<FireZoneBaseline> fire_zones;
  std::vector<NetworkDroppedWeapon> dropped_weapons;
  // `NetworkPlayer` has no client id, so those of players already present come here; a player who
  // arrives later brings theirs in `PlayerJoined`.
  std::vector<std::pair<PlayerId, std::string>> peer_client_ids;
  // The complete set of names and values; a later change arrives as one name and value in
  // `CvarUpdate`.
  std::vector<std::pair<std::string, f32>> cvars;  // every replicated tunable

  // Compares member by member. Lists must agree in order as well as content, and a NaN in a float
  // makes a message unequal even to its own copy. A message that went over the wire may also
  // differ from the one sent, since quantised fields come back rounded and unsent ones are lost.
  friend bool operator==(const BaselineSnapshot&, const BaselineSnapshot&) = default;
};

// Declared ahead because the types refer to each other: `Reliable` boxes a `ServerMessage`, whose
// variant in turn holds a `Reliable` by value.
struct ServerMessage;

// The messages, each a record of its fields in wire order; `ServerMessage` names them as its members.
namespace server_messages {

// ---- Connection and map
struct ConnectAccepted {
  PlayerId player_id;
  Team team = Team::Spectator;
  glm::vec3 spawn_position{0.0f};
  f32 yaw = 0.0f;
  std::string map_name;
  PlayerRanks ranks;
  CareerCard career;
  bool ranked = false;
  friend bool operator==(const ConnectAccepted&, const ConnectAccepted&) = default;
};
struct WeaponCareerUpdate {
  std::vector<WeaponCareer> weapons;
  friend bool operator==(const WeaponCareerUpdate&, const WeaponCareerUpdate&) = default;
};
struct MapInfo {
  std::string map_name;
  Tick server_tick;
  // The fixed size matches a SHA-256 digest, 256 bits in 32 bytes. All zeros until filled in, so a
  // default-constructed record carries no real digest.
  std::array<u8, 32> map_sha256{};
  friend bool operator==(const MapInfo&, const MapInfo&) = default;
};
// The smallest way to pass on the server's tick: 4 bytes of index and 8 of tick, 12 in all.
struct TickNotice {
  Tick tick;
  friend bool operator==(const TickNotice&, const TickNotice&) = default;
};
struct CvarUpdate {
  std::string name;
  f32 value = 0.0f;
  friend bool operator==(const CvarUpdate&, const CvarUpdate&) = default;
};
struct ConnectRejected {
  std::string reason;
  friend bool operator==(const ConnectRejected&, const ConnectRejected&) = default;
};
struct Pong {
  u8 player_count = 0;
  u8 max_players = 0;
  std::string map_name;
  // Lets the asker pair a reply with the ping it sent, as nothing else in the record identifies
  // the request.
  std::array<u8, 8> echo{};  // the first 8 bytes of the ping, unchanged
  friend bool operator==(const Pong&, const Pong&) = default;
};
// ---- Per-tick state and players
struct GameState {
  // Complete states, not differences from an earlier snapshot, so a lost datagram is made good by
  // the next one. This is the bulk of the message: ten players take 1270 bytes before their names,
  // ranks, killers and kill types.
  std::vector<NetworkPlayer> players;
  Tick tick;
  // Repeats poses from the snapshot before, so a client that missed that datagram can still fill
  // the gap. With ten players the frame costs 16 + 10 × 28 = 296 bytes, and an empty list is
  // valid.
  std::vector<PosFrame> pos_frames{};  // the previous snapshot's poses, at most one frame
  std::vector<NetworkGrenade> grenades{};
  std::vector<GlassPaneBaseline> glass_panes{};
  std::vector<NetworkDroppedWeapon> dropped_weapons{};
  friend bool operator==(const GameState&, const GameState&) = default;
};
struct SpectatorEconomy {
  std::vector<SpectatorEconomyEntry> entries;
  friend bool operator==(const SpectatorEconomy&, const SpectatorEconomy&) = default;
};
struct PlayerJoined {
  PlayerId player_id;
  std::string name;
  std::string client_id;
  PlayerRanks ranks;
  CareerCard career;
  friend bool operator==(const PlayerJoined&, const PlayerJoined&) = default;
};
struct PlayerLeft {
  PlayerId player_id;
  LeaveReason reason = LeaveReason::Disconnected;
  friend bool operator==(const PlayerLeft&, const PlayerLeft&) = default;
};
// One bit per ReportReason index.
struct ReportMask {
  PlayerId target;
  // Bit `1 << index` stands for a reason, so indices 0 and 2 together give 1 + 4 = 5. The byte has
  // room for indices 0 to 7; a ninth reason would need a wider field and so a changed wire layout.
  u8 reasons = 0;
  friend bool operator==(const ReportMask&, const ReportMask&) = default;
};
// Both counts 0: the vote against `target` has ended.
struct KickVoteTally {
  PlayerId target;
  u16 votes = 0;
  u16 needed = 0;
  friend bool operator==(const KickVoteTally&, const KickVoteTally&) = default;
};
// ---- Combat
struct PlayerDamaged {
  PlayerId victim_id;
  PlayerId attacker_id;
  f32 damage = 0.0f;
  f32 health = 0.0f;
  bool collision = false;
  Hitbox hitbox = Hitbox::Chest;
  friend bool operator==(const PlayerDamaged&, const PlayerDamaged&) = default;
};
struct PlayerDied {
  PlayerId victim_id;
  Tick tick;
  // Empty when the death names no killer; test it before use. `flash_assister` is likewise
  // independent of `assisters`, which may be empty while it is set.
  std::optional<PlayerId> killer_id;
  KillType kill_type;
  glm::vec3 impulse_direction{0.0f};
  f32 impulse = 0.0f;
  std::vector<std::pair<PlayerId, f32>> assisters;  // with the share of the damage, 0 to 1
  std::optional<PlayerId> flash_assister;
  friend bool operator==(const PlayerDied&, const PlayerDied&) = default;
};
struct PlayerRespawned {
  PlayerId player_id;
  Tick tick;
  glm::vec3 position{0.0f};
  f32 yaw = 0.0f;
  friend bool operator==(const PlayerRespawned&, const PlayerRespawned&) = default;
};
struct ShotFired {
  PlayerId player_id;
  u8 weapon_id = 0;
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f};
  u32 shot_seed = 0;
  f32 spread = 0.0f;  // the movement spread the server applied, radians
  u8 hand = 0;
  friend bool operator==(const ShotFired&, const ShotFired&) = default;
};
struct WeaponDropped {
  // The id ties the drop to its entry in the `dropped_weapons` lists and to the later
  // `WeaponPickedUp`.
  u32 dropped_weapon_id = 0;
  u8 weapon_type = 0;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  PlayerId player_id;
  friend bool operator==(const WeaponDropped&, const WeaponDropped&) = default;
};
struct WeaponPickedUp {
  u32 dropped_weapon_id = 0;
  PlayerId player_id;
  u8 weapon_type = 0;
  friend bool operator==(const WeaponPickedUp&, const WeaponPickedUp&) = default;
};
struct PlayerSound {
  PlayerId player_id;
  PlayerSoundType sound = PlayerSoundType::Footstep;
  glm::vec3 position{0.0f};
  friend bool operator==(const PlayerSound&, const PlayerSound&) = default;
};
// Lines of the server itself come from `kNoPlayer` named "Server".
struct Chat {
  PlayerId player_id;
  std::string name;
  std::string text;
  bool team_only = false;
  friend bool operator==(const Chat&, const Chat&) = default;
};
// ---- Rounds and match
struct MatchStateUpdate {
  // The whole match state each time, so a receiver can replace its copy outright. With the variant
  // index this is 60 bytes, or 64 when the attacking team is set.
  MatchState match_state;
  friend bool operator==(const MatchStateUpdate&, const MatchStateUpdate&) = default;
};
struct RoundStart {
  Tick tick;
  u32 round_number = 0;
  // Read by position: `std::get<0>` is the player, `std::get<1>` the position, `std::get<2>` the
  // yaw.
  std::vector<std::tuple<PlayerId, glm::vec3, f32>> spawns;  // position and yaw
  friend bool operator==(const RoundStart&, const RoundStart&) = default;
};
// Spectator as winner: nobody won the round.
struct RoundEnd {
  Tick tick;
  Team winner = Team::Spectator;
  RoundEndReason reason = RoundEndReason::Elimination;
  u32 red_score = 0;
  u32 blue_score = 0;
  friend bool operator==(const RoundEnd&, const RoundEnd&) = default;
};
struct HalfTime {
  bool sides_swapped = false;
  friend bool operator==(const HalfTime&, const HalfTime&) = default;
};
struct OvertimeStart {
  u32 money = 0;
  friend bool operator==(const OvertimeStart&, const OvertimeStart&) = default;
};
struct MatchEnd {
  Team winner = Team::Spectator;
  u32 red_score = 0;
  u32 blue_score = 0;
  // Holds the same name and reason types as `BanAnnounce`. The pair is present or absent as a
  // whole, so a reason never comes without its name.
  std::optional<std::pair<std::string, BanAnnounceReason>> void_reason;
  friend bool operator==(const MatchEnd&, const MatchEnd&) = default;
};
struct MatchStats {
  std::vector<MatchStatLine> lines;
  friend bool operator==(const MatchStats&, const MatchStats&) = default;
};
struct BanAnnounce {
  std::string name;
  BanAnnounceReason reason = BanAnnounceReason::Admin;
  bool banned = true;
  bool voids_match = false;
  friend bool operator==(const BanAnnounce&, const BanAnnounce&) = default;
};
// Tells who changed; `MatchState::ready_players` gives only the total.
struct ReadyChanged {
  PlayerId player_id;
  bool ready = false;
  friend bool operator==(const ReadyChanged&, const ReadyChanged&) = default;
};
// The per-player counterpart of the count in `MatchState::short_consent_players`.
struct ShortStartConsentChanged {
  PlayerId player_id;
  bool consent = false;
  friend bool operator==(const ShortStartConsentChanged&, const ShortStartConsentChanged&) = default;
};
// ---- Grenades
struct GrenadeThrown {
  PlayerId thrower_id;
  u8 grenade_type = 0;
  // Ordinary grenades must stay clear of `kThrownBombId` (0xFFFFFFFF), which marks the bomb in the
  // same grenade list.
  u32 grenade_id = 0;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  f32 fuse = 0.0f;
  friend bool operator==(const GrenadeThrown&, const GrenadeThrown&) = default;
};
// Has no velocity, unlike `GrenadeThrown`, so a receiver has only the position and fuse to start
// from.
struct CookGrenadeDropped {
  PlayerId player_id;
  u8 grenade_type = 0;
  u32 grenade_id = 0;
  glm::vec3 position{0.0f};
  f32 fuse = 0.0f;
  friend bool operator==(const CookGrenadeDropped&, const CookGrenadeDropped&) = default;
};
struct GrenadeDetonated {
  u8 grenade_type = 0;
  u32 grenade_id = 0;
  glm::vec3 position{0.0f};
  PlayerId thrower_id;
  friend bool operator==(const GrenadeDetonated&, const GrenadeDetonated&) = default;
};
struct PlayerFlashed {
  PlayerId player_id;
  PlayerId thrower_id;
  f32 intensity = 0.0f;
  f32 duration = 0.0f;
  friend bool operator==(const PlayerFlashed&, const PlayerFlashed&) = default;
};
// ---- Bomb
struct BombStateUpdate {
  Tick tick;
  // A complete `BombState`, not a difference. The message takes 4 + 8 + 28 = 40 bytes with its
  // three optional fields empty and 52 with all of them set.
  BombState bomb_state;
  friend bool operator==(const BombStateUpdate&, const BombStateUpdate&) = default;
};
struct BombPlanted {
  Tick tick;
  glm::vec3 position{0.0f};
  PlayerId planted_by;
  Team team = Team::Spectator;
  friend bool operator==(const BombPlanted&, const BombPlanted&) = default;
};
struct BombDefused {
  Tick tick;
  PlayerId defused_by;
  friend bool operator==(const BombDefused&, const BombDefused&) = default;
};
struct BombExploded {
  Tick tick;
  glm::vec3 position{0.0f};
  friend bool operator==(const BombExploded&, const BombExploded&) = default;
};
// The two optionals are tagged separately, so read each on its own. The message takes 6 bytes with
// both empty and 14 with both set; the baseline carries the same pair for clients that join later.
struct BombCarrierUpdate {
  std::optional<PlayerId> carrier_id;
  std::optional<Team> bomb_carrier_team;
  friend bool operator==(const BombCarrierUpdate&, const BombCarrierUpdate&) = default;
};
// Carries no id: in snapshots the flying bomb is found in the grenade list under `kThrownBombId`.
struct BombThrown {
  PlayerId thrower_id;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  friend bool operator==(const BombThrown&, const BombThrown&) = default;
};
struct BombPickedUp {
  PlayerId carrier_id;
  glm::vec3 position{0.0f};
  friend bool operator==(const BombPickedUp&, const BombPickedUp&) = default;
};
// ---- Glass, economy, votes
struct GlassBreak {
  u16 pane_id = 0;
  glm::vec2 impact_local_xy{0.0f};
  glm::vec3 impact_velocity{0.0f};
  u32 seed = 0;
  friend bool operator==(const GlassBreak&, const GlassBreak&) = default;
};
struct MoneyUpdate {
  PlayerId player_id;
  // Sent beside the signed `change`, so a receiver can set its figure instead of adding up
  // changes, which would drift after a lost message.
  u32 money = 0;
  i32 change = 0;  // negative for a purchase
  MoneyReason reason = MoneyReason::KillReward;
  friend bool operator==(const MoneyUpdate&, const MoneyUpdate&) = default;
};
struct MapVoteStart {
  std::vector<std::string> maps;
  u8 seconds = 0;
  friend bool operator==(const MapVoteStart&, const MapVoteStart&) = default;
};
struct MapVoteTally {
  // Bare counts with no map names, so they mean something only against the order of
  // `MapVoteStart::maps`.
  std::vector<u32> tallies;
  friend bool operator==(const MapVoteTally&, const MapVoteTally&) = default;
};
struct MapVoteResult {
  std::string map_name;
  friend bool operator==(const MapVoteResult&, const MapVoteResult&) = default;
};
struct InventoryUpdate {
  PlayerId player_id;
  Tick tick;
  WeaponInventory inventory;
  std::vector<u8> refundable_slots;
  friend bool operator==(const InventoryUpdate&, const InventoryUpdate&) = default;
};
// ---- Envelope and voice
// Sent 8 times, 20 ticks apart, under one sequence number shared by all clients. Never holds
// another envelope.
struct Reliable {
  // Must stay the same across all 8 sendings: `ReliableReceiver::accept` takes a number once and
  // turns the repeats away. At 1/192 s per tick, 0.1 s is 19.2 ticks, so a countdown runs out on
  // the 20th; the seventh repeat leaves about 140 ticks, or 0.73 s, after the first sending. The
  // receiver neither reorders nor waits for missing numbers.
  u32 seq = 0;
  // Boxed because a `ServerMessage` held directly would contain itself and have no finite size.
  // The type does not stop a second envelope from being put inside; that is what
  // `WireError::Kind::NestedEnvelope` reports.
  Box<ServerMessage> message;
  friend bool operator==(const Reliable&, const Reliable&) = default;
};
// Receivers drop a frame whose data is longer than 400 bytes.
struct VoiceFrame {
  PlayerId speaker_id;
  VoiceChannel channel;
  u32 sequence = 0;
  // Nothing in the type limits the length, so the sender has to keep to it: 400 bytes are
  // accepted, 401 are dropped.
  std::vector<u8> data;
  friend bool operator==(const VoiceFrame&, const VoiceFrame&) = default;
};

// Wire order: the index is the position.

}  // namespace server_messages

// Wraps the variant in a named type, which can be declared before it is complete, as `Reliable`
// needs. `BaselineSnapshot` has no alias here because it is declared outside `server_messages`.
struct ServerMessage {
  using ConnectAccepted = server_messages::ConnectAccepted;
  using WeaponCareerUpdate = server_messages::WeaponCareerUpdate;
  using MapInfo = server_messages::MapInfo;
  using TickNotice = server_messages::TickNotice;
  using CvarUpdate = server_messages::CvarUpdate;
  using ConnectRejected = server_messages::ConnectRejected;
  using Pong = server_messages::Pong;
  using GameState = server_messages::GameState;
  using SpectatorEconomy = server_messages::SpectatorEconomy;
  using PlayerJoined = server_messages::PlayerJoined;
  using PlayerLeft = server_messages::PlayerLeft;
  using ReportMask = server_messages::ReportMask;
  using KickVoteTally = server_messages::KickVoteTally;
  using PlayerDamaged = server_messages::PlayerDamaged;
  using PlayerDied = server_messages::PlayerDied;
  using PlayerRespawned = server_messages::PlayerRespawned;
  using ShotFired = server_messages::ShotFired;
  using WeaponDropped = server_messages::WeaponDropped;
  using WeaponPickedUp = server_messages::WeaponPickedUp;
  using PlayerSound = server_messages::PlayerSound;
  using Chat = server_messages::Chat;
  using MatchStateUpdate = server_messages::MatchStateUpdate;
  using RoundStart = server_messages::RoundStart;
  using RoundEnd = server_messages::RoundEnd;
  using HalfTime = server_messages::HalfTime;
  using OvertimeStart = server_messages::OvertimeStart;
  using MatchEnd = server_messages::MatchEnd;
  using MatchStats = server_messages::MatchStats;
  using BanAnnounce = server_messages::BanAnnounce;
  using ReadyChanged = server_messages::ReadyChanged;
  using ShortStartConsentChanged = server_messages::ShortStartConsentChanged;
  using GrenadeThrown = server_messages::GrenadeThrown;
  using CookGrenadeDropped = server_messages::CookGrenadeDropped;
  using GrenadeDetonated = server_messages::GrenadeDetonated;
  using PlayerFlashed = server_messages::PlayerFlashed;
  using BombStateUpdate = server_messages::BombStateUpdate;
  using BombPlanted = server_messages::BombPlanted;
  using BombDefused = server_messages::BombDefused;
  using BombExploded = server_messages::BombExploded;
  using BombCarrierUpdate = server_messages::BombCarrierUpdate;
  using BombThrown = server_messages::BombThrown;
  using BombPickedUp = server_messages::BombPickedUp;
  using GlassBreak = server_messages::GlassBreak;
  using MoneyUpdate = server_messages::MoneyUpdate;
  using MapVoteStart = server_messages::MapVoteStart;
  using MapVoteTally = server_messages::MapVoteTally;
  using MapVoteResult = server_messages::MapVoteResult;
  using InventoryUpdate = server_messages::InventoryUpdate;
  using Reliable = server_messages::Reliable;
  using VoiceFrame = server_messages::VoiceFrame;

  using Value = std::variant<ConnectAccepted,           // 0
                             WeaponCareerUpdate,        // 1
                             MapInfo,                   // 2
                             TickNotice,                // 3
                             BaselineSnapshot,          // 4
                             CvarUpdate,                // 5
                             ConnectRejected,           // 6
                             Pong,                      // 7
                             GameState,                 // 8
                             SpectatorEconomy,          // 9
                             PlayerJoined,              // 10
                             PlayerLeft,                // 11
                             ReportMask,                // 12
                             KickVoteTally,             // 13
                             PlayerDamaged,             // 14
                             PlayerDied,                // 15
                             PlayerRespawned,           // 16
                             ShotFired,                 // 17
                             WeaponDropped,             // 18
                             WeaponPickedUp,            // 19
                             PlayerSound,               // 20
                             Chat,                      // 21
                             MatchStateUpdate,          // 22
                             RoundStart,                // 23
                             RoundEnd,                  // 24
                             HalfTime,                  // 25
                             OvertimeStart,             // 26
                             MatchEnd,                  // 27
                             MatchStats,                // 28
                             BanAnnounce,               // 29
                             ReadyChanged,              // 30
                             ShortStartConsentChanged,  // 31
                             GrenadeThrown,             // 32
                             CookGrenadeDropped,        // 33
                             GrenadeDetonated,          // 34
                             PlayerFlashed,             // 35
                             BombStateUpdate,           // 36
                             BombPlanted,               // 37
                             BombDefused,               // 38
                             BombExploded,              // 39
                             BombCarrierUpdate,         // 40
                             BombThrown,                // 41
                             BombPickedUp,              // 42
                             GlassBreak,                // 43
                             MoneyUpdate,               // 44
                             MapVoteStart,              // 45
                             MapVoteTally,              // 46
                             MapVoteResult,             // 47
                             InventoryUpdate,           // 48
                             Reliable,                  // 49
                             VoiceFrame>;               // 50
  // Valid indices run from 0 to 50. Raise this together with the list when an alternative is
  // added, and append at the end: inserting one earlier shifts the index of every message after
  // it.
  static constexpr u32 kVariantCount = 51;

  // `value.index()` equals the number that leads the message on the wire. Since `Value` lists each
  // type once, `std::get_if` and `std::holds_alternative` can select by type.
  Value value;

  // Copied, moved, compared and destroyed out of line: over every alternative those members cost
  // seconds of compile in each unit that holds a message.
  ServerMessage();
  ServerMessage(const ServerMessage&);
  // Being `noexcept`, it lets a `std::vector<ServerMessage>` move its elements when it grows;
  // otherwise the vector would copy each message with all its lists.
  ServerMessage(ServerMessage&&) noexcept;
  ServerMessage& operator=(const ServerMessage&);
  ServerMessage& operator=(ServerMessage&&) noexcept;
  ~ServerMessage();
  // From one of the messages (exactly its type: cheaper to compile than the variant's own
  // converting constructor).
  template <MessageOf<Value> V>
  ServerMessage(V&& v) : value(std::in_place_type<std::remove_cvref_t<V>>, std::forward<V>(v)) {}  // NOLINT

  friend bool operator==(const ServerMessage&, const ServerMessage&);
  std::string_view name() const;
};

// Catches an alternative added or removed without updating the count. It does not see two
// alternatives trading places, which still compiles but changes their indices on the wire.
static_assert(std::variant_size_v<ServerMessage::Value> == ServerMessage::kVariantCount);

// The speaker id of the server's own chat lines, and their name.
inline constexpr std::string_view kServerChatName = "Server";

// Can fail, so check the result before using the bytes.
std::expected<std::vector<u8>, WireError> encode_server_message(const ServerMessage& message);
// Takes the encoded message itself, starting at its variant index; a datagram as received goes to
// `decode_server_datagram`, which unpacks it first. Texts and lists are decoded into owning
// strings and vectors, not views into `bytes`.
std::expected<ServerMessage, WireError> decode_server_message(std::span<const u8> bytes);
// The message a whole datagram carries, unpacked and decoded; a long message whose first bytes
// the decoder refuses is not unpacked further.
std::expected<ServerMessage, DatagramError> decode_server_datagram(std::span<const u8> datagram);

}  // namespace varlen::game::protocol
