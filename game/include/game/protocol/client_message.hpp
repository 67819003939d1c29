#pragma once

// Everything a client can say to the server. Each message travels alone in one datagram; on the
// wire a message is its 32-bit variant index (its position in `ClientMessage::Value`) followed
// by its fields in the order declared here.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "game/player_id.hpp"
#include "game/protocol/box.hpp"
#include "game/protocol/datagram_error.hpp"
#include "game/protocol/enums.hpp"
#include "game/protocol/wire_error.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"

namespace varlen::game::protocol {

// A shot the client claims; the server traces it again with lag compensation. 38 bytes.
struct ShotRequest {
  u8 weapon_id = 0;                  // WeaponType index of the firing weapon
  glm::vec3 origin{0.0f};            // the shooter's feet position when firing
  glm::vec3 direction{0.0f};         // the aim before spread
  u32 shot_seed = 0;                 // spread offsets and shotgun pellets come from it
  SecondsF64 rewind_to_server_tick{};  // the (fractional) server tick the shooter was seeing
  u8 hand = 0;                       // 0 main hand, 1 off hand

  friend bool operator==(const ShotRequest&, const ShotRequest&) = default;
};

// One tick of client input: 36 bytes without shots, 38 more for each shot.
struct InputFrame {
  bool forward = false;
  bool backward = false;
  bool left = false;
  bool right = false;
  bool jump = false;
  bool crouch = false;
  bool walk = false;
  bool fire = false;
  f32 mouse_dx = 0.0f;  // the client sends 0: the view travels in yaw and pitch
  f32 mouse_dy = 0.0f;
  Tick client_tick;
  f32 yaw = 0.0f;    // radians
  f32 pitch = 0.0f;  // radians
  std::optional<ShotRequest> shot;
  std::optional<ShotRequest> offhand_shot;
  u8 current_weapon = 0;  // WeaponType index of the main hand's weapon
  bool offhand_held = false;

