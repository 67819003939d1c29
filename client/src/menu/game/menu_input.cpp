/*
 * Turns key presses, cursor movement and clicks into changes of MenuState, and returns an effect
 * or click value that tells the caller what is left to do. Hover and click share one lookup,
 * menu_action_under_cursor, which finds the action stored for the page line at a position. Both
 * then copy that action's option into the selection field of its page, so mouse and keyboard drive
 * the same state. Disconnect and Quit take two activations on the keyboard path, with the armed
 * option held in main_menu_confirm between them.
 */
#include "client/menu/game/menu_input.hpp"

#include <algorithm>

#include "client/config/settings.hpp"
#include "client/menu/career_text.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/menu/menu_widgets.hpp"

namespace varlen::client {

MainMenuEffect process_main_menu_navigation(MenuState& menu, torvu::KeyCode key, bool connected,
                                            bool update_offered) {
  using torvu::KeyCode;
  // The open career page takes every key before the main menu sees it. Backspace, Enter and Escape
  // close it and the rest do nothing, so no hidden row can be moved or activated behind the page.
  if (menu.stats_page_open) {
    if (key == KeyCode::Backspace || key == KeyCode::Enter || key == KeyCode::Escape) {
      menu.stats_page_open = false;
      return MainMenuEffect::CareerShown;
    }
    return MainMenuEffect::None;
  }
  if (key == KeyCode::ArrowDown || key == KeyCode::ArrowUp) {
    // Steps through only the options shown for this connection and update state. Moving also
    // disarms a pending confirmation, so an armed Quit has to be armed again after the selection
    // leaves it and comes back.
    menu.main_menu_selection = stepped_main_option(shown_main_options(connected, update_offered),
                                                   menu.main_menu_selection, key == KeyCode::ArrowDown);
    menu.main_menu_confirm.reset();
    return MainMenuEffect::None;
  }
  if (key == KeyCode::Escape) {
    // Escape undoes one layer at a time: the first press drops an armed confirmation, and only the
    // next one resumes the match.
    if (menu.main_menu_confirm) {
      menu.main_menu_confirm.reset();
      return MainMenuEffect::None;
    }
    return connected ? MainMenuEffect::ResumeMatch : MainMenuEffect::None;
  }
  if (key != KeyCode::Enter && key != KeyCode::Space) return MainMenuEffect::None;
  const MainMenuOption option = menu.main_menu_selection;
  // The first press on Quit finds main_menu_confirm empty, stores Quit and returns None. The
  // second finds the two equal, skips this block and reaches the switch.
  if ((option == MainMenuOption::Disconnect || option == MainMenuOption::Quit) && menu.main_menu_confirm != option) {
    menu.main_menu_confirm = option;
    return MainMenuEffect::None;
  }
  menu.main_menu_confirm.reset();
  switch (option) {
    case MainMenuOption::Play:
      menu.server_browser_selection = server_browser_option::DirectConnect{};
      menu.text_input_active = false;
      menu.text_input_buffer.clear();
      // The first browser update probes at once.
      menu.last_probe_time = -10.0f;
      return MainMenuEffect::OpenServerBrowser;
    case MainMenuOption::Resume: return MainMenuEffect::ResumeMatch;
    case MainMenuOption::Disconnect:
      // Selection leaves the Disconnect row along with the match it belongs to, so another Enter
      // starts from Play.
      menu.main_menu_selection = MainMenuOption::Play;
      return MainMenuEffect::Disconnect;
    case MainMenuOption::CareerStats:
      menu.stats_page_open = true;
      return MainMenuEffect::CareerShown;
    case MainMenuOption::Settings: return MainMenuEffect::OpenSettings;
    case MainMenuOption::Update: return MainMenuEffect::ConfirmUpdate;
    case MainMenuOption::Quit: return MainMenuEffect::Quit;
  }
  return MainMenuEffect::None;
}

std::optional<MenuAction> menu_action_under_cursor(const MenuState& menu, const torvu::UserInterface& ui,
                                                   std::pair<game::f32, game::f32> cursor) {
  // Without a single action on the page no position can give a result, so the layout query is
  // skipped.
  if (std::ranges::none_of(menu.menu_line_actions, [](const auto& action) { return action.has_value(); }))
    return std::nullopt;
  const std::optional<MenuTextLineHit> hit = menu_text_line_at(ui, menu.menu_text, {cursor.first, cursor.second});
  if (!hit) return std::nullopt;
  // A wrapped page line lays out as several lines; the breaks before it name the page line.
  const game::usize line = page_line_of_char(menu.menu_display_text, hit->first_char);
  return line < menu.menu_line_actions.size() ? menu.menu_line_actions[line] : std::nullopt;
}

void hover_menu_entry(MenuState& menu, const torvu::UserInterface& ui,
                      std::pair<game::f32, game::f32> cursor) {
  // While a key, typed text or a display change is awaited, the selection must stay on the row
  // being edited: apply_keybind, for one, binds whichever option is selected when the key arrives.
  if (menu.waiting_for_keybind || menu.text_input_active || menu.pending_display_change) return;
  const std::optional<MenuAction> action = menu_action_under_cursor(menu, ui, cursor);
  if (!action) return;
  if (const auto* main = std::get_if<MenuAction::Main>(&action->value)) {
    // Acts only when the row changes. Resting the cursor on an armed Quit row would otherwise
    // clear its confirmation before the second activation.
    if (main->option != menu.main_menu_selection) {
      menu.main_menu_selection = main->option;
      menu.main_menu_confirm.reset();
    }
  } else if (const auto* settings = std::get_if<MenuAction::Settings>(&action->value)) {
    menu.settings_selection = settings->option;
  } else if (const auto* browser = std::get_if<MenuAction::Browser>(&action->value)) {
    menu.server_browser_selection = browser->option;
  } else {
    // std::get throws when the variant holds another alternative, so a new kind of action needs
    // its own branch above this one.
    menu.crosshair_editor_selection = std::get<MenuAction::Crosshair>(action->value).option;
  }
}

MenuClick click_menu_at_cursor(MenuState& menu, GameSettings& settings,
                               const game::protocol::PlayerRanks& ranks, const torvu::UserInterface& ui,
                               std::pair<game::f32, game::f32> cursor) {
  // With the career page open a click at any position closes it, before any widget or line is
  // tested.
  if (menu.stats_page_open) {
    menu.stats_page_open = false;
    return MenuClick::CareerShown;
  }
  if (menu.waiting_for_keybind || menu.text_input_active || menu.pending_display_change)
    return MenuClick::None;
  // The rank toggle is a widget of its own and has no entry in menu_line_actions, so its box is
  // tested by hand, edges included, and only while it is visible.
  if (const std::optional<MenuWidgetBox> toggle = menu_widget_box(ui, menu.menu_rank_toggle);
      toggle && toggle->visible) {
    const auto [x, y] = cursor;
    const glm::vec2 end = toggle->position + toggle->size;
    if (x >= toggle->position.x && x <= end.x && y >= toggle->position.y && y <= end.y) {
      settings.home_rank_mode = toggled_rank_mode(ranks, settings.home_rank_mode);
      settings.save();
      return MenuClick::CareerShown;
    }
  }
  const std::optional<MenuAction> action = menu_action_under_cursor(menu, ui, cursor);
  if (!action) return MenuClick::None;
  if (const auto* main = std::get_if<MenuAction::Main>(&action->value)) {
    // A click on the row already selected keeps its confirmation, which lets a second click on an
    // armed option go through.
    if (main->option != menu.main_menu_selection) menu.main_menu_confirm.reset();
    menu.main_menu_selection = main->option;
    return MenuClick::Main;
  }
  if (const auto* s = std::get_if<MenuAction::Settings>(&action->value)) {
    menu.settings_selection = s->option;
    return MenuClick::Settings;
  }
  if (const auto* b = std::get_if<MenuAction::Browser>(&action->value)) {
    menu.server_browser_selection = b->option;
    return MenuClick::Browser;
  }
  menu.crosshair_editor_selection = std::get<MenuAction::Crosshair>(action->value).option;
  return MenuClick::Crosshair;
}

}  // namespace varlen::client
