#pragma once

// The HUD's debug overlay selector and the combat log's entries.
#include <string>

#include "game/scalars.hpp"

namespace varlen::client {

enum class DebugOverlay : game::u8 { None, Net, Combat, Perf, Player, Server, Input };

enum class CombatEventType : game::u8 { Hit, Received, Kill, Death };

struct CombatEvent {
  game::f32 game_time = 0.0f;
  CombatEventType event_type = CombatEventType::Hit;
  std::string other_player;
  std::string weapon;
  game::f32 damage = 0.0f;
  std::string hit_zone;
};

}  // namespace varlen::client
