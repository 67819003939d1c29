#pragma once

// The other players: what the server last said of each (`remote_players`, written by the snapshot
// handling only) and what the client draws of them (characters, outlines, nameplates, ragdolls,
// debug views), which the remote-character pass and the render smoothing write from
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

#include "client/fx/nameplates.hpp"
#include "client/fx/player_outline.hpp"
#include "client/fx/ragdoll.hpp"
#include "client/hud/nameplate.hpp"
#include "client/net/remote_interp.hpp"
#include "client/net/warning_gate.hpp"
#include "client/state/field_list.hpp"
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

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/remote_players_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
