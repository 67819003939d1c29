/*
 * Keeps the running votes to remove players and passes both these votes and player reports on to
 * the stats store, which may answer with a ban. A vote changes the target's voter set, then the
 * whole table is counted again against the current roster; the new tallies go to the clients and
 * targets over the threshold are kicked. Store answers arrive later through m_.queries, which
 * Match::tick polls, so their handlers capture ids and copied names, not roster pointers. When a
 * player leaves, forget must run before the recount, or his marks and his own entry would still be
 * there.
 */
#include "server/match/kick_votes.hpp"
#include "game/log.hpp"

#include <fmt/format.h>

#include "log_text.hpp"
#include "server/match/match.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

namespace {

bool kick_votes_on_team(const proto::NetworkPlayer* p) {
  return p != nullptr && (p->team == Team::Red || p->team == Team::Blue);
}

// The fallback serves the delayed verdict handlers: by then the player may be gone from the
// roster, and the name saved at the request is used instead.
std::string kick_votes_name(ServerServices& s, PlayerId player, const std::string& fallback = {}) {
  const proto::NetworkPlayer* p = s.game_state().get_player(player);
  return p ? p->name : fallback;
}

}  // namespace

void KickVotes::process_kick_vote(PlayerId voter, PlayerId target, bool mark) {
  ServerServices& s = m_.services;
  const game::GameState& gs = s.game_state();
  if (voter == target || gs.players.empty()) return;
  const proto::NetworkPlayer* t = gs.get_player(target);
  const proto::NetworkPlayer* v = gs.get_player(voter);
  if (t == nullptr || v == nullptr || v->team == Team::Spectator || t->team == Team::Spectator) return;
  // Only marks use up the allowance, so a vote can be withdrawn even after the limit is reached.
  // The old count is compared: with a limit of 3, counts 0, 1 and 2 pass and the fourth mark is
  // dropped before it can create an entry for the target.
  if (mark && match_kick_vote_counts[voter]++ >= kKickVoteMarkLimit) return;
  // The lookup creates an empty set for a new target. A withdrawal without an earlier mark leaves
  // it empty, and the recount then deletes it.
  std::set<PlayerId>& voters = kick_votes[target];
  if (!mark) {
    voters.erase(voter);
    return reevaluate_kick_votes();
  }
  // A repeated mark is not sent to the store a second time, but it still triggers a recount.
  if (!voters.insert(voter).second) return reevaluate_kick_votes();
  // Without a stats id for both players the vote counts in this match only.
  const auto voter_id = m_.recorder.stats_client_id_of(voter);
  const auto target_id = m_.recorder.stats_client_id_of(target);
  if (voter_id && target_id) {
    auto [tx, rx] = stats::make_reply_channel<stats::KickVoteVerdict>();
    s.stats().send(stats::Request::RecordKickVote{std::move(tx), *voter_id, *target_id});
    const std::string name = v->name;
    m_.queries.add<stats::KickVoteVerdict>(std::move(rx), [this, voter, name](std::optional<stats::KickVoteVerdict> verdict) {
      // No answer from the store means no ban.
      if (!verdict || !verdict->voter_banned) return;
      const std::string now_name = kick_votes_name(m_.services, voter, name);
      VLOG_WARN("server::match::kick_votes", "[MODERATION] banned {} for vote-kick abuse ({} distinct targets in 7d)", now_name,
                            verdict->targets);
      m_.services.send_server_chat_to_all(fmt::format("[MODERATION] banned {} for vote-kick abuse", now_name));
      m_.services.announce_ban(now_name, proto::BanAnnounceReason::CoordinatedKick, true);
      m_.kick_player_now(voter);
    });
  }
  // Counted now; a ban the store decides later removes the mark with the voter.
  reevaluate_kick_votes();
}

// Recounts each target from the current roster instead of adjusting stored totals, so team changes
// and departures are taken in. The kicks wait until the counting loop is over, because removing a
// player may change the roster and the table it is reading.
void KickVotes::reevaluate_kick_votes() {
  ServerServices& s = m_.services;
  // The ids are copied first because the loop below erases entries from kick_votes.
  std::vector<PlayerId> targets;
  for (const auto& [t, voters] : kick_votes) targets.push_back(t);
  std::vector<PlayerId> kicks;
  for (PlayerId target : targets) {
    const game::GameState& gs = s.game_state();
    const proto::NetworkPlayer* t = gs.get_player(target);
    std::set<PlayerId>& voters = kick_votes[target];
    if (voters.empty() || gs.players.empty() || t == nullptr || t->team == Team::Spectator) {
      kick_votes.erase(target);
      broadcast_tally(target, 0, 0);
      continue;
    }
    // The target himself is part of his team's size, though his own vote never counts.
    u32 team_size = 0;
    for (const auto& [id, p] : gs.players) team_size += p.team == t->team ? 1 : 0;
    u32 points = 0;
    for (PlayerId voter : voters) {
      const proto::NetworkPlayer* v = gs.get_player(voter);
      if (voter == target || !kick_votes_on_team(v)) continue;
      // A teammate's vote weighs 2, an opponent's 1.
      points += v->team == t->team ? 2 : 1;
    }
    // Rounds the team size up to an even number, which takes half the team in teammates' votes. A
    // team of 5 gives (5 + 1) & ~1 = 6: three teammates, or two teammates and two opponents. A
    // team of 4 gives 4, which four opponents reach alone.
    const u32 needed = (team_size + 1) & ~1u;
    const auto clamp16 = [](u32 x) { return static_cast<u16>(std::min<u32>(x, 0xFFFF)); };
    broadcast_tally(target, clamp16(points), clamp16(needed));
    if (points >= needed) kicks.push_back(target);
  }
  for (PlayerId target : kicks) {
    const std::string name = kick_votes_name(s, target);
    s.send_server_chat_to_all(fmt::format("{} was vote-kicked", name));
    s.announce_ban(name, proto::BanAnnounceReason::VoteKick, false);
    // Erased before the kick, so that a recount started by the departure does not find the same
    // target over the threshold again.
    kick_votes.erase(target);
    broadcast_tally(target, 0, 0);
    m_.kick_player_now(target);
  }
}

