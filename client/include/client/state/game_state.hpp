#pragma once

#include <string_view>

#include "game/scalars.hpp"

namespace varlen::client {

// The screen the client is in.
enum class GameState : game::u8 {
  MainMenu,
  SettingsMenu,
  CrosshairEditor,
  ServerBrowser,
  Handshaking,
  LoadingMap,
  JoiningGame,
  Playing,
};
std::string_view game_state_name(GameState state);

}  // namespace varlen::client
