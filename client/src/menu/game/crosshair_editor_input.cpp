// The crosshair editor on the game: its keys, one step of the selected entry on the slot being
// edited, and the share-code and loadout actions. The live crosshair follows every change through
// `crosshair_pending_rebuild`; only leaving the editor saves.
#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "client/hud/crosshair.hpp"
#include "client/hud/share_code.hpp"
#include "client/menu/crosshair_editor.hpp"
#include "client/menu/clipboard.hpp"

namespace varlen::client {

namespace crosshair_editor_input_cpp {

using O = CrosshairEditorOption;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const usize first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

void leave(Game& game) {
  game.settings.save();
  game.crosshair_pending_rebuild = true;
  game.game_state = GameState::SettingsMenu;
}

void copy_code(Game& game) {
  const std::string code = crosshair::encode_share_code(game.settings.crosshair.effective(game.crosshair_editor_slot));
  const std::expected<void, std::string> written = write_clipboard(game.run_services.open_clipboard, code);
  game.crosshair_editor_message =
      written ? fmt::format("Copied: {}", code) : fmt::format("Clipboard error: {}", written.error());
}

void paste_code(Game& game) {
  const std::expected<std::string, std::string> text = read_clipboard(game.run_services.open_clipboard);
  if (!text) {
    game.crosshair_editor_message = fmt::format("Clipboard error: {}", text.error());
    return;
  }
  const std::optional<CrosshairConfig> decoded = crosshair::decode_share_code(trimmed(*text));
  if (!decoded) {
    game.crosshair_editor_message = "Invalid share code in clipboard";
    return;
  }
  game.settings.crosshair.edit(game.crosshair_editor_slot) = *decoded;
  game.crosshair_pending_rebuild = true;
  game.crosshair_editor_message = "Pasted crosshair code";
}

void copy_to_all(Game& game) {
  CrosshairLoadout& loadout = game.settings.crosshair;
  const CrosshairSlot slot = game.crosshair_editor_slot;
  loadout.default_ = CrosshairConfig(loadout.effective(slot));
  loadout.rifle.reset();
  loadout.pistol.reset();
  loadout.sniper.reset();
  loadout.knife.reset();
  game.crosshair_editor_slot = CrosshairSlot::Default;
  game.crosshair_pending_rebuild = true;
  game.crosshair_editor_message = fmt::format("Applied {} config to all weapons", crosshair_slot_name(slot));
}

void reset_slot(Game& game) {
  const CrosshairSlot slot = game.crosshair_editor_slot;
  if (slot == CrosshairSlot::Default) {
    game.settings.crosshair.default_ = crosshair::preset_classic_green();
    game.crosshair_editor_message = "Reset to defaults";
  } else {
    game.settings.crosshair.override_mut(slot)->reset();
    game.crosshair_editor_message = fmt::format("{} override cleared (using default)", crosshair_slot_name(slot));
  }
  game.crosshair_pending_rebuild = true;
}

}  // namespace crosshair_editor_input_cpp

void Game::process_crosshair_editor_input(torvu::KeyCode key) {
  using namespace crosshair_editor_input_cpp;
  using torvu::KeyCode;
  const i32 n = static_cast<i32>(kCrosshairEditorOptionCount);
  const i32 at = static_cast<i32>(crosshair_editor_selection);
  switch (key) {
    case KeyCode::ArrowDown:
    case KeyCode::ArrowUp:
      crosshair_editor_selection = static_cast<O>((at + (key == KeyCode::ArrowDown ? 1 : n - 1)) % n);
      crosshair_editor_message.clear();
      break;
    case KeyCode::ArrowLeft: adjust_crosshair_editor(-1); break;
    case KeyCode::ArrowRight: adjust_crosshair_editor(1); break;
    case KeyCode::Enter:
    case KeyCode::Space:
      switch (crosshair_editor_selection) {
        case O::Slot:
        case O::LayerPlus:
        case O::LayerX:
        case O::LayerDot:
        case O::LayerRing:
        case O::HideTopArm:
        case O::Outline:
        case O::SpreadRing: adjust_crosshair_editor(1); break;
        case O::CopyCode:
        case O::PasteCode:
        case O::CopyToAll:
        case O::Reset:
        case O::Back: activate_crosshair_editor_option(); break;
        default: break;
      }
      break;
    case KeyCode::Escape: leave(*this); break;
    default: break;
  }
}

void Game::adjust_crosshair_editor(i32 step) {
  if (crosshair_editor_selection == CrosshairEditorOption::Slot) {
    crosshair_editor_slot = static_cast<CrosshairSlot>((static_cast<i32>(crosshair_editor_slot) + step % 5 + 5) % 5);
    crosshair_editor_message.clear();
  } else {
    // The slot's override is made from the default on any step, even one that changes nothing.
    CrosshairConfig& target = settings.crosshair.edit(crosshair_editor_slot);
    if (const std::optional<std::string_view> preset = step_crosshair_option(target, crosshair_editor_selection, step))
      crosshair_editor_message = fmt::format("Preset: {}", *preset);
  }
  crosshair_pending_rebuild = true;
}

void Game::activate_crosshair_editor_option() {
  using namespace crosshair_editor_input_cpp;
  switch (crosshair_editor_selection) {
    case O::CopyCode: copy_code(*this); break;
    case O::PasteCode: paste_code(*this); break;
    case O::CopyToAll: copy_to_all(*this); break;
    case O::Reset: reset_slot(*this); break;
    case O::Back: leave(*this); break;
    default: break;
  }
}

std::vector<MenuLine> Game::crosshair_editor_lines() const {
  return crosshair_editor_page_lines(
      {&settings.crosshair, crosshair_editor_slot, crosshair_editor_selection, crosshair_editor_message});
}

}  // namespace varlen::client
