#pragma once

// Who must be present, and in which numbers, for a match to start and to go on: the start
// conditions of each mode, the ready and short-start consent sets, the casual auto-balance at
// every new casual round and what a roster change does.
#include <utility>
#include <vector>

#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

enum class CompStartKind : u8 { FullStart = 0, ShortStart = 1, NotYet = 2 };

struct BalanceMove {
  PlayerId player;
  Team team = Team::Spectator;
  friend bool operator==(const BalanceMove&, const BalanceMove&) = default;
};

inline constexpr f32 kTeamChangeCooldownSecs = 10.0f;
// Competitive play has no cooldown, but each switch kills, respawns and re-equips the player
// before everyone: one a second is all a player can use, and all a flood of them costs.
inline constexpr f32 kCompTeamChangeSpacingSecs = 1.0f;

class StartRules {
 public:
  explicit StartRules(Match& match) : m_(match) {}

  bool casual_start_preconditions_met() const;
  CompStartKind comp_start_kind() const;
  // Red and Blue player records (spectators not counted).
  std::pair<u32, u32> count_total_players_per_team() const;
  std::pair<f32, f32> casual_team_weights() const;
  std::vector<BalanceMove> compute_casual_balance_moves() const;
  // Applies the moves with their chat lines; clears every team-change cooldown after the last.
  void apply_balance_moves(const std::vector<BalanceMove>& moves);
  // After a join, a leave or time-out, and every successful team change.
  void on_roster_changed();

  // `SetReady` / `SetShortStartConsent` from a player on Red or Blue.
  void handle_set_ready(PlayerId player, bool ready);
  void handle_set_short_start_consent(PlayerId player, bool consent);
  // `ChangeTeam` from a player on Red or Blue.
  void handle_change_team(PlayerId player, Team team);

 private:
  f32 balance_weight(PlayerId player) const;
  Match& m_;
};

}  // namespace varlen::server::match
