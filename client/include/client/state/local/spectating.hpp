#pragma once

// How a dead player or an observer watches: the mode, the director's choice and its dwell, the
// followed player, and the free camera's pose. The spectator controls and the round's messages
// write it.
#include <optional>

#include <glm/vec3.hpp>

#include "client/tick/game_match.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct Spectating {
  SpectatorMode spectator_mode{};
  // An observer watches every player and never plays.
  bool observer = false;
  bool director_auto = true;
  game::f32 director_dwell_timer = 0.0f;
  std::optional<game::PlayerId> spectated_player_id;
  glm::vec3 free_cam_position{0.0f, 5.0f, 0.0f};
  game::f32 free_cam_yaw = 0.0f;
  game::f32 free_cam_pitch = 0.0f;
};

}  // namespace varlen::client