  friend bool operator==(const InputFrame&, const InputFrame&) = default;
};

// Where a client that is not playing its own player looks.
struct SpectatorView {
  struct FollowPlayer {
    PlayerId player;
    friend bool operator==(const FollowPlayer&, const FollowPlayer&) = default;
  };
  struct FreeRoam {
    glm::vec3 position{0.0f};
    friend bool operator==(const FreeRoam&, const FreeRoam&) = default;
  };
  std::variant<FollowPlayer, FreeRoam> value;
  friend bool operator==(const SpectatorView&, const SpectatorView&) = default;
};

struct ClientMessage;

// The messages, each a record of its fields in wire order; `ClientMessage` names them as its members.
namespace client_messages {

// The join request, sent every 0.25 s until the server accepts.
struct Connect {
  std::string player_name;
  Team preferred_team = Team::Spectator;
  std::string client_id;
  std::string build_id;
  std::string mac;
  bool observer = false;
  friend bool operator==(const Connect&, const Connect&) = default;
};
struct Disconnect {
  friend bool operator==(const Disconnect&, const Disconnect&) = default;
};
// The 16 most recent frames, newest last; an empty list while only the free camera moves.
struct InputFrames {
  std::vector<InputFrame> frames;
  std::optional<SpectatorView> spectator_view;
  friend bool operator==(const InputFrames&, const InputFrames&) = default;
};
struct Chat {
  std::string text;
  bool team_only = false;
  friend bool operator==(const Chat&, const Chat&) = default;
};
struct SetCvar {
  std::string name;
  f32 value = 0.0f;
  friend bool operator==(const SetCvar&, const SetCvar&) = default;
};
struct SetReady {
  bool ready = false;
  friend bool operator==(const SetReady&, const SetReady&) = default;
};
struct SetShortStartConsent {
  bool consent = false;
  friend bool operator==(const SetShortStartConsent&, const SetShortStartConsent&) = default;
};
struct ThrowGrenade {
  u8 grenade = 0;       // WeaponType index, 7 to 10
  f32 strength = 0.0f;  // fraction of the full throw speed
  u32 throw_id = 0;     // the client's running count of its throws
  u8 hand = 0;          // ThrowHand wire id; other values are invalid and dropped by the receiver
  friend bool operator==(const ThrowGrenade&, const ThrowGrenade&) = default;
};
struct StartCookGrenade {
  u8 grenade = 0;
  friend bool operator==(const StartCookGrenade&, const StartCookGrenade&) = default;
};
struct ChangeTeam {
  Team team = Team::Spectator;
  friend bool operator==(const ChangeTeam&, const ChangeTeam&) = default;
};
struct BuyWeapon {
  u8 slot = 0;  // WeaponType index, 2 to 10
  bool to_offhand = false;
  friend bool operator==(const BuyWeapon&, const BuyWeapon&) = default;
};
struct RefundWeapon {
  u8 slot = 0;
  friend bool operator==(const RefundWeapon&, const RefundWeapon&) = default;
};
struct ReportPlayer {
  PlayerId target;
  ReportReason reason = ReportReason::Cheating;
  bool active = false;
  friend bool operator==(const ReportPlayer&, const ReportPlayer&) = default;
};
struct KickVote {
  PlayerId target;
  bool active = false;
  friend bool operator==(const KickVote&, const KickVote&) = default;
};
struct StartPlant {
  friend bool operator==(const StartPlant&, const StartPlant&) = default;
};
struct CancelPlant {
  friend bool operator==(const CancelPlant&, const CancelPlant&) = default;
};
struct ThrowBomb {
  friend bool operator==(const ThrowBomb&, const ThrowBomb&) = default;
};
struct StartDefuse {
  friend bool operator==(const StartDefuse&, const StartDefuse&) = default;
};
struct CancelDefuse {
  friend bool operator==(const CancelDefuse&, const CancelDefuse&) = default;
};
struct Ping {
  u64 client_time = 0;  // ms since the Unix epoch; 0 from the server browser
  u16 ping_ms = 0;      // the last measured round trip, capped at 65535
  friend bool operator==(const Ping&, const Ping&) = default;
};
struct PlayerSound {
  PlayerSoundType sound = PlayerSoundType::Footstep;
  friend bool operator==(const PlayerSound&, const PlayerSound&) = default;
};
struct StartReload {
  u8 weapon_id = 0;
  u8 keep_hand = 0;  // 0 main hand, 1 off hand
  friend bool operator==(const StartReload&, const StartReload&) = default;
};
struct DropWeapon {
  u8 hand = 0;
  friend bool operator==(const DropWeapon&, const DropWeapon&) = default;
};
struct PickupWeapon {
  u32 dropped_weapon_id = 0;
  u8 mode = 0;  // 0 and 2 into the main hand, 1 into the off hand
  friend bool operator==(const PickupWeapon&, const PickupWeapon&) = default;
};
struct LoadOffhand {
  u8 weapon_id = 0;
  friend bool operator==(const LoadOffhand&, const LoadOffhand&) = default;
};
struct MapVote {
  u8 map_index = 0;
  bool accept = false;
  friend bool operator==(const MapVote&, const MapVote&) = default;
};
// One Opus frame, 48 kHz mono, 20 ms; at most 400 bytes from well-behaved senders.
struct VoiceFrame {
  u32 sequence = 0;
  std::vector<u8> opus;
  friend bool operator==(const VoiceFrame&, const VoiceFrame&) = default;
};
struct ClientReady {
  std::array<u8, 32> map_sha256{};
  friend bool operator==(const ClientReady&, const ClientReady&) = default;
};
// The reliable envelope: sent once and resent 7 times under the same sequence number, the first
// resend 0.10 s later, then every 0.05 s. Never holds another envelope.
struct Reliable {
  u32 seq = 0;
  Box<ClientMessage> message;
  friend bool operator==(const Reliable&, const Reliable&) = default;
};

}  // namespace client_messages

struct ClientMessage {
  using Connect = client_messages::Connect;
  using Disconnect = client_messages::Disconnect;
  using InputFrames = client_messages::InputFrames;
  using Chat = client_messages::Chat;
  using SetCvar = client_messages::SetCvar;
  using SetReady = client_messages::SetReady;
  using SetShortStartConsent = client_messages::SetShortStartConsent;
  using ThrowGrenade = client_messages::ThrowGrenade;
  using StartCookGrenade = client_messages::StartCookGrenade;
  using ChangeTeam = client_messages::ChangeTeam;
  using BuyWeapon = client_messages::BuyWeapon;
  using RefundWeapon = client_messages::RefundWeapon;
  using ReportPlayer = client_messages::ReportPlayer;
  using KickVote = client_messages::KickVote;
  using StartPlant = client_messages::StartPlant;
  using CancelPlant = client_messages::CancelPlant;
  using ThrowBomb = client_messages::ThrowBomb;
  using StartDefuse = client_messages::StartDefuse;
  using CancelDefuse = client_messages::CancelDefuse;
  using Ping = client_messages::Ping;
  using PlayerSound = client_messages::PlayerSound;
  using StartReload = client_messages::StartReload;
  using DropWeapon = client_messages::DropWeapon;
  using PickupWeapon = client_messages::PickupWeapon;
  using LoadOffhand = client_messages::LoadOffhand;
  using MapVote = client_messages::MapVote;
  using VoiceFrame = client_messages::VoiceFrame;
  using ClientReady = client_messages::ClientReady;
  using Reliable = client_messages::Reliable;

