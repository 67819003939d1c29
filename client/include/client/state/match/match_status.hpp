#pragma once

// The match as the server last reported it: phase and timer, round, scores, the ready and
// short-match counts, sides, mode and overtime. Each baseline and `MatchStateUpdate` replaces it
// whole, and the round events between them set their own fields.
#include <optional>

#include "client/state/field_list.hpp"
#include "client/state/match/round_phase.hpp"
#include "game/game_mode.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::client {

struct MatchStatus {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/match/match_status_fields.inc"
#undef VARLEN_FIELD
};

namespace match_events {

// The client's phase of the server's round state: both ends of a round show as RoundEnd.
inline GamePhase client_phase(game::protocol::RoundState state) {
  switch (state) {
    case game::protocol::RoundState::Warmup:
      return GamePhase::Warmup;
    case game::protocol::RoundState::BuyPhase:
      return GamePhase::BuyPhase;
    case game::protocol::RoundState::Playing:
      return GamePhase::Playing;
    case game::protocol::RoundState::RoundEnd:
    case game::protocol::RoundState::MatchEnd:
      break;
  }
  return GamePhase::RoundEnd;
}

}  // namespace match_events

// The record of the server's match state.
inline MatchStatus match_status_of(const game::protocol::MatchState& m) {
  return MatchStatus{
      .game_phase = match_events::client_phase(m.round_state),
      .phase_timer = m.phase_timer,
      .round_number = m.round_number,
      .red_score = m.red_score,
      .blue_score = m.blue_score,
      .ready_players = m.ready_players,
      .short_consent_players = m.short_consent_players,
      .total_players = m.total_players,
      .team_size = m.team_size,
      .unranked_match = m.unranked_match,
      .sides_swapped = m.sides_swapped,
      .round_attacker_team = m.round_attacker_team,
      .mode = m.mode,
      .mr_rounds = m.mr_rounds,
      .is_overtime = m.is_overtime,
      .ot_red_wins = m.ot_red_wins,
      .ot_blue_wins = m.ot_blue_wins,
  };
}

}  // namespace varlen::client
