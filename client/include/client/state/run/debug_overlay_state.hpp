#pragma once

// Which debug overlay the player has toggled on (the keys the settings bind), and whether the
// HUD's overlay widgets still have to be shown or hidden for it. The key handler toggles it; the
// frame's overlay stage shows it and writes its text.
#include "client/hud/hud.hpp"

namespace varlen::client {

struct DebugOverlayState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/field_list.hpp"
#include "client/state/run/debug_overlay_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