  using Value = std::variant<Connect, Disconnect, InputFrames, Chat, SetCvar, SetReady, SetShortStartConsent,
                             ThrowGrenade, StartCookGrenade, ChangeTeam, BuyWeapon, RefundWeapon,
                             ReportPlayer, KickVote, StartPlant, CancelPlant, ThrowBomb, StartDefuse,
                             CancelDefuse, Ping, PlayerSound, StartReload, DropWeapon, PickupWeapon,
                             LoadOffhand, MapVote, VoiceFrame, ClientReady, Reliable>;
  static constexpr u32 kVariantCount = 29;

  Value value;

  // Copied, moved, compared and destroyed out of line: over every alternative those members cost
  // seconds of compile in each unit that holds a message.
  ClientMessage();
  ClientMessage(const ClientMessage&);
  ClientMessage(ClientMessage&&) noexcept;
  ClientMessage& operator=(const ClientMessage&);
  ClientMessage& operator=(ClientMessage&&) noexcept;
  ~ClientMessage();
  // From one of the messages (exactly its type: cheaper to compile than the variant's own
  // converting constructor).
  template <MessageOf<Value> V>
  ClientMessage(V&& v) : value(std::in_place_type<std::remove_cvref_t<V>>, std::forward<V>(v)) {}  // NOLINT

  friend bool operator==(const ClientMessage&, const ClientMessage&);
  // The variant's name: "Connect", "InputFrames", ...
  std::string_view name() const;
};

static_assert(std::variant_size_v<ClientMessage::Value> == ClientMessage::kVariantCount);

// The encoding of a message; fails only for an envelope inside an envelope.
std::expected<std::vector<u8>, WireError> encode_client_message(const ClientMessage& message);
// The same into `out`, its capacity reused.
std::expected<void, WireError> encode_client_message_into(const ClientMessage& message, std::vector<u8>& out);
// One message from the start of the bytes (what `NetworkSocket::decompress_wire_bytes` gave);
// bytes after it are ignored.
std::expected<ClientMessage, WireError> decode_client_message(std::span<const u8> bytes);
// The message a whole datagram carries, unpacked and decoded; a long message whose first bytes
// the decoder refuses is not unpacked further.
std::expected<ClientMessage, DatagramError> decode_client_datagram(std::span<const u8> datagram);
// The same into `out`, which keeps the room of its frames when frames follow frames; after a
// refusal `out` is of no use.
std::expected<void, DatagramError> decode_client_datagram_into(std::span<const u8> datagram, ClientMessage& out);

}  // namespace varlen::game::protocol
