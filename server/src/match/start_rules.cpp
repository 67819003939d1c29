/*
 * Decides when a match may start and which team a player is on. It reads the roster from the game
 * state and keeps the ready and short-start consent sets in the match record. A competitive start
 * compares the sizes of those sets with the number of participating clients, so a roster change in
 * warm-up empties both and everyone has to answer again. Casual matches use no consent: they need
 * players on both sides and are evened out by balance moves, which are computed first and applied
 * in a separate step.
 */
#include "server/match/start_rules.hpp"
#include "game/log.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "log_text.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

std::pair<u32, u32> StartRules::count_total_players_per_team() const {
  u32 red = 0, blue = 0;
  for (const auto& [id, p] : m_.services.game_state().players) {
    if (p.team == Team::Red) ++red;
    if (p.team == Team::Blue) ++blue;
  }
  return {red, blue};
}

bool StartRules::casual_start_preconditions_met() const {
  auto [red, blue] = count_total_players_per_team();
  return m_.services.participating_client_count() >= 2 && red >= 1 && blue >= 1;
}

// With a team size of 5 and everyone ready, 5 against 5 is a full start, 3 against 3 is a short
// start once all six have consented, and 4 against 3 has to wait.
CompStartKind StartRules::comp_start_kind() const {
  const usize c = m_.services.participating_client_count();
  const MatchRecord& r = m_.record();
  // Without the zero check an empty server would match its empty ready set.
  if (c == 0 || c != r.ready.size()) return CompStartKind::NotYet;
  auto [red, blue] = count_total_players_per_team();
  const u64 t = m_.settings.team_size;
  if (red == t && blue == t) return CompStartKind::FullStart;
  if (red < t && red == blue && red > 0)
    return c == r.short_start_consent.size() ? CompStartKind::ShortStart : CompStartKind::NotYet;
  return CompStartKind::NotYet;
}

// Rating plus a tenth of the score: 1.2 with a score of 10 weighs 2.2. A missing client counts as
// rating 1.0, a missing player as score 0.
f32 StartRules::balance_weight(PlayerId player) const {
  const proto::NetworkPlayer* p = m_.services.game_state().get_player(player);
  const auto client = m_.services.client(player);
  return (client ? client->rating : 1.0f) + 0.1f * (p ? p->score : 0.0f);
}

std::pair<f32, f32> StartRules::casual_team_weights() const {
  f32 red = 0.0f, blue = 0.0f;
  for (const auto& [id, p] : m_.services.game_state().players) {
    if (p.team == Team::Red) red += balance_weight(id);
    if (p.team == Team::Blue) blue += balance_weight(id);
  }
  return {red, blue};
}

