// The crosshair editor on the game: its keys, one step of the selected entry on the slot being
// edited, and the share-code and loadout actions. The live crosshair follows every change through
// the rebuild flag; only leaving the editor saves.
#include "client/menu/game/crosshair_editor_input.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "client/config/crosshair_presets.hpp"
#include "client/config/crosshair_share_code.hpp"
#include "client/config/settings.hpp"
#include "client/menu/clipboard.hpp"
#include "client/menu/crosshair_editor.hpp"

namespace varlen::client {

namespace crosshair_editor_input_cpp {

using O = CrosshairEditorOption;

// Returns a view into the argument, so that text must outlive it. For two spaces, AB and a
// newline, the first kept index is 2 and the last 3, giving length 2. Text of nothing but
// whitespace gives an empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const game::usize first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Returns true, the same answer a changed crosshair gives.
bool leave(GameSettings& settings, GameState& game_state) {
  settings.save();
  game_state = GameState::SettingsMenu;
  return true;
}

// Encodes the config in force, so a slot without an override copies the default's code. Success or
// failure is told through the message alone.
void copy_code(MenuState& menu, const GameSettings& settings, const ClipboardOpener& open_clipboard) {
  const std::string code =
      crosshair::encode_share_code(settings.crosshair.effective(menu.crosshair_editor_slot));
  const std::expected<void, std::string> written = write_clipboard(open_clipboard, code);
  menu.crosshair_editor_message =
      written ? fmt::format("Copied: {}", code) : fmt::format("Clipboard error: {}", written.error());
}

bool paste_code(MenuState& menu, GameSettings& settings, const ClipboardOpener& open_clipboard) {
  const std::expected<std::string, std::string> text = read_clipboard(open_clipboard);
  if (!text) {
    menu.crosshair_editor_message = fmt::format("Clipboard error: {}", text.error());
    return false;
  }
  // Whitespace around the code, such as a newline picked up while copying, is cut before decoding.
  // edit is called only after a successful decode, so a bad code neither changes the slot nor
  // gives it an override.
  const std::optional<CrosshairConfig> decoded = crosshair::decode_share_code(trimmed(*text));
  if (!decoded) {
    menu.crosshair_editor_message = "Invalid share code in clipboard";
    return false;
  }
  settings.crosshair.edit(menu.crosshair_editor_slot) = *decoded;
  menu.crosshair_editor_message = "Pasted crosshair code";
  return true;
}

bool copy_to_all(MenuState& menu, GameSettings& settings) {
  CrosshairLoadout& loadout = settings.crosshair;
  const CrosshairSlot slot = menu.crosshair_editor_slot;
  // The config is copied into default_ before the overrides are cleared, because the edited slot's
  // own override may be its source. With the overrides gone the weapon slots use default_, so the
  // editor moves to the Default slot, while the message still names the slot the config came from.
  loadout.default_ = CrosshairConfig(loadout.effective(slot));
  loadout.rifle.reset();
  loadout.pistol.reset();
  loadout.sniper.reset();
  loadout.knife.reset();
  menu.crosshair_editor_slot = CrosshairSlot::Default;
  menu.crosshair_editor_message = fmt::format("Applied {} config to all weapons", crosshair_slot_name(slot));
  return true;
}

// The Default slot has nothing to fall back on, so it gets the classic green preset. Another slot
// just loses its override and follows the default again.
bool reset_slot(MenuState& menu, GameSettings& settings) {
  const CrosshairSlot slot = menu.crosshair_editor_slot;
  if (slot == CrosshairSlot::Default) {
    settings.crosshair.default_ = crosshair::preset_classic_green();
    menu.crosshair_editor_message = "Reset to defaults";
  } else {
    settings.crosshair.override_mut(slot)->reset();
    menu.crosshair_editor_message = fmt::format("{} override cleared (using default)", crosshair_slot_name(slot));
  }
  return true;
}

}  // namespace crosshair_editor_input_cpp

// The result is true after an adjustment, a successful paste, a copy to all, a reset or leaving
// the editor. Moving the selection, copying a code, a failed paste and unhandled keys give false.
bool process_crosshair_editor_input(MenuState& menu, GameSettings& settings, GameState& game_state,
                                    const ClipboardOpener& open_clipboard, torvu::KeyCode key) {
  using namespace crosshair_editor_input_cpp;
  using torvu::KeyCode;
  const game::i32 n = static_cast<game::i32>(kCrosshairEditorOptionCount);
  const game::i32 at = static_cast<game::i32>(menu.crosshair_editor_selection);
  switch (key) {
    case KeyCode::ArrowDown:
    case KeyCode::ArrowUp:
      // Up adds n - 1 in place of subtracting 1, which keeps the sum from going negative: from 0
      // it gives n - 1, the last option. This needs the options to be numbered from 0 without
      // gaps.
      menu.crosshair_editor_selection = static_cast<O>((at + (key == KeyCode::ArrowDown ? 1 : n - 1)) % n);
      menu.crosshair_editor_message.clear();
      return false;
    case KeyCode::ArrowLeft: return adjust_crosshair_editor(menu, settings, -1);
    case KeyCode::ArrowRight: return adjust_crosshair_editor(menu, settings, 1);
    case KeyCode::Enter:
    case KeyCode::Space:
      // Enter and Space step the slot and on/off rows forward and run the action rows. Numeric,
      // colour, dynamic mode and preset rows fall to the default case and answer only to Left and
      // Right.
      switch (menu.crosshair_editor_selection) {
        case O::Slot:
        case O::LayerPlus:
        case O::LayerX:
        case O::LayerDot:
        case O::LayerRing:
        case O::HideTopArm:
        case O::Outline:
        case O::SpreadRing: return adjust_crosshair_editor(menu, settings, 1);
        case O::CopyCode:
        case O::PasteCode:
        case O::CopyToAll:
        case O::Reset:
        case O::Back: return activate_crosshair_editor_option(menu, settings, game_state, open_clipboard);
        default: return false;
      }
    case KeyCode::Escape: return leave(settings, game_state);
    default: return false;
  }
}

bool adjust_crosshair_editor(MenuState& menu, GameSettings& settings, game::i32 step) {
  if (menu.crosshair_editor_selection == CrosshairEditorOption::Slot) {
    // Adding 5 keeps the sum from going negative: slot 0 with a step of -1 becomes 0 - 1 + 5 = 4,
    // the last of the five slots.
    menu.crosshair_editor_slot =
        static_cast<CrosshairSlot>((static_cast<game::i32>(menu.crosshair_editor_slot) + step % 5 + 5) % 5);
    menu.crosshair_editor_message.clear();
  } else {
    // The slot's override is made from the default on any step, even one that changes nothing.
    CrosshairConfig& target = settings.crosshair.edit(menu.crosshair_editor_slot);
    if (const std::optional<std::string_view> preset = step_crosshair_option(target, menu.crosshair_editor_selection, step))
      menu.crosshair_editor_message = fmt::format("Preset: {}", *preset);
  }
  return true;
}

bool activate_crosshair_editor_option(MenuState& menu, GameSettings& settings, GameState& game_state,
                                      const ClipboardOpener& open_clipboard) {
  using namespace crosshair_editor_input_cpp;
  switch (menu.crosshair_editor_selection) {
    case O::CopyCode:
      copy_code(menu, settings, open_clipboard);
      return false;
    case O::PasteCode: return paste_code(menu, settings, open_clipboard);
    case O::CopyToAll: return copy_to_all(menu, settings);
    case O::Reset: return reset_slot(menu, settings);
    case O::Back: return leave(settings, game_state);
    default: return false;
  }
}

std::vector<MenuLine> crosshair_editor_lines(const MenuState& menu, const GameSettings& settings) {
  return crosshair_editor_page_lines(
      {&settings.crosshair, menu.crosshair_editor_slot, menu.crosshair_editor_selection, menu.crosshair_editor_message});
}

}  // namespace varlen::client
