#pragma once

// The crosshair editor page over the menu's record: its keys, one step of the selected entry on
// the slot being edited, and the share-code and loadout actions. The edits go to the settings'
// loadout and ask the live crosshair for a rebuild; only leaving the editor saves.
#include <vector>

#include "client/menu/clipboard.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/state/game_state.hpp"
#include "client/state/run/menu_state.hpp"
#include "game/scalars.hpp"
#include "torvu-impl/window/event.hpp"

namespace varlen::client {

struct GameSettings;

// What the editor changes beside its page: the settings, the screen (Escape and Back go to the
// settings page), the live crosshair's rebuild flag, and the clipboard it copies codes through.
struct CrosshairEditorParts {
  GameSettings& settings;
  GameState& game_state;
  bool& crosshair_pending_rebuild;
  const ClipboardOpener& open_clipboard;
};

void process_crosshair_editor_input(MenuState& menu, const CrosshairEditorParts& parts, torvu::KeyCode key);
void adjust_crosshair_editor(MenuState& menu, const CrosshairEditorParts& parts, game::i32 step);
void activate_crosshair_editor_option(MenuState& menu, const CrosshairEditorParts& parts);
std::vector<MenuLine> crosshair_editor_lines(const MenuState& menu, const GameSettings& settings);

}  // namespace varlen::client
