#pragma once

// The HUD's debug overlay selector, the combat log's entries and the competitive roster check.
#include <string>
#include <variant>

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

// Both teams hold `team_size` players.
struct RosterFull {
  friend bool operator==(const RosterFull&, const RosterFull&) = default;
};
// Both teams hold the same `players`, fewer than `team_size` but some.
struct RosterShortStart {
  game::u32 players = 0;
  friend bool operator==(const RosterShortStart&, const RosterShortStart&) = default;
};
// Any other roster, with "need {}v{} — teams are {}v{} ({}/{} players)".
struct RosterWaiting {
  std::string message;
  friend bool operator==(const RosterWaiting&, const RosterWaiting&) = default;
};
using RosterStatus = std::variant<RosterFull, RosterShortStart, RosterWaiting>;

}  // namespace varlen::client
