#pragma once

// One player's counters over one match, as the server's statistics recorder fills them, and the
// skill rating computed from them.
#include <map>

#include "game/scalars.hpp"

namespace varlen::game {

struct PlayerMatchStats {
  // Per weapon (WeaponType index): kills, damage, shots, hits, headshots.
  std::map<u8, u32> weapon_kills;
  std::map<u8, f32> weapon_damage;
  std::map<u8, u32> weapon_shots;
  std::map<u8, u32> weapon_hits;
  std::map<u8, u32> weapon_headshots;
  u32 rounds_played = 0;
  u32 rounds_won = 0;
  u32 kills = 0;
  u32 deaths = 0;
  u32 assists = 0;
  u32 headshots = 0;
  f32 damage_dealt = 0.0f;
  u32 first_deaths = 0;
  u32 trade_kills = 0;
  u32 trade_deaths = 0;
  u32 bait_kills = 0;
  f32 weighted_kills = 0.0f;
  u32 clutch_attempts = 0;
  u32 clutch_wins = 0;
  // Clutches by situation, one against one to one against five.
  u32 clutch_att[5] = {};
  u32 clutch_won[5] = {};
  u32 plants = 0;
  u32 defuses = 0;
  f32 utility_damage = 0.0f;
  u32 flash_assists = 0;
  u32 kast_rounds = 0;
  u32 opening_kills = 0;
  u32 multi_2k = 0;
  u32 multi_3k = 0;
  u32 multi_4k = 0;
  u32 multi_5k = 0;

  friend bool operator==(const PlayerMatchStats&, const PlayerMatchStats&) = default;
};

// The rating of a player's match: weighted per-round figures and a constant, with casual and
// competitive weights. 0 for a match without rounds.
f32 skill_rating(const PlayerMatchStats& stats, bool casual);

}  // namespace varlen::game
