#pragma once

#include <string_view>

#include "game/scalars.hpp"

namespace varlen::game {

// The wire value is the position.
enum class GameMode : u32 { Casual = 0, Comp = 1 };
constexpr u32 variant_count(GameMode) { return 2; }

// "Casual", "Comp"
std::string_view game_mode_name(GameMode mode);

}  // namespace varlen::game
