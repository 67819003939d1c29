#pragma once

// The other players: what the server last said of each (`remote_players`, written by the snapshot
// handling only) and what the client draws of them (characters, outlines, nameplates, ragdolls,
// wind loops, debug views), which the remote-character pass and the render smoothing write from
// the received records and the interpolation's drawn positions, never the other way round.
#include <array>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/audio/wind.hpp"
#include "client/fx/nameplates.hpp"
#include "client/fx/player_outline.hpp"
#include "client/fx/ragdoll.hpp"
#include "client/hud/nameplate.hpp"
#include "client/net/warning_gate.hpp"
#include "client/state/optional_box.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/sip_hash.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::game {
class CharacterManager;
enum class AnimationState : torvu::u8;
}  // namespace varlen::game

namespace varlen::client {

// Player, position, animation state, sample instant, body yaw (degrees), aim pitch (radians), aim
// yaw (degrees), crouching.
using RemoteSample = std::tuple<game::PlayerId, std::array<game::f32, 3>, game::AnimationState,
                                std::optional<std::chrono::steady_clock::time_point>, game::f32, game::f32,
                                game::f32, bool>;

// A death an event reported, handed over to a ragdoll by the next remote-character pass.
struct PendingRagdoll {
  game::PlayerId player{};
  glm::vec3 position{0.0f};
  game::f32 heading = 0.0f;  // the yaw of the record's rotation
  glm::vec3 direction{0.0f};  // of the killing hit
  game::f32 impulse = 0.0f;
  glm::vec3 velocity{0.0f};

  // The diagnostic text prints it as the tuple of its values.
  auto tie() const { return std::tie(player, position, heading, direction, impulse, velocity); }
};

struct RemotePlayers {
  using NodeHandle = torvu::Handle<torvu::Node>;

  // Out of line, where the character manager is a whole type.
  RemotePlayers();
  RemotePlayers(const RemotePlayers&);
  RemotePlayers(RemotePlayers&&) noexcept;
  RemotePlayers& operator=(const RemotePlayers&);
  RemotePlayers& operator=(RemotePlayers&&) noexcept;
  ~RemotePlayers();

  // Received: each other player as the newest snapshot or event left it.
  std::unordered_map<game::PlayerId, game::protocol::NetworkPlayer> remote_players;
  // Shots the events reported, dressed by the next frame: shooter, weapon, seed, delay, origin,
  // direction, hand.
  std::vector<std::tuple<game::PlayerId, game::u8, game::u32, game::f32, glm::vec3, glm::vec3, game::u8>>
      pending_remote_shots;

  // Drawn.
  std::unordered_map<game::PlayerId, NodeHandle> debug_cylinders;
  std::unordered_map<game::PlayerId, std::array<NodeHandle, 4>> pose_gizmos;
  std::unordered_map<game::PlayerId, PlayerOutline> player_outlines;
  std::unordered_map<game::PlayerId, NodeHandle> nameplate_sprites;
  std::unordered_map<game::PlayerId, std::pair<std::string, torvu::Color>> nameplate_baked_keys;
  NameplateTextureCache nameplate_texture_cache;
  // Read on the first frame with another player; the error's text when it cannot be.
  std::optional<std::expected<nameplate::Font, std::string>> nameplate_font;
  OptionalBox<game::CharacterManager> character_manager;
  std::unordered_map<game::PlayerId, Ragdoll> ragdolls;
  std::vector<PendingRagdoll> pending_ragdolls;
  std::vector<glm::vec3> pending_collision_thumps;
  bool pending_clear_ragdolls = false;
  std::unordered_map<game::PlayerId, RemoteWindState> remote_wind_states;
  std::vector<RemoteSample> scratch_remote_samples;
  // The remote-character pass's list of the players present, kept for its room.
  std::vector<game::PlayerId> scratch_ids;
  WarningGate remote_shot_warnings{1};
  // The body twist (degrees) and gun aim last logged per player by the pose arrows.
  torvu::KeyedMap<game::PlayerId, game::f32> pose_twist_log;
  torvu::KeyedMap<game::PlayerId, game::f32> pose_gun_log;
};

}  // namespace varlen::client
