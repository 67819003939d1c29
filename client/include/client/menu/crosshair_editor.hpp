#pragma once

// The crosshair editor below `Game`: the palette names and cycle, one step of an entry on a
// crosshair, and the editor's page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/config/crosshair_config.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/menu/settings_menu.hpp"

namespace varlen::client {

using game::i32;

inline constexpr usize kCrosshairEditorOptionCount = 29;

// The palette name of the colour (alpha ignored), else "#RRGGBB".
std::string crosshair_color_name(const Rgba& color);
// The palette entry `step` places from the colour's (a colour outside counts as the first).
Rgba cycle_crosshair_color(const Rgba& color, i32 step);

// One step of an entry on `config`: toggles, palette colours, the dynamic mode, clamped numbers
// (a value that is not finite takes the range's minimum) and the preset cycle, whose shown name
// comes back. The slot and the actions change nothing here.
std::optional<std::string_view> step_crosshair_option(CrosshairConfig& config, CrosshairEditorOption option,
                                                      i32 step);

struct CrosshairEditorPage {
  const CrosshairLoadout* loadout = nullptr;
  CrosshairSlot slot = CrosshairSlot::Default;
  CrosshairEditorOption selection = CrosshairEditorOption::Slot;
  std::string_view message;
};
std::vector<MenuLine> crosshair_editor_page_lines(const CrosshairEditorPage& page);

}  // namespace varlen::client
