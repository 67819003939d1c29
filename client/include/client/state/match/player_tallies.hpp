#pragma once

// The local player's figures: the server's running counts of this match (kills, assists, flash
// figures, score, deaths, damage) with the snapshot tick they came with, the ranks and career
// card, the career kept on disk, this session's shot counts, the figures at round start and the
// combat log, and the other players' career cards.
#include <string>
#include <unordered_map>

#include "client/config/local_stats.hpp"
#include "client/hud/hud.hpp"
#include "game/player_id.hpp"
#include "game/protocol/career.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

// A player's figures when the current round began.
struct RoundStatSnapshot {
  game::u32 kills = 0;
  game::u32 assists = 0;
  game::u32 deaths = 0;
  game::f32 score = 0.0f;
  std::string debug() const;
};

struct PlayerTallies {
  game::u32 my_kills = 0;
  game::u32 my_assists = 0;
  game::u32 my_flash_assists = 0;
  game::u32 my_team_flashes = 0;
  game::u32 my_enemies_flashed = 0;
  game::f32 my_score = 0.0f;
  game::u32 my_deaths = 0;
  bool my_kd_authority_initialized = false;
  game::u64 my_last_snapshot_tick = 0;
  game::f32 my_damage = 0.0f;
  game::protocol::PlayerRanks my_ranks;
  game::protocol::CareerCard my_career;
  LocalStats local_stats;
  bool server_ranked = false;
  bool stats_written_this_match = false;
  bool stats_panel_dirty = false;
  std::unordered_map<game::PlayerId, game::protocol::CareerCard> peer_careers;
  game::u32 session_shots_fired = 0;
  game::u32 session_shots_hit = 0;
  game::u32 session_headshots = 0;
  std::unordered_map<game::PlayerId, RoundStatSnapshot> round_start_stats;
  game::VecDeque<CombatEvent> combat_log;
};

}  // namespace varlen::client
