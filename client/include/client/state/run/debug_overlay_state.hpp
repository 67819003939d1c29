#pragma once

// Which debug overlay the player has toggled on (the keys the settings bind), and whether the
// HUD's overlay widgets still have to be shown or hidden for it. The key handler toggles it; the
// frame's overlay stage shows it and writes its text.
#include "client/hud/hud.hpp"

namespace varlen::client {

struct DebugOverlayState {
  DebugOverlay active_overlay = DebugOverlay::None;
  // Set when `active_overlay` changed, cleared once the widgets follow it.
  bool overlay_dirty = false;
};

}  // namespace varlen::client
