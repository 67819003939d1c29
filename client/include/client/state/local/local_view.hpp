#pragma once

// How the local player sees: the scope and the field of view, the death camera's pose and the
// camera's aspect. The frame update and the tick write it, the death events start the death
// camera; the crosshair drawn is `CrosshairView`.
#include <optional>

#include <glm/vec3.hpp>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

// The local player's death as a message or a snapshot told it: the eye's pose the death camera
// holds, and for how long. The view's owner zooms out and starts the camera from it.
struct DeathCameraStart {
  glm::vec3 eye{0.0f};
  game::f32 yaw = 0.0f;
  game::f32 pitch = 0.0f;
  game::f32 seconds = 0.0f;
};

struct LocalView {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/local_view_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
