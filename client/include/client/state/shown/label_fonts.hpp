#pragma once

// The font of the labels drawn in the world, the players' nameplates and the map's site and spawn
// labels: read by whichever of the two needs it first, then shared.
#include <expected>
#include <optional>
#include <string>

#include "client/hud/nameplate.hpp"
#include "client/state/field_list.hpp"

namespace varlen::client {

struct LabelFonts {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/label_fonts_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
