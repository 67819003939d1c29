/*
 * Names a game mode; anything but Casual reads as "Comp".
 */
#include "game/game_mode.hpp"

namespace varlen::game {

std::string_view game_mode_name(GameMode mode) { return mode == GameMode::Casual ? "Casual" : "Comp"; }

}  // namespace varlen::game
