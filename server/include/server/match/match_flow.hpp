#pragma once

// The match state machine: warmup, buy phase, live round, the pause after a round, half time
// with the side swap, overtime, match end and the return to warmup. The phase step runs once
// per server tick; message handlers, the admin console and the votes call the transitions.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "game/game_mode.hpp"
#include "game/protocol/enums.hpp"
#include "game/protocol/records.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

using game::protocol::RoundEndReason;
using game::protocol::RoundState;

// The settings the server reads from its configuration at start.
struct MatchSettings {
  u32 mr_rounds = 12;
  f32 warmup_secs = 15.0f;
  f32 buy_secs = 15.0f;
  f32 round_end_secs = 5.0f;
  f32 round_secs = 100.0f;
  u32 min_players_to_start = 2;
  u32 per_round_money = 800;
  bool practice_lobby = false;
  bool allow_empty_team_rounds = false;
  bool allow_buy_anytime = false;
  game::GameMode mode = game::GameMode::Casual;
  Team first_defender = Team::Red;
  u64 team_size = 5;
};

inline constexpr u32 kMoneyCap = 16000;
inline constexpr u32 kRoundWinMoney = 3250;
inline constexpr u32 kOvertimeMoney = 10000;
inline constexpr u32 kOvertimeWinsNeeded = 2;
inline constexpr f32 kPostMatchSecs = 20.0f;
inline constexpr f32 kCasualWarmupSecs = 30.0f;
inline constexpr f32 kWarmupRespawnSecs = 1.5f;
inline constexpr f32 kMatchVoidDelaySecs = 5.0f;

// 1400, 1900, 2400, 2900, then 3400 from the fifth loss in a row.
u32 loss_bonus(u32 loss_streak);

// The match record: the phase, its timer, the score and everything a round result changes.
struct MatchRecord {
  RoundState phase = RoundState::Warmup;
  f32 phase_timer = 0.0f;
  u32 round_number = 0;
  u32 red_score = 0;
  u32 blue_score = 0;
  u32 red_loss_streak = 0;
  u32 blue_loss_streak = 0;
  std::optional<Team> last_round_loser;
  std::optional<Team> round_attacker_team;
  bool is_overtime = false;
  u32 ot_red_wins = 0;
  u32 ot_blue_wins = 0;
  bool sides_swapped = false;
  bool unranked_match = false;
  std::optional<f32> post_match_countdown;
  std::map<PlayerId, f32> warmup_respawn_timers;
  std::set<PlayerId> ready;
  std::set<PlayerId> short_start_consent;
  // The first ban of a voided competitive match and the countdown to its void.
  struct PendingVoid {
    f32 time_left = 0.0f;
    std::string name;
    game::protocol::BanAnnounceReason reason{};
  };
  std::optional<PendingVoid> pending_match_void;
};

class MatchFlow {
 public:
  explicit MatchFlow(Match& match);

  MatchRecord record;

  // The start-up log line.
  std::string settings_line() const;
  // `MatchState` as the clients see it.
  game::protocol::MatchState match_state() const;

  // The per-tick phase step (timers lowered by one tick).
  void tick();

  void initialize_new_round_and_spawn_players();
  void finalize_round_win_and_broadcast(Team winner, RoundEndReason reason);
  void apply_round_draw_and_broadcast();
  void execute_half_time_swap_and_reset();
  void enter_overtime_and_reset_economy();
  void finalize_match_and_log_winner(Team winner);
  void return_to_warmup_due_to_missing_team(u32 red, u32 blue);
  void reset_player_round_state(PlayerId player);
  // Runs only when no map vote is open; also the record at server start.
  void reset_match_state();
  // A ban during an open competitive record voids the match 5 s later (the first ban counts).
  void schedule_match_void(std::string name, game::protocol::BanAnnounceReason reason);

  // Knife and a full pistol, selected.
  static void give_default_loadout(game::WeaponInventory& inventory);

 private:
  void start_match();
  void step_warmup();
  void step_playing();
  void step_round_end();
  void step_post_match_and_void();
  void step_warmup_respawns();
  void respawn_in_warmup(PlayerId player);
  // Sends the clients the match state at a change of phase, with the new phase's clock.
  void announce_phase();

  Match& m_;
  // Last elimination-check state, so the check is logged when it starts rather than every tick.
  bool elimination_logged_ = false;
};

}  // namespace varlen::server::match
