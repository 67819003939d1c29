#pragma once

// The crosshair as drawn: its widgets, the dynamic state of its pulses and spread ring, and the
// flags that ask for a rebuild or a redraw. The crosshair's refresh and its dynamic step write it;
// the app asks for a rebuild where other subsystems changed the look.
#include <optional>

#include "client/hud/crosshair.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct CrosshairView {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/crosshair_view_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