// Sizes at least two apart move players across; equal sizes allow at most one swap by weight; a
// difference of one yields no moves. Nothing is changed here, the caller gets a list.
std::vector<BalanceMove> StartRules::compute_casual_balance_moves() const {
  struct Candidate {
    PlayerId id;
    f32 weight;
    u8 kills;
    std::chrono::steady_clock::time_point joined;
  };
  std::vector<Candidate> red, blue;
  f32 red_sum = 0.0f, blue_sum = 0.0f;
  for (const auto& [id, p] : m_.services.game_state().players) {
    if (p.team != Team::Red && p.team != Team::Blue) continue;
    const auto client = m_.services.client(id);
    // Without a client entry the join time is the clock's epoch, which sorts as the oldest arrival
    // and so moves last among equal kills.
    Candidate c{id, balance_weight(id), p.kills, client ? client->joined_at : std::chrono::steady_clock::time_point{}};
    if (p.team == Team::Red) {
      red.push_back(c);
      red_sum += c.weight;
    } else {
      blue.push_back(c);
      blue_sum += c.weight;
    }
  }
  std::vector<BalanceMove> moves;
  if (red.size() >= blue.size() + 2 || blue.size() >= red.size() + 2) {
    const bool red_bigger = red.size() > blue.size();
    std::vector<Candidate> bigger = red_bigger ? red : blue;
    // Moving half the gap evens the sides: 6 against 3 moves one player and gives 5 against 4.
    const usize n = (bigger.size() - (red_bigger ? blue.size() : red.size())) / 2;
    // Fewest kills first; among equal kills the newest arrival moves first.
    std::stable_sort(bigger.begin(), bigger.end(), [](const Candidate& a, const Candidate& b) {
      if (a.kills != b.kills) return a.kills < b.kills;
      return a.joined > b.joined;
    });
    for (usize i = 0; i < n; ++i) moves.push_back({bigger[i].id, red_bigger ? Team::Blue : Team::Red});
    return moves;
  }
  if (red.size() == blue.size() && !red.empty()) {
    // A swap has to narrow the weight gap by more than this, so nearly even teams are left alone.
    f32 best = 0.5f;
    std::optional<std::pair<PlayerId, PlayerId>> pick;
    const f32 before = std::fabs(red_sum - blue_sum);
    for (const Candidate& r : red) {
      for (const Candidate& b : blue) {
        // Gap after trading r for b. With sums 10 and 6, swapping weights 4 and 3 gives 9 and 7:
        // the gap falls from 4 to 2, an improvement of 2.
        const f32 after = std::fabs((red_sum - r.weight + b.weight) - (blue_sum - b.weight + r.weight));
        const f32 improvement = before - after;
        if (improvement > best) {
          best = improvement;
          pick = std::make_pair(r.id, b.id);
        }
      }
    }
    if (pick) {
      moves.push_back({pick->first, Team::Blue});
      moves.push_back({pick->second, Team::Red});
    }
  }
  return moves;
}

// With an empty list nothing is announced and the cooldowns stay as they are.
void StartRules::apply_balance_moves(const std::vector<BalanceMove>& moves) {
  if (moves.empty()) return;
  ServerServices& s = m_.services;
  VLOG_INFO("server::match::start_rules", "Casual auto-balance: applying {} moves", moves.size());
  for (const BalanceMove& move : moves) {
    s.apply_team_change(move.player, move.team);
    const proto::NetworkPlayer* p = s.game_state().get_player(move.player);
    const std::string name = p ? p->name : std::string();
    s.send_server_chat_to_player(move.player,
                                 fmt::format("You have been auto-balanced to the {} team.", game::team_name(move.team)));
    s.send_server_chat_to_all(fmt::format("Auto-balance: {} moved to {}.", name, game::team_name(move.team)));
  }
  s.clear_team_change_cooldowns();
}

void StartRules::on_roster_changed() {
  ServerServices& s = m_.services;
  MatchRecord& r = m_.record();
  const auto send_state = [&] {
    proto::MatchState state = m_.flow.match_state();
    // Both counts are forced to zero in the message, whatever the flow filled in.
    state.ready_players = 0;
    state.short_consent_players = 0;
    s.broadcast_reliable(proto::ServerMessage::MatchStateUpdate{state});
  };
  if (m_.settings.mode == game::GameMode::Casual) {
    const usize e = s.participating_client_count();
    // One participant cannot play on. The score and overtime fields are cleared before the flow
    // goes back to warm-up and the state is sent, so both work from a 0-0 record.
    if (e <= 1 && r.phase != RoundState::Warmup) {
      VLOG_INFO("server::match::start_rules", "Casual: player count dropped below {} (now {}); resetting to Warmup with 0-0 scoreline", 2,
                            e);
      r.is_overtime = false;
      r.ot_red_wins = 0;
      r.ot_blue_wins = 0;
      r.round_number = 0;
      r.red_score = 0;
      r.blue_score = 0;
      r.red_loss_streak = 0;
      r.blue_loss_streak = 0;
      r.last_round_loser.reset();
      auto [red, blue] = count_total_players_per_team();
      m_.flow.return_to_warmup_due_to_missing_team(red, blue);
      send_state();
    }
    return;
  }
  // Outside warm-up the match is already running, and with both sets empty there is nothing to
  // withdraw.
  if (r.phase != RoundState::Warmup || (r.ready.empty() && r.short_start_consent.empty())) return;
  // The set is emptied first and the old members are walked from a local copy, so the record no
  // longer holds them while clients are told.
  const std::set<PlayerId> ready = std::exchange(r.ready, {});
  for (PlayerId id : ready) s.broadcast_reliable(proto::ServerMessage::ReadyChanged{id, false});
  const std::set<PlayerId> consent = std::exchange(r.short_start_consent, {});
  for (PlayerId id : consent) s.broadcast_reliable(proto::ServerMessage::ShortStartConsentChanged{id, false});
  send_state();
}

