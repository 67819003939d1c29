/*
 * Drives the match through its phases: warmup, buy phase, play, round end and match end, with
 * half-time and overtime on the way. Each tick first moves the phase clock, then lets the current
 * phase decide whether to go on, and last runs the countdowns that do not depend on a phase. All
 * of this lives in record, from which match_state builds the snapshot sent to clients. Player data
 * exists twice, in the shared game state and in the server's own player state, and the transitions
 * here must write both.
 */
#include "server/match/match_flow.hpp"
#include "game/log.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "game/weapon/defs.hpp"
#include "game/glass.hpp"
#include "server/match/match.hpp"
#include "log_text.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

namespace {

// Anything but Red gives Red, so the result is an opponent only for the two playing teams.
Team other_team(Team team) { return team == Team::Red ? Team::Blue : Team::Red; }

}  // namespace

// Money for the losing team by its losses in a row: 1400, 1900, 2400, 2900, then 3400 from the
// fifth on. A streak of 0 is treated as 1, which also keeps s - 1 from wrapping round.
u32 loss_bonus(u32 loss_streak) {
  const u32 s = std::max<u32>(loss_streak, 1);
  return std::min<u32>(1400 + 500 * std::min<u32>(s - 1, 4), 3400);
}

MatchFlow::MatchFlow(Match& match) : m_(match) {}

std::string MatchFlow::settings_line() const {
  const MatchSettings& c = m_.settings;
  // The usual figures mean nothing in a practice lobby, which never leaves warmup. Otherwise an MR
  // of 12 is shown as 24 rounds with a majority of 13.
  if (c.practice_lobby) return "Match settings: infinite-warmup practice lobby (no round progression, infinite respawns)";
  return fmt::format(
      "Match settings: mode={} MR{} (regulation = {} rounds, majority = {}, OT first-to-{}). Phases: warmup={:.0f}s "
      "buy={:.0f}s round={:.0f}s round-end={:.0f}s. Tunables: min_players_to_start={} allow_empty_team_rounds={} "
      "allow_buy_anytime={} per_round_money={}",
      game::game_mode_name(c.mode), c.mr_rounds, 2 * c.mr_rounds, c.mr_rounds + 1, kOvertimeWinsNeeded, c.warmup_secs,
      c.buy_secs, c.round_secs, c.round_end_secs, c.min_players_to_start, c.allow_empty_team_rounds,
      c.allow_buy_anytime, c.per_round_money);
}

