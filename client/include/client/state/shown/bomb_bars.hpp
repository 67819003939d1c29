#pragma once

// The progress the local player's plant and defuse bars show: the HUD runs it while the server's
// record has the local player planting or defusing, and raises it to the server's progress.
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct BombBars {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/bomb_bars_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
