/*
 * Applies the server's match and round messages to the client's state, from the first baseline
 * through each round's start and end. The round start stores a snapshot of every player's tallies,
 * and the round end subtracts it from the current ones to pick the MVP for the summary card. A
 * round start also drops effects, predictions and tracks left from the round before and places the
 * local player at its spawn. The stored round number decides whether an update means a new round,
 * so it must be read before the match status is overwritten.
 */
#include "client/net/game/round_messages.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "client/net/game/player_lookup.hpp"
#include "client/net/game/player_messages.hpp"
#include "client/state/connection/bot_state.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/received/server_correction.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/match/chat_state.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/queues/remote_events.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/peer_text.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/effects_state.hpp"
#include "game/log.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client::round_messages {

namespace game_net_round_detail {

using game::f32;
using game::i32;
using game::u32;
namespace proto = game::protocol;

constexpr std::string_view kRoundTarget = "client::game_net_round";
constexpr f32 kBonusBannerSeconds = 8.0f;

// The effects queued for the round that ended (its sounds are the frame's to drop).
void clear_round_queues(EffectsState& effects, RemoteEvents& events, BotState& bots, GrenadeState& grenade) {
  effects.pending_muzzle_flash.reset();
  effects.pending_tracers.clear();
  events.pending_remote_shots.clear();
  bots.bot_recent_sounds.clear();
  effects.pending_impact_particles.clear();
  effects.pending_blood_vfx.clear();
  grenade.pending_server_detonations.clear();
}

// Writes one line per bonus and adds a total only if there are several: amounts of 300 and 250 end
// with "Total: +$550", while a single bonus stands alone.
std::string bonus_banner(const std::vector<std::pair<proto::MoneyReason, i32>>& bonuses) {
  std::string text;
  i32 total = 0;
  for (const auto& [reason, amount] : bonuses) {
    text += fmt::format("{}: +${}\n", proto::money_reason_label(reason), amount);
    total += amount;
  }
  if (bonuses.size() > 1) text += fmt::format("Total: +${}", total);
  return text;
}

// Only a count of one is singular: "1 kill", but "0 kills" and "2 kills".
std::string count_line(u32 count, std::string_view word) {
  return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

// The counts are unsigned, so a tally that dropped during the round has to be caught: from 5 down
// to 3 gives 0, where a plain subtraction would wrap to more than four billion.
u32 gain(u32 now, u32 then) { return now > then ? now - then : 0; }

// `has_winner` matters for an elimination alone, which can take both teams. A draw leaves the
// switch and shares the last line with any value that has no case.
std::string_view reason_line(proto::RoundEndReason reason, bool has_winner) {
  switch (reason) {
    case proto::RoundEndReason::Elimination:
      return has_winner ? "Team eliminated" : "Both teams eliminated";
    case proto::RoundEndReason::BombExploded:
      return "Bomb detonated";
    case proto::RoundEndReason::BombDefused:
      return "Bomb defused";
    case proto::RoundEndReason::Timeout:
      return "Time expired";
    case proto::RoundEndReason::Draw:
      break;
  }
  return "Round draw";
}

// The default zeros are also the local player's result when no snapshot of it exists.
struct RoundMvp {
  std::string name;
  u32 kills = 0;
  u32 assists = 0;
  u32 deaths = 0;
  f32 score = 0.0f;
};

// Compares what each player gained since the round start, not match totals. The local player is
// the first candidate, and a remote player needs a strictly higher gain, so ties go to the local
// player. If the local score went from 10 to 14, a remote going from 20 to 24 does not replace it,
// but one reaching 24.5 does.
RoundMvp round_mvp(const PlayerTallies& tallies, const RemotePlayers& remote,
                   const ConnectionState& connection, const std::string& local_name) {
  RoundMvp best{local_name};
  if (connection.my_player_id)
    if (auto start = tallies.round_start_stats.find(*connection.my_player_id);
        start != tallies.round_start_stats.end()) {
      const RoundStatSnapshot& s = start->second;
      best.kills = gain(tallies.my_kills, s.kills);
      best.assists = gain(tallies.my_assists, s.assists);
      best.deaths = gain(tallies.my_deaths, s.deaths);
      best.score = tallies.my_score - s.score;
    }
  for (const auto& [id, p] : remote.remote_players) {
    const auto start = tallies.round_start_stats.find(id);
    // A player with no snapshot, such as one who joined during the round, is measured from zero,
    // so the full tallies count as gained.
    const RoundStatSnapshot s = start != tallies.round_start_stats.end() ? start->second : RoundStatSnapshot{};
    const f32 score = p.score - s.score;
    // Written as a negated test so that a score that is not a number is skipped too.
    if (!(score > best.score)) continue;
    best =
        RoundMvp{p.name, gain(p.kills, s.kills), gain(p.assists, s.assists), gain(p.deaths, s.deaths), score};
  }
  return best;
}

}  // namespace game_net_round_detail

using namespace game_net_round_detail;

// Takes over the match as it stands when the baseline arrives. The caller must have filled
// `tallies.my_ranks` beforehand, because the rank notice is built from it; rank 0 shows no notice.
void take_baseline_match(MatchStatus& match, MatchNotices& notices, ChatState& chat, ScenarioHarness& harness,
                         const PlayerTallies& tallies, const proto::MatchState& m) {
  const proto::PlayerRanks& ranks = tallies.my_ranks;
  if (const proto::ModeRank& rank = m.mode == game::GameMode::Comp ? ranks.comp : ranks.casual;
      rank.rank != 0)
    match_events::push_notice_line(
        chat, std::string(),
        fmt::format("You are the #{} best player in the world (of {})", rank.rank, rank.total), 10.0f);
  // Read before the next line replaces the whole status, or the comparisons below would find no
  // change.
  const u32 previous_round = match.round_number;
  match = match_status_of(m);
  // An old recap goes away in warm-up or when a different round is running. Round number 0 does
  // not count as a new round here, though the scenario record below is made for any difference.
  if (match.game_phase == GamePhase::Warmup || (m.round_number != 0 && m.round_number != previous_round)) {
    notices.match_recap_active = false;
    notices.match_recap_timer = 0.0f;
  }
  if (m.round_number != previous_round) ScenarioLink(harness).record(RoundChanged{m.round_number});
}

void handle_match_state_update(MatchStatus& match, MatchNotices& notices, ScenarioHarness& harness,
                               const server_msg::MatchStateUpdate& update) {
  const proto::MatchState& m = update.match_state;
  const u32 previous_round = match.round_number;
  match = match_status_of(m);
  // From 3 to 4 is a change, and so is 0 to 1, but 3 to 0 is not.
  const bool round_changed = m.round_number != 0 && m.round_number != previous_round;
  if ((m.round_state == proto::RoundState::Warmup || round_changed) && notices.match_recap_active) {
    notices.match_recap_active = false;
    notices.match_recap_timer = 0.0f;
  }
  // handle_round_start stores the round number itself, so an update that follows it with the same
  // number is no change and does not record the start a second time.
  if (round_changed && harness.test_player) ScenarioLink(harness).record(RoundStarted{m.round_number});
}

// Moves the client into the buy phase of a new round. Tallies are saved first, then notices,
// queued effects and predictions of the old round are dropped, and the spawns are applied last, so
// that the clearing cannot undo them.
void handle_round_start(MatchStatus& match, MatchNotices& notices, PlayerTallies& tallies,
                        RemoteInterpState& interp, const RemotePlayers& remote, RemoteEvents& events,
                        RemoteAnimations& animations, const Spectating& spectating,
                        ScenarioHarness& harness, ServerCorrection& correction, PlayerController& player,
                        LocalInventory& local_inventory, EffectsState& effects, BotState& bots,
                        GrenadeState& grenade, const ConnectionState& connection,
                        const join::ServerWarningGate& warn, const server_msg::RoundStart& m) {
  VLOG_SERVER_INFO(warn, 0, kRoundTarget, "Round {} starting!", m.round_number);
  match.round_number = m.round_number;
  match.game_phase = GamePhase::BuyPhase;

  // Clearing first drops players who have left since the last round. The local player is not taken
  // from the remote list: its numbers come from its own tallies and need an id to be stored under.
  tallies.round_start_stats.clear();
  for (const auto& [id, p] : remote.remote_players)
    tallies.round_start_stats[id] = RoundStatSnapshot{p.kills, p.assists, p.deaths, p.score};
  if (connection.my_player_id)
    tallies.round_start_stats[*connection.my_player_id] =
        RoundStatSnapshot{tallies.my_kills, tallies.my_assists, tallies.my_deaths, tallies.my_score};

  notices.match_recap_active = false;
  notices.match_recap_timer = 0.0f;
  interp.remote_interp_floor_tick = m.tick.value;
  // Bonuses gathered earlier are shown once and then emptied, so the next round does not repeat
  // them. With none waiting, the current banner and its timer are left alone.
  if (!notices.pending_bonuses.empty()) {
    notices.round_bonus_message = bonus_banner(notices.pending_bonuses);
    notices.round_bonus_timer = kBonusBannerSeconds;
    notices.pending_bonuses.clear();
  }
  notices.round_summary_visible = false;
  notices.match_stat_rows.clear();
  // This flag and the ragdoll one below are requests: the visuals themselves are not cleared in
  // this function.
  effects.pending_clear_round_visuals = true;
  clear_round_queues(effects, events, bots, grenade);
  events.pending_clear_ragdolls = true;
  // Every frame predicted before the reset answers from the old places and health.
  reset_prediction(correction);

  if (harness.test_player) {
    ScenarioLink(harness).record(RoundStarted{m.round_number});
    ScenarioLink(harness).bot_new_life();
  }
  for (const auto& [id, position, yaw] : m.spawns) {
    // The old track and animation belong to the place before the respawn; kept, they could blend
    // the player's movement from there to the spawn point.
    interp.interp_tracks.erase(id);
    animations.remote_anim_states.erase(id);
    // The spawn list covers other players as well, and just the entry with this client's id moves
    // the local player. Without an id, none does.
    if (connection.my_player_id != id) continue;
    // The boundary check dropped a spawn with a non-finite position or yaw.
    player_messages::spawn_reset_local_player(player, local_inventory, position, yaw);
    VLOG_SERVER_INFO(warn, 0, kRoundTarget, "Respawned at [{}, {}, {}] yaw={:.2f}", position.x, position.y, position.z, yaw);
  }
  // Players return to their own view for the new round, while an observer keeps watching as
  // before.
  if (!spectating.observer) correction.pending_spectator_mode = SpectatorMode::None;
}

// Stores the result, clears the bomb, updates the loss streak and builds the summary card. The
// card needs the snapshots from this round's start, so it must be made before the next
// handle_round_start replaces them.
void handle_round_end(MatchStatus& match, MatchNotices& notices, PeerRoster& roster, BombTracking& bomb,
                      ScenarioHarness& harness, const PlayerTallies& tallies, const RemotePlayers& remote,
                      const ConnectionState& connection, const std::string& local_name,
                      const join::ServerWarningGate& warn, const server_msg::RoundEnd& m) {
  match.game_phase = GamePhase::RoundEnd;
  match.red_score = m.red_score;
  match.blue_score = m.blue_score;
  // Taking the larger tick keeps the mark from moving back if a newer bomb state has already been
  // applied.
  bomb.last_bomb_state_tick = std::max(bomb.last_bomb_state_tick, m.tick);
  if (bomb.bomb_state.planted || bomb.dropped_bomb_pose) {
    bomb.bomb_state = proto::BombState{};
    bomb.dropped_bomb_pose.reset();
  }
  // Spectator in the winner field means that neither team won.
  const bool has_winner = m.winner != game::Team::Spectator;
  if (harness.test_player) {
    ScenarioLink(harness).record(MatchResult{std::string(game::team_name(m.winner)),
                                          std::string(proto::round_end_reason_name(m.reason)), m.red_score,
                                          m.blue_score});
    // `has_winner` is needed because an observer's own team is also Spectator, which would
    // otherwise match the winner of a draw and count as a win.
    if (has_winner && m.winner == roster.local_team) ScenarioLink(harness).count_round_won();
  }
  if (roster.local_team != game::Team::Spectator) {
    // An observer does not get this far, so a match with the winner is a real win. With a streak
    // of 2, a win sets it to 0, a loss makes it 3, and a draw leaves it at 2.
    if (m.winner == roster.local_team) {
      roster.consecutive_losses = 0;
      VLOG_SERVER_INFO(warn, 0, kRoundTarget, "Round won! (money update will arrive from server)");
    } else if (has_winner) {
      ++roster.consecutive_losses;
      VLOG_SERVER_INFO(warn, 0, kRoundTarget, "Round lost. (money update will arrive from server)");
    }
  } else {
    VLOG_SERVER_INFO(warn, 0, kRoundTarget, "Round over: {} wins (observing)", game::team_name(m.winner));
  }

  // The draw is tested first, since a drawn round would otherwise read as a loss to a player and
  // as a blue win to an observer.
  const std::string_view header = !has_winner ? "DRAW"
                                  : roster.local_team == game::Team::Spectator
                                      ? (m.winner == game::Team::Red ? "RED TEAM WINS" : "BLUE TEAM WINS")
                                  : m.winner == roster.local_team ? "YOU WIN"
                                                           : "YOU LOSE";
  const RoundMvp mvp = round_mvp(tallies, remote, connection, local_name);
  // The MVP's name is cleaned here because round_mvp hands it over as stored. The finished card
  // stays visible until a round start, a map vote or a match reset hides it.
  notices.round_summary_message = fmt::format(
      "{}\n{}\n\n★ MVP  {}\n{} · {} · {}", header, reason_line(m.reason, has_winner), peer_text(mvp.name),
      count_line(mvp.kills, "kill"), count_line(mvp.assists, "assist"), count_line(mvp.deaths, "death"));
  notices.round_summary_visible = true;
}

}  // namespace varlen::client::round_messages
