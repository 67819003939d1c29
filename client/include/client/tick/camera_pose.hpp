#pragma once

// The living player's eye for one drawn frame.
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::client {

struct CameraPose {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 position{0.0f};
  game::f32 yaw = 0.0f;
  game::f32 pitch = 0.0f;
};

}  // namespace varlen::client
