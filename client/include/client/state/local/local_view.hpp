#pragma once

// How the local player sees: the scope and the field of view, the death camera's pose, the
// crosshair's widgets and dynamic state with its redraw flags, and the camera's aspect. The
// frame update and the crosshair refresh write it.
#include <optional>

#include <glm/vec3.hpp>

#include "client/hud/crosshair.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct LocalView {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/local_view_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
