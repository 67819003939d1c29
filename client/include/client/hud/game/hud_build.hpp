#pragma once

// The in-game HUD: what the build, the teardown and the per-step refresh share. Every text line
// is an outlined line of client/hud/hud_text.hpp. The entry points that take the whole `Game`
// are its thin callers in client/app.
#include <optional>

#include "client/hud/hud_text.hpp"
#include "client/state/shown/hud_widget_set.hpp"
#include "game/weapon/inventory.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Font;
class UserInterface;
}  // namespace torvu

namespace varlen::client {

struct CrosshairConfig;

// Asks `ui` to remove the widgets `hud` made and this frame's damage arcs; forgets nothing.
void remove_hud_widgets(const HudWidgetSet& hud, torvu::UserInterface& ui);

// The weapon of the selected slot; none when an inventory update emptied that slot.
const game::Weapon* selected_weapon(const game::WeaponInventory& weapons);

// The face behind the UI's built-in fonts, read from the data set the first time a HUD or a menu
// is built (logged, and a warning while it cannot be read); none while it cannot.
std::optional<torvu::Resource<torvu::Font>> ensure_fallback_font();

// The HUD's monospaced font, read the first time a HUD or the career page is built and kept in
// `hud` across rebuilds (logged, and a warning while it cannot be read), with `fallback` behind it.
const std::optional<torvu::Resource<torvu::Font>>& ensure_hud_font(
    HudWidgetSet& hud, const std::optional<torvu::Resource<torvu::Font>>& fallback);

}  // namespace varlen::client