proto::MatchState MatchFlow::match_state() const {
  proto::MatchState s;
  s.round_state = record.phase;
  s.round_number = record.round_number;
  s.red_score = record.red_score;
  s.blue_score = record.blue_score;
  s.phase_timer = record.phase_timer;
  s.ready_players = static_cast<u32>(record.ready.size());
  s.total_players = static_cast<u32>(m_.services.participating_client_count());
  // The setting can be wider than the message field, so it is capped instead of cut off.
  s.team_size = static_cast<u32>(std::min<u64>(m_.settings.team_size, 0xFFFF'FFFFu));
  s.sides_swapped = record.sides_swapped;
  s.round_attacker_team = record.round_attacker_team;
  s.is_overtime = record.is_overtime;
  s.ot_red_wins = record.ot_red_wins;
  s.ot_blue_wins = record.ot_blue_wins;
  s.mode = m_.settings.mode;
  s.short_consent_players = static_cast<u32>(record.short_start_consent.size());
  s.unranked_match = record.unranked_match;
  s.mr_rounds = m_.settings.mr_rounds;
  return s;
}

// Replaces the whole equipment, including what the player held before. It leaves the bomb alone;
// round setup removes that itself.
void MatchFlow::give_default_loadout(game::WeaponInventory& inventory) {
  inventory.knife = game::Weapon::full(game::WeaponType::Knife);
  inventory.pistol = game::Weapon::full(game::WeaponType::Pistol);
  inventory.primary.reset();
  inventory.offhand.reset();
  inventory.offhand_held = false;
  inventory.utility.clear();
  inventory.previous_slot.reset();
  inventory.current_slot = game::WeaponSlot::Pistol;
}

// ---- Per-tick step ---------------------------------------------------------------------------

void MatchFlow::tick() {
  // After the match the phase clock and the respawns stand still, and only the countdowns run.
  if (record.phase == RoundState::MatchEnd) {
    step_post_match_and_void();
    return;
  }
  const MatchSettings& c = m_.settings;
  switch (record.phase) {
    case RoundState::Warmup:
      // The casual clock runs only while the start conditions hold. One tick without them puts it
      // back to the full time, so the wait has to be completed without a break.
      if (c.mode == game::GameMode::Casual) {
        if (m_.start_rules.casual_start_preconditions_met())
          record.phase_timer -= game::kTickSeconds;
        else
          record.phase_timer = kCasualWarmupSecs;
      } else {
        // Competitive warmup does not run out: the clock is held at its full value and the
        // players' readiness starts the match.
        record.phase_timer = c.warmup_secs;
      }
      break;
    case RoundState::BuyPhase: {
      // The buy phase waits while a map vote or the post-match countdown is running, and on an
      // empty server without warmup, which would otherwise play rounds with nobody there.
      const bool hold = m_.map_voting.is_open() || record.post_match_countdown.has_value() ||
                        (c.warmup_secs <= 0.0f && m_.services.participating_client_count() == 0);
      if (!hold) record.phase_timer -= game::kTickSeconds;
      break;
    }
    default:
      record.phase_timer -= game::kTickSeconds;
      break;
  }

  switch (record.phase) {
    case RoundState::Warmup:
      step_warmup();
      break;
    case RoundState::BuyPhase:
      if (record.phase_timer <= 0.0f) {
        record.phase = RoundState::Playing;
        record.phase_timer = c.round_secs;
        // Round setup picks a carrier too, but reset_match_state can enter the buy phase without
        // that setup, so it is done here as well.
        m_.bomb.assign_round_bomb_carrier();
        announce_phase();
        VLOG_INFO("server::match::match_flow", "Round {} started!", record.round_number);
      }
      break;
    case RoundState::Playing:
      step_playing();
      break;
    case RoundState::RoundEnd:
      if (record.phase_timer <= 0.0f) step_round_end();
      break;
    case RoundState::MatchEnd:
      break;
  }
  // Runs in every phase, because a void can fall due in the middle of a round. A match that ended
  // just above already spends its first tick of the countdown here.
  step_post_match_and_void();
  step_warmup_respawns();
}

// Decides whether warmup may end. Without a warmup time the player count is enough, casual needs
// its conditions and a finished clock, and competitive needs a full or an agreed short start.
void MatchFlow::step_warmup() {
  const MatchSettings& c = m_.settings;
  if (c.practice_lobby || m_.map_voting.is_open()) return;
  const usize n = m_.services.participating_client_count();
  if (c.warmup_secs <= 0.0f) {
    if (n >= c.min_players_to_start) start_match();
    return;
  }
  if (c.mode == game::GameMode::Casual) {
    if (m_.start_rules.casual_start_preconditions_met() && record.phase_timer <= 0.0f) start_match();
    return;
  }
  switch (m_.start_rules.comp_start_kind()) {
    case CompStartKind::NotYet:
      return;
    case CompStartKind::FullStart:
      break;
    case CompStartKind::ShortStart: {
      auto [red, blue] = m_.start_rules.count_total_players_per_team();
      VLOG_INFO("server::match::match_flow", "Comp short-start: {}v{} (team_size {}) — all {} players consented; match will be UNRANKED",
                            red, blue, c.team_size, record.short_start_consent.size());
      break;
    }
  }
  start_match();
}

void MatchFlow::start_match() {
  for (auto& [id, p] : m_.services.game_state().players) {
    // Marks everybody as dead so that round setup hands out the default loadout; otherwise weapons
    // from warmup would come along into the first round.
    p.died_this_round = true;
    p.money = m_.settings.per_round_money;
  }
  initialize_new_round_and_spawn_players();
}

// Checks in a fixed order: a missing team, a running explosion, a wiped team, then the clock. The
// first that applies settles the tick, so a later one never overrides it.
void MatchFlow::step_playing() {
  u32 red = 0, blue = 0, red_alive = 0, blue_alive = 0;
  for (const auto& [id, p] : m_.services.game_state().players) {
    if (p.team == Team::Red) {
      ++red;
      red_alive += p.is_alive ? 1 : 0;
    } else if (p.team == Team::Blue) {
      ++blue;
      blue_alive += p.is_alive ? 1 : 0;
    }
  }
  const proto::BombState& bomb = m_.bomb.state;
  // An empty team has nobody alive and would look eliminated below, so this case is handled first
  // and always returns.
  if (red == 0 || blue == 0) {
    if (!m_.settings.allow_empty_team_rounds) {
      return_to_warmup_due_to_missing_team(red, blue);
    } else if (record.phase_timer <= 0.0f && !bomb.planted) {
      VLOG_INFO("server::match::match_flow", "Round {} - Time ran out (waiting for players)", record.round_number);
      // With nobody to play against, the round ends without a winner: no score, no payout and no
      // loss streak.
      record.phase = RoundState::RoundEnd;
      record.phase_timer = m_.settings.round_end_secs;
      announce_phase();
    }
    return;
  }
  // The explosion front gives the round to the planters when it ends, whoever it kills.
  if (m_.bomb.active_blast) return;
  if (red_alive == 0 || blue_alive == 0) {
    // Logged once per round: with a bomb ticking the condition can hold for many ticks.
    if (!elimination_logged_) {
      elimination_logged_ = true;
      VLOG_INFO("server::match::match_flow", "Elimination check: red_alive={}, blue_alive={}, red_count={}, blue_count={}", red_alive,
                            blue_alive, red, blue);
      for (const auto& [id, p] : m_.services.game_state().players)
        VLOG_INFO("server::match::match_flow", " Player {} ({}): is_alive={}, health={}", id.to_string(), game::team_name(p.team),
                              p.is_alive, p.health);
    }
    // Decides a round in which one team has players alive and the other has none. If the dead
    // team's bomb is planted, the survivors have not won yet, since they must still defuse it.
    const auto one_side_wiped = [&](Team survivors) {
      const Team wiped = other_team(survivors);
      if (bomb.planted && bomb.planted_by_team == wiped) return;  // the defuse or the explosion decides
      if (bomb.planted && bomb.planted_by_team == survivors) {
        // The survivors' own bomb is taken away before the win, so it cannot go off during the
        // round end and decide the round again.
        m_.bomb.reset_state();
        m_.bomb.broadcast_bomb_state_reliable();
      }
      finalize_round_win_and_broadcast(survivors, RoundEndReason::Elimination);
    };
    if (red_alive > 0) {
      one_side_wiped(Team::Red);
    } else if (blue_alive > 0) {
      one_side_wiped(Team::Blue);
    } else if (bomb.planted) {
      // With both teams dead nobody can defuse, so the planted bomb decides for its team.
      const Team planters = bomb.planted_by_team.value_or(Team::Red);
      VLOG_INFO("server::match::match_flow", "Round {} - Mutual wipe with bomb planted by {}, planters win", record.round_number,
                            game::team_name(planters));
      m_.bomb.reset_state();
      m_.bomb.broadcast_bomb_state_reliable();
      finalize_round_win_and_broadcast(planters, RoundEndReason::Elimination);
    } else {
      VLOG_INFO("server::match::match_flow", "Round {} - Both teams eliminated!", record.round_number);
      apply_round_draw_and_broadcast();
    }
    // A wiped team with its bomb still planted also gets here, so the clock is not looked at while
    // the bomb is deciding.
    return;
  }
  // When time runs out the defenders win. A planted bomb suspends this rule: the clock goes on
  // below zero and the defuse or the explosion ends the round.
  if (record.phase_timer <= 0.0f && !bomb.planted) {
    const Team attackers = record.round_attacker_team.value_or(other_team(m_.settings.first_defender));
    finalize_round_win_and_broadcast(other_team(attackers), RoundEndReason::Timeout);
  }
}

// Picks what follows a finished round: the end of the match, overtime, warmup, half-time or simply
// the next round. With an MR of 12, a team wins at 13; after round 24 the leader wins, and a level
// score leads to overtime.
void MatchFlow::step_round_end() {
  const u32 m = m_.settings.mr_rounds;
  if (!record.is_overtime) {
    if (record.red_score > m) return finalize_match_and_log_winner(Team::Red);
    if (record.blue_score > m) return finalize_match_and_log_winner(Team::Blue);
    // Drawn rounds use up a number without giving a point, so regulation can run out at 12 to 11
    // with no majority. The higher score then wins.
    if (record.round_number >= 2 * m) {
      if (record.red_score > record.blue_score) return finalize_match_and_log_winner(Team::Red);
      if (record.blue_score > record.red_score) return finalize_match_and_log_winner(Team::Blue);
      // Only switches the rules and the money; control then goes on below, which starts the first
      // overtime round.
      enter_overtime_and_reset_economy();
    }
  } else {
    if (record.ot_red_wins >= kOvertimeWinsNeeded) return finalize_match_and_log_winner(Team::Red);
    if (record.ot_blue_wins >= kOvertimeWinsNeeded) return finalize_match_and_log_winner(Team::Blue);
  }
  auto [red, blue] = m_.start_rules.count_total_players_per_team();
  if (!m_.settings.allow_empty_team_rounds && (red == 0 || blue == 0)) {
    return_to_warmup_due_to_missing_team(red, blue);
  } else if (!record.is_overtime && record.round_number == m) {
    // Comes once, after round mr_rounds of regulation, and starts the next round itself.
    execute_half_time_swap_and_reset();
  } else {
    initialize_new_round_and_spawn_players();
  }
}

// Runs two separate countdowns: the pause after a match, which leads to the map vote, and the
// delay before a void, which ends the match without a winner.
void MatchFlow::step_post_match_and_void() {
  if (record.post_match_countdown) {
    *record.post_match_countdown -= game::kTickSeconds;
    if (*record.post_match_countdown <= 0.0f) {
      record.post_match_countdown.reset();
      m_.services.clear_stashed_players();
      m_.map_voting.start_map_vote();
      // If no vote could be opened, nothing else would start the next match, so the state is reset
      // here. During an open vote the reset must wait.
      if (!m_.map_voting.is_open()) reset_match_state();
    }
  }
  if (record.pending_match_void) {
    record.pending_match_void->time_left -= game::kTickSeconds;
    if (record.pending_match_void->time_left <= 0.0f) {
      // Copied because the reset below destroys the original, while the name and reason are still
      // needed for the log and the message.
      const MatchRecord::PendingVoid v = *record.pending_match_void;
      record.pending_match_void.reset();
      VLOG_INFO("server::match::match_flow", "=== MATCH VOIDED === {} removed mid-match ({}); result voided, no rank change", v.name,
                            proto::ban_reason_name(v.reason));
      // Spectator stands for no winner, and the name and reason tell the clients why. A normal end
      // sends the same message without that pair.
      m_.services.broadcast_reliable(proto::ServerMessage::MatchEnd{
          Team::Spectator, record.red_score, record.blue_score, std::make_pair(v.name, v.reason)});
      m_.recorder.stats_on_match_end(Team::Spectator);
      m_.apply_end_of_match_autobans();
      record.phase = RoundState::MatchEnd;
      record.post_match_countdown = kPostMatchSecs;
    }
  }
}

void MatchFlow::step_warmup_respawns() {
  if (record.phase != RoundState::Warmup) {
    // Timers left from warmup must not revive anybody in a live round, or fire at once in a later
    // warmup.
    record.warmup_respawn_timers.clear();
    return;
  }
  for (const auto& [id, p] : m_.services.game_state().players)
    if (!p.is_alive && !record.warmup_respawn_timers.contains(id)) record.warmup_respawn_timers[id] = kWarmupRespawnSecs;
  // Timers that run out are collected first, since erasing them inside the loop would invalidate
  // its iterator.
  std::vector<PlayerId> due;
  for (auto& [id, t] : record.warmup_respawn_timers) {
    t -= game::kTickSeconds;
    if (t <= 0.0f) due.push_back(id);
  }
  for (PlayerId id : due) {
    record.warmup_respawn_timers.erase(id);
    respawn_in_warmup(id);
  }
}

// Puts a player back into warmup with full health, the default loadout and as much money as the
// cap allows. The same values go into the shared entry and, if there is one, the server's own
// player state, so that the two do not drift apart.
void MatchFlow::respawn_in_warmup(PlayerId id) {
  ServerServices& s = m_.services;
  proto::NetworkPlayer* p = s.game_state().get_player_mut(id);
  if (p == nullptr) return;
  const game::SpawnPoint spawn = s.pick_spawn(p->team);
  p->position = spawn.position;
  p->health = 100.0f;
  p->is_alive = true;
  p->last_killer_id.reset();
  p->money = kMoneyCap;
  if (ServerPlayerRef sp = s.server_player(id)) {
    sp.state->position = game::WorldPos(spawn.position);
    sp.state->yaw = spawn.yaw;
    sp.state->health = game::Hp(100.0f);
    sp.state->is_alive = true;
    sp.state->velocity = game::WorldVec{};
    give_default_loadout(*sp.inventory);
    *sp.money = kMoneyCap;
  }
  // Clears cooking grenades, purchases and assist records from the life just ended, so they do not
  // count in the new one.
  reset_player_round_state(id);
  s.broadcast_reliable(proto::ServerMessage::PlayerRespawned{id, game::Tick(s.current_tick()), spawn.position, spawn.yaw});
  s.broadcast_inventory_update(id);
  // Backfill: the respawn money is no kill reward and must not show as one.
  s.broadcast_money_update(id, kMoneyCap, 0, proto::MoneyReason::Backfill);
}

// ---- Transitions -----------------------------------------------------------------------------

void MatchFlow::initialize_new_round_and_spawn_players() {
  // Starts a round in steps that depend on each other: teams are settled, leftovers cleared,
  // players placed, then equipped, and only then are the clients told. Scores are not touched, so
  // the same setup serves a new match, the next round and the second half.
  ServerServices& s = m_.services;
  const MatchSettings& c = m_.settings;
  // Has to come before the spawns, because a player's team decides where he is placed.
  if (c.mode == game::GameMode::Casual) m_.start_rules.apply_balance_moves(m_.start_rules.compute_casual_balance_moves());

  record.round_number += 1;
  record.phase = RoundState::BuyPhase;
  record.phase_timer = c.buy_secs;
  // Lets the elimination check write its log lines once more in the new round.
  elimination_logged_ = false;
  m_.recorder.stats_maybe_open_match();
  VLOG_INFO("server::match::match_flow", "Round {} - Buy phase ({:.0f}s)", record.round_number, c.buy_secs);

  m_.bomb.clear_round();
  m_.ordnance.clear_round();
  m_.ground.clear_round();
  m_.economy.round_purchases.clear();
  m_.combat.clear_all_assist_state();

  auto& players = s.game_state().players;
  // Everybody is set dead first and only Red and Blue are revived below, so spectators do not
  // count as alive.
  for (auto& [id, p] : players) p.is_alive = false;
  for (auto& [id, p] : players) {
    if (ServerPlayerRef sp = s.server_player(id)) sp.state->is_alive = false;
  }
  std::vector<std::tuple<PlayerId, glm::vec3, f32>> spawns;
  std::vector<PlayerId> ids;
  for (auto& [id, p] : players) ids.push_back(id);
  for (PlayerId id : ids) {
    proto::NetworkPlayer* p = s.game_state().get_player_mut(id);
    if (p == nullptr || (p->team != Team::Red && p->team != Team::Blue)) continue;
    const game::SpawnPoint spawn = s.pick_spawn(p->team);
    // Looked up again after the call into the services, so the writes below do not depend on the
    // earlier pointer.
    p = s.game_state().get_player_mut(id);
    p->position = spawn.position;
    p->health = 100.0f;
    p->is_alive = true;
    p->last_killer_id.reset();
    if (ServerPlayerRef sp = s.server_player(id)) {
      sp.state->position = game::WorldPos(spawn.position);
      sp.state->yaw = spawn.yaw;
      sp.state->health = game::Hp(100.0f);
      sp.state->is_alive = true;
      sp.state->velocity = game::WorldVec{};
    }
    spawns.emplace_back(id, spawn.position, spawn.yaw);
  }
  for (PlayerId id : ids) {
    proto::NetworkPlayer* p = s.game_state().get_player_mut(id);
    ServerPlayerRef sp = s.server_player(id);
    if (p == nullptr || !sp) continue;
    game::WeaponInventory& inv = *sp.inventory;
    // Those who died start over with the default loadout. Survivors keep their weapons and get the
    // reserve ammunition filled up, while the rounds in the magazine stay as they were.
    if (p->died_this_round) {
      give_default_loadout(inv);
    } else {
      for (std::optional<game::Weapon>* slot : {&inv.pistol, &inv.primary, &inv.offhand})
        if (*slot && game::is_firearm((*slot)->type())) (*slot)->reserve = (*slot)->def().reserve_ammo;
    }
    // Taken from everybody, survivors included, before a carrier is chosen below; otherwise last
    // round's carrier could bring a second bomb.
    inv.remove_bomb();
    *sp.money = p->money;
  }
  // Only now, as the loadouts above still needed the flag.
  for (auto& [id, p] : s.game_state().players) p.died_this_round = false;
  m_.bomb.assign_round_bomb_carrier();
  // Sent after the carrier is chosen, so that his inventory already shows the bomb.
  for (PlayerId id : ids)
    if (s.server_player(id)) s.broadcast_inventory_update(id);
  for (game::GlassPane& pane : s.glass().panes) {
    // Only broken panes need a new collider; the others still have theirs.
    if (!pane.alive) s.rebuild_pane_collider(pane.id);
    pane.alive = true;
  }
  s.broadcast_reliable(proto::ServerMessage::RoundStart{game::Tick(s.current_tick()), record.round_number, spawns});
  announce_phase();
}

void MatchFlow::announce_phase() {
  // The once-a-second update would leave the clients up to a second with the new phase and the
  // old phase's clock (a round end showing the round's time left).
  m_.services.broadcast_reliable(proto::ServerMessage::MatchStateUpdate{match_state()});
}

// Books a won round: score, loss streaks, phase, statistics, messages and then the payouts. The
// phase is changed before anything is sent, so announce_phase already reports the round end and
// its clock.
void MatchFlow::finalize_round_win_and_broadcast(Team winner, RoundEndReason reason) {
  if (winner != Team::Red && winner != Team::Blue) {
    VLOG_ERROR("server::match::match_flow", "finalize_round_win_and_broadcast: the winner must be Red or Blue");
    return;
  }
  ServerServices& s = m_.services;
  // The members of both teams are noted before the recorder and the economy are called, so the
  // payouts go to those who were on the teams at the decision.
  std::vector<PlayerId> red_ids, blue_ids;
  for (const auto& [id, p] : s.game_state().players) {
    if (p.team == Team::Red) red_ids.push_back(id);
    if (p.team == Team::Blue) blue_ids.push_back(id);
  }
  const Team loser = other_team(winner);
  (winner == Team::Red ? record.red_score : record.blue_score) += 1;
  (winner == Team::Red ? record.red_loss_streak : record.blue_loss_streak) = 0;
  u32& loser_streak = loser == Team::Red ? record.red_loss_streak : record.blue_loss_streak;
  // Raised before the bonus is worked out: the first loss counts as 1 and pays 1400, a second in a
  // row pays 1900.
  loser_streak += 1;
  record.last_round_loser = loser;
  // Overtime wins are counted on top of the total score, as they alone decide overtime.
  if (record.is_overtime) (winner == Team::Red ? record.ot_red_wins : record.ot_blue_wins) += 1;
  const std::string suffix =
      record.is_overtime ? fmt::format(" [OT {}-{}]", record.ot_red_wins, record.ot_blue_wins) : std::string();
  VLOG_INFO("server::match::match_flow", "{} wins round {}! Score: {} - {}{}", winner == Team::Red ? "RED" : "BLUE",
                        record.round_number, record.red_score, record.blue_score, suffix);
  record.phase = RoundState::RoundEnd;
  record.phase_timer = m_.settings.round_end_secs;
  m_.recorder.stats_on_round_end(winner);
  s.broadcast_reliable(proto::ServerMessage::RoundEnd{game::Tick(s.current_tick()), winner, reason, record.red_score,
                                                      record.blue_score});
  announce_phase();
  const u32 bonus = loss_bonus(loser_streak);
  for (PlayerId id : winner == Team::Red ? red_ids : blue_ids)
    m_.economy.add_money_to_player_and_broadcast(id, kRoundWinMoney, proto::MoneyReason::RoundWin);
  for (PlayerId id : winner == Team::Red ? blue_ids : red_ids)
    m_.economy.add_money_to_player_and_broadcast(id, bonus, proto::MoneyReason::RoundLoss);
}

// A draw changes neither scores nor loss streaks and pays nothing, but its round number is used up
// and counts towards half-time and the end of regulation.
void MatchFlow::apply_round_draw_and_broadcast() {
  ServerServices& s = m_.services;
  VLOG_INFO("server::match::match_flow", "{} round {} - Round drawn, no payouts. Score unchanged: {} - {}",
                        record.is_overtime ? "OT" : "Regulation", record.round_number, record.red_score,
                        record.blue_score);
  record.phase = RoundState::RoundEnd;
  record.phase_timer = m_.settings.round_end_secs;
  m_.recorder.stats_on_round_end(Team::Spectator);
  s.broadcast_reliable(proto::ServerMessage::RoundEnd{game::Tick(s.current_tick()), Team::Spectator,
                                                      RoundEndReason::Draw, record.red_score, record.blue_score});
  announce_phase();
}

void MatchFlow::execute_half_time_swap_and_reset() {
  VLOG_INFO("server::match::match_flow", "=== HALF TIME === Score: Red {} - Blue {}. Flipping sides (team colours unchanged).",
                        record.red_score, record.blue_score);
  // Only the roles change. Players keep their team colour and the scores stay where they are, so
  // no points have to be exchanged.
  record.sides_swapped = !record.sides_swapped;
  record.red_loss_streak = 0;
  record.blue_loss_streak = 0;
  for (auto& [id, p] : m_.services.game_state().players) {
    // As at the start of a match, this makes round setup replace the weapons, so nothing bought in
    // the first half is carried over.
    p.died_this_round = true;
    p.money = m_.settings.per_round_money;
  }
  m_.services.broadcast_reliable(proto::ServerMessage::HalfTime{record.sides_swapped});
  initialize_new_round_and_spawn_players();
}

// Gives everybody the same money and clears the loss streaks, but starts no round; step_round_end
// does that next. Weapons are not touched, so survivors of the last regulation round keep theirs.
void MatchFlow::enter_overtime_and_reset_economy() {
  ServerServices& s = m_.services;
  VLOG_INFO("server::match::match_flow", "=== OVERTIME === Regulation ended {} - {}. First to {} OT wins takes the match.",
                        record.red_score, record.blue_score, kOvertimeWinsNeeded);
  record.is_overtime = true;
  record.ot_red_wins = 0;
  record.ot_blue_wins = 0;
  record.red_loss_streak = 0;
  record.blue_loss_streak = 0;
  std::vector<PlayerId> ids;
  for (auto& [id, p] : s.game_state().players) ids.push_back(id);
  for (PlayerId id : ids) {
    proto::NetworkPlayer* p = s.game_state().get_player_mut(id);
    // The old amount is kept for the signed difference shown to the client: somebody who had 2000
    // more than the overtime money gets a change of -2000.
    const u32 old = p->money;
    p->money = kOvertimeMoney;
    s.broadcast_money_update(id, kOvertimeMoney, static_cast<i32>(kOvertimeMoney) - static_cast<i32>(old),
                             proto::MoneyReason::OvertimeStart);
    // Brings the server's own copy into line with the amount just written to the shared state.
    m_.economy.mirror_player_money_from_authoritative(id);
  }
  s.broadcast_reliable(proto::ServerMessage::OvertimeStart{kOvertimeMoney});
}

void MatchFlow::finalize_match_and_log_winner(Team winner) {
  VLOG_INFO("server::match::match_flow", "=== MATCH OVER === {} wins! Final: {} - {}", team_short_text(winner), record.red_score,
                        record.blue_score);
  m_.services.broadcast_reliable(
      proto::ServerMessage::MatchEnd{winner, record.red_score, record.blue_score, std::nullopt});
  // The recorder closes the match before the autoban check is requested. That answer comes in a
  // later tick, normally during the countdown set below.
  m_.recorder.stats_on_match_end(winner);
  m_.apply_end_of_match_autobans();
  record.phase = RoundState::MatchEnd;
  record.post_match_countdown = kPostMatchSecs;
}

// Breaks off play when a team is empty, without losing the match: round number and score stay. If
// round 7 is interrupted, the next start goes on with round 8, since round setup adds one.
void MatchFlow::return_to_warmup_due_to_missing_team(u32 red, u32 blue) {
  VLOG_INFO("server::match::match_flow", "Returning to Warmup: red={} blue={} (need both teams; round {} preserved, score {}-{})", red,
                        blue, record.round_number, record.red_score, record.blue_score);
  record.phase = RoundState::Warmup;
  record.phase_timer = m_.settings.mode == game::GameMode::Casual ? kCasualWarmupSecs : m_.settings.warmup_secs;
  record.ready.clear();
  // Everybody accepts the teams anew. A flag dropped without a word (a re-match drops them all)
  // would leave its player thinking himself ready, and the match would wait for him for ever.
  for (const auto& [id, p] : m_.services.game_state().players)
    m_.services.broadcast_reliable(proto::ServerMessage::ReadyChanged{id, false});
  // A bomb still planted would otherwise go on ticking in warmup.
  m_.bomb.reset_state();
}

// Shared by a warmup respawn and a departure: both end what the player had begun in the round.
void MatchFlow::reset_player_round_state(PlayerId player) {
  m_.ordnance.active_cooks.erase(player);
  m_.economy.round_purchases.erase(player);
  m_.combat.clear_assist_state_for(player);
}

void MatchFlow::reset_match_state() {
  // While a map vote is open the finished match's state stays as it is.
  if (m_.map_voting.is_open()) return;
  record.is_overtime = false;
  record.ot_red_wins = 0;
  record.ot_blue_wins = 0;
  record.sides_swapped = false;
  record.red_score = 0;
  record.blue_score = 0;
  record.red_loss_streak = 0;
  record.blue_loss_streak = 0;
  record.last_round_loser.reset();
  record.round_attacker_team.reset();
  record.unranked_match = false;
  if (m_.settings.warmup_secs > 0.0f) {
    record.phase = RoundState::Warmup;
    record.phase_timer = m_.settings.warmup_secs;
    // Round setup adds one, so the first round played after warmup is number 1.
    record.round_number = 0;
  } else {
    record.phase = RoundState::BuyPhase;
    record.phase_timer = m_.settings.buy_secs;
    // Without warmup the buy phase begins directly, with no round setup to raise the number, so it
    // is set to 1 by hand.
    record.round_number = 1;
  }
}

void MatchFlow::schedule_match_void(std::string name, proto::BanAnnounceReason reason) {
  // The first ban decides. Further ones during the delay neither restart it nor replace the name
  // and reason shown at the end.
  if (record.pending_match_void) return;
  record.pending_match_void = MatchRecord::PendingVoid{kMatchVoidDelaySecs, std::move(name), reason};
}

}  // namespace varlen::server::match
