#pragma once

// The main menu's entries.
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::client {

enum class MainMenuOption : game::u8 { Play, Resume, Disconnect, CareerStats, Settings, Update, Quit };

constexpr std::string_view main_menu_option_name(MainMenuOption option) {
  constexpr std::string_view names[] = {"Play",     "Resume", "Disconnect", "CareerStats",
                                        "Settings", "Update", "Quit"};
  return names[static_cast<game::usize>(option)];
}

}  // namespace varlen::client