namespace {
bool start_rules_on_playing_team(const game::GameState& state, PlayerId player) {
  const auto team = state.get_player_team(player);
  return team && (*team == Team::Red || *team == Team::Blue);
}
}  // namespace

// Players on neither team are ignored, which keeps spectators from adding themselves to the count
// that comp_start_kind compares. Repeating a request leaves the set unchanged but is broadcast
// again.
void StartRules::handle_set_ready(PlayerId player, bool ready) {
  ServerServices& s = m_.services;
  if (!start_rules_on_playing_team(s.game_state(), player)) return;
  if (ready)
    m_.record().ready.insert(player);
  else
    m_.record().ready.erase(player);
  s.broadcast_reliable(proto::ServerMessage::ReadyChanged{player, ready});
  s.broadcast_unreliable(proto::ServerMessage::MatchStateUpdate{m_.flow.match_state()});
  VLOG_PLAYER_INFO(m_.services, player.value, "server::match::start_rules", "Player {} is {}",
                   player.to_string(), ready ? "ready" : "not ready");
}

// Consent is kept apart from readiness; comp_start_kind asks for both before it allows a short
// start.
void StartRules::handle_set_short_start_consent(PlayerId player, bool consent) {
  ServerServices& s = m_.services;
  if (!start_rules_on_playing_team(s.game_state(), player)) return;
  if (consent)
    m_.record().short_start_consent.insert(player);
  else
    m_.record().short_start_consent.erase(player);
  s.broadcast_reliable(proto::ServerMessage::ShortStartConsentChanged{player, consent});
  s.broadcast_unreliable(proto::ServerMessage::MatchStateUpdate{m_.flow.match_state()});
  VLOG_PLAYER_INFO(m_.services, player.value, "server::match::start_rules",
                   "Player {} {} a short (unranked) start", player.to_string(),
                   consent ? "accepts" : "withdraws");
}

void StartRules::handle_change_team(PlayerId player, Team team) {
  ServerServices& s = m_.services;
  if (!start_rules_on_playing_team(s.game_state(), player)) return;
  if (m_.settings.mode == game::GameMode::Casual) {
    // The time left is rounded up for the message, so 3.2 seconds reads as 4s.
    if (auto left = s.team_change_cooldown(player); left && *left > 0.0f) {
      s.send_server_chat_to_player(player, fmt::format("Team switch on cooldown ({:.0f}s).", std::ceil(*left)));
      return;
    }
    // The cooldown starts only when the change went through; a refused request costs the player
    // nothing.
    if (s.apply_team_change(player, team)) s.set_team_change_cooldown(player, kTeamChangeCooldownSecs);
    return;
  }
  const RoundState phase = m_.record().phase;
  // A warm-up length of zero or less lifts the phase limit altogether.
  const bool allowed = m_.settings.warmup_secs <= 0.0f || phase == RoundState::Warmup ||
                       phase == RoundState::RoundEnd || phase == RoundState::MatchEnd;
  if (!allowed) {
    s.send_server_chat_to_player(player, "Team switching is disabled during live rounds (comp mode).");
    return;
  }
  // Unlike in casual, a request inside the spacing is dropped without a chat line.
  if (auto left = s.team_change_cooldown(player); left && *left > 0.0f) return;
  if (s.apply_team_change(player, team)) s.set_team_change_cooldown(player, kCompTeamChangeSpacingSecs);
}

}  // namespace varlen::server::match