void KickVotes::broadcast_tally(PlayerId target, u16 points, u16 needed) {
  const auto now = m_.services.now();
  auto [sent, fresh] = sent_tallies.try_emplace(target);
  // An unchanged tally is held back only within the window after the last one sent; new numbers go
  // out at once. A clock reading earlier than the stored time also lets the message through.
  if (!fresh && sent->second.points == points && sent->second.needed == needed && now >= sent->second.at &&
      now - sent->second.at < kTallyRepeatWindow)
    return;
  sent->second = {points, needed, now};
  m_.services.broadcast_reliable(proto::ServerMessage::KickVoteTally{target, points, needed});
}

void KickVotes::ban_and_kick(PlayerId player, const std::string& name, proto::BanAnnounceReason reason) {
  m_.services.announce_ban(name, reason, true);
  m_.kick_player_now(player);
}

// Reports have no tally in the match: they go to the store, whose verdict decides on bans for
// either side. Both players must be on a team and have a client, and these checks come before the
// limit so that a refused report costs nothing.
void KickVotes::process_player_report(PlayerId reporter, PlayerId target, proto::ReportReason reason, bool active) {
  ServerServices& s = m_.services;
  const game::GameState& gs = s.game_state();
  if (reporter == target || gs.players.empty()) return;
  const proto::NetworkPlayer* r = gs.get_player(reporter);
  const proto::NetworkPlayer* t = gs.get_player(target);
  if (!kick_votes_on_team(r) || !kick_votes_on_team(t)) return;
  const auto rc = s.client(reporter);
  const auto tc = s.client(target);
  if (!rc || !tc) return;
  if (active && match_reports[reporter]++ >= kReportFilingLimit) return;
  const std::string reason_debug = reason == proto::ReportReason::Cheating ? "Cheat" : "Toxic";
  // Target 5 and reporter 3 give (5 << 32) | 3, so one reporter's lines about two targets do not
  // suppress each other.
  VLOG_PLAYER_INFO(m_.services, (u64{target.value} << 32) | reporter.value, "server::match::kick_votes",
                   "report: {} {} {} for {}", reporter.to_string(),
                   active ? "reported" : "withdrew report of", t->name, reason_debug);
  auto [tx, rx] = stats::make_reply_channel<stats::ReportVerdict>();
  s.stats().send(stats::Request::RecordReport{std::move(tx), rc->client_id, tc->client_id,
                                              reason == proto::ReportReason::Cheating ? stats::ReportReason::Cheat
                                                                                      : stats::ReportReason::Toxic,
                                              active});
  const std::string target_name = t->name;
  const std::string reporter_name = r->name;
  m_.queries.add<stats::ReportVerdict>(
      std::move(rx), [this, reporter, target, target_name, reporter_name](std::optional<stats::ReportVerdict> answer) {
        // A store that could not answer gives the default verdict, as its blocking query would.
        const std::optional<stats::ReportVerdict> v = answer.value_or(stats::ReportVerdict{});
        ServerServices& s = m_.services;
        s.send_reliable(reporter, proto::ServerMessage::ReportMask{target, v->mask});
        if (v->target_banned) {
          const std::string name = kick_votes_name(s, target, target_name);
          VLOG_WARN("server::match::kick_votes", "[MODERATION] banned {} — {} distinct toxicity reporters in 7d", name, v->reporters);
          s.send_server_chat_to_all(fmt::format("[MODERATION] banned {}", name));
          ban_and_kick(target, name, proto::BanAnnounceReason::CommunityToxic);
        }
        if (v->reporter_banned) {
          const std::string name = kick_votes_name(s, reporter);
          VLOG_WARN("server::match::kick_votes", "[MODERATION] banned {} for report abuse (farming reports)", name);
          s.send_server_chat_to_all(fmt::format("[MODERATION] banned {} for report abuse", name));
          ban_and_kick(reporter, name, proto::BanAnnounceReason::ReportAbuse);
        }
      });
}

// Removes the player both as a target and as a voter, and drops targets left without voters.
// Nothing is counted or sent here; after_player_left does the recount.
void KickVotes::forget(PlayerId player) {
  kick_votes.erase(player);
  for (auto it = kick_votes.begin(); it != kick_votes.end();) {
    it->second.erase(player);
    it = it->second.empty() ? kick_votes.erase(it) : std::next(it);
  }
  match_kick_vote_counts.erase(player);
  // Counted by player id, and one who comes back gets a new id: his count goes with him.
  match_reports.erase(player);
  sent_tallies.erase(player);
}

// Gives everybody a fresh allowance of marks and reports. The votes already cast stay.
void KickVotes::clear_counters() {
  match_kick_vote_counts.clear();
  match_reports.clear();
}

}  // namespace varlen::server::match
