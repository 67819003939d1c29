/*
 * Specialises EnumNames for four enumerations so that write_enum prints a name instead of its
 * fallback of type and number, which for Playing would be GameState(7). Include this before any
 * code that prints one of them, since a specialisation must be declared before its first use.
 */
#pragma once

// The names the diagnostic text prints for the state's enumerations.
#include <optional>
#include <string_view>

#include "client/menu/main_menu.hpp"
#include "client/state/debug_text.hpp"
#include "client/state/game_state.hpp"
#include "game/team.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

namespace debug_text {
template <>
struct EnumNames<GameState> {
  // game_state_name returns a plain string_view, so the optional is always filled and write_enum
  // never takes the numbered form for this type.
  static std::optional<std::string_view> name(GameState s) { return game_state_name(s); }
};
template <>
struct EnumNames<game::Team> {
  static std::optional<std::string_view> name(game::Team t) { return game::team_name(t); }
};
template <>
struct EnumNames<game::WeaponType> {
  static std::optional<std::string_view> name(game::WeaponType t) { return game::weapon_type_name(t); }
};
template <>
struct EnumNames<MainMenuOption> {
  static std::optional<std::string_view> name(MainMenuOption o) { return main_menu_option_name(o); }
};
}  // namespace debug_text

}  // namespace varlen::client
