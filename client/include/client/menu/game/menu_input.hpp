#pragma once

// The main page's keys and the hit test of the page text, over the menu's record. What a key asks
// of the rest of the game comes back as an effect for the caller to carry out.
#include <optional>
#include <utility>

#include "client/menu/menu_page.hpp"
#include "client/state/run/menu_state.hpp"
#include "game/scalars.hpp"
#include "torvu-impl/window/event.hpp"

namespace torvu {
class UserInterface;
}  // namespace torvu

namespace varlen::game::protocol {
struct PlayerRanks;
}  // namespace varlen::game::protocol

namespace varlen::client {

struct GameSettings;

enum class MainMenuEffect : game::u8 {
  None,
  // The career page opened or closed: the home panels are built again.
  CareerShown,
  OpenServerBrowser,
  ResumeMatch,
  Disconnect,
  OpenSettings,
  ConfirmUpdate,
  Quit,
};

// One pressed key on the main page (or on the career page over it). The arrows move the selection
// among the entries shown; Disconnect and Quit act on their second press only.
MainMenuEffect process_main_menu_navigation(MenuState& menu, torvu::KeyCode key, bool connected,
                                            bool update_offered);

// The action of the page text line under `cursor`, or none when no line is hit.
std::optional<MenuAction> menu_action_under_cursor(const MenuState& menu, const torvu::UserInterface& ui,
                                                   std::pair<game::f32, game::f32> cursor);

// What a click left for the caller: the home panels to build again, or the page whose entry it
// selected, to be pressed as Enter.
enum class MenuClick : game::u8 { None, CareerShown, Main, Settings, Browser, Crosshair };

// A click at `cursor`: the career page closed, the home rank toggle flipped between the modes of
// `ranks` (and saved), or the entry under the pointer selected (a new main entry asks its
// confirmation again); nothing while a key binding, a text field or a display change waits.
MenuClick click_menu_at_cursor(MenuState& menu, GameSettings& settings,
                               const game::protocol::PlayerRanks& ranks, const torvu::UserInterface& ui,
                               std::pair<game::f32, game::f32> cursor);

// The pointer at `cursor` over the page text picks the entry under it (a new main entry asks its
// confirmation again); nothing while a key binding, a text field or a display change waits.
void hover_menu_entry(MenuState& menu, const torvu::UserInterface& ui,
                      std::pair<game::f32, game::f32> cursor);

}  // namespace varlen::client
