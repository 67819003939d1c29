#pragma once

// The local player's figures: the server's running counts of this match (kills, assists, flash
// figures, score, deaths, damage) with the snapshot tick they came with, the ranks and career
// card, the career kept on disk, this session's shot counts, the figures at round start and the
// combat log, and the other players' career cards.
#include <string>
#include <unordered_map>

#include "client/config/local_stats.hpp"
#include "client/hud/hud.hpp"
#include "client/state/field_list.hpp"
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
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/match/player_tallies_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
