#pragma once

// The crosshair editor page over the menu's record: its keys, one step of the selected entry on
// the slot being edited, and the share-code and loadout actions. The edits go to the settings'
// loadout, and the caller has the live crosshair rebuilt; only leaving the editor saves.
#include <vector>

#include "client/menu/clipboard.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/state/game_state.hpp"
#include "client/state/run/menu_state.hpp"
#include "game/scalars.hpp"
#include "torvu-impl/window/event.hpp"

namespace varlen::client {

struct GameSettings;

// The edits go to the settings; Escape and Back go to the settings page; codes are copied through
// the clipboard. Each returns whether the live crosshair is to be rebuilt for the look it changed
// (a selection moved or a code copied changes none).
[[nodiscard]] bool process_crosshair_editor_input(MenuState& menu, GameSettings& settings, GameState& game_state,
                                                  const ClipboardOpener& open_clipboard, torvu::KeyCode key);
[[nodiscard]] bool adjust_crosshair_editor(MenuState& menu, GameSettings& settings, game::i32 step);
[[nodiscard]] bool activate_crosshair_editor_option(MenuState& menu, GameSettings& settings, GameState& game_state,
                                                    const ClipboardOpener& open_clipboard);
std::vector<MenuLine> crosshair_editor_lines(const MenuState& menu, const GameSettings& settings);

}  // namespace varlen::client
