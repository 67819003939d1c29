#pragma once

// The crosshair after the weapon in hand, the crosshair editor and the live spread: rebuilt when
// asked, otherwise redrawn in place, its texture growing only when the picture outgrows it.
#include <optional>

#include "client/config/crosshair_config.hpp"
#include "client/state/match/round_phase.hpp"
#include "client/state/shown/crosshair_view.hpp"
#include "client/state/shown/hud_widget_set.hpp"
#include "game/weapon/inventory.hpp"
#include "torvu-impl/engine/ui_host.hpp"

namespace varlen::client {

// The look of the weapon in hand, or of `editor_slot` while the crosshair editor edits one. An
// emptied selected slot (a server's inventory can leave one) shows the default rather than
// stopping the client.
const CrosshairConfig& crosshair_look(const CrosshairLoadout& loadout, const game::WeaponInventory& weapons,
                                      std::optional<CrosshairSlot> editor_slot);

// One step of the crosshair in the first user interface of `uis`: without a HUD only the
// editor's preview (shown while `editing`, gone after); with one, a rebuild asked for, else a
// redraw asked for. The HUD's crosshair is hidden while `zoomed` or in the death and free cameras.
void refresh_crosshair(CrosshairView& view, HudWidgetSet& hud, const CrosshairConfig& look, bool zoomed,
                       SpectatorMode mode, bool editing, torvu::UiContainer& uis);

}  // namespace varlen::client
