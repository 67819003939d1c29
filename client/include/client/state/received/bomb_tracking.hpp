#pragma once

// The bomb as the client knows it: the server's bomb record and who carries it, the dropped
// bomb's model and the planted bomb's beacon in the scene, and the local player's plant and defuse.
#include <array>
#include <optional>
#include <utility>

#include <glm/ext/quaternion_float.hpp>

#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

struct BombTracking {
  using NodeHandle = torvu::Handle<torvu::Node>;

  // Received: the newest bomb record, the tick it came with, and who carries the bomb.
  game::protocol::BombState bomb_state;
  game::Tick last_bomb_state_tick;
  std::optional<game::PlayerId> bomb_carrier;
  std::optional<game::Team> bomb_carrier_team;
  // The team last known to carry it, for the sky labels while nobody does.
  std::optional<game::Team> last_bomb_carrier_team;

  // Shown: the bomb lying on the ground and the planted bomb's blinking light.
  NodeHandle dropped_bomb_mesh;
  std::optional<std::pair<std::array<game::f32, 3>, glm::quat>> dropped_bomb_pose;
  NodeHandle bomb_beacon_light;
  game::f32 bomb_beacon_phase = 0.0f;

  // The local player's plant or defuse under way.
  bool is_planting = false;
  bool is_defusing = false;
  game::f32 local_plant_progress = 0.0f;
  game::f32 local_defuse_progress = 0.0f;
};

}  // namespace varlen::client
