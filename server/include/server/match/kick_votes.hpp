#pragma once

// Standing kick marks from the scoreboard, weighted by team (a teammate's mark counts 2, an
// opponent's 1) and re-counted at every change; and reports for cheating or toxicity, which the
// statistics store judges. The store's answers are applied when they arrive.
#include <chrono>
#include <map>
#include <set>

#include "game/protocol/enums.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

inline constexpr u32 kKickVoteMarkLimit = 64;
inline constexpr u32 kReportFilingLimit = 64;
// How long a reliable broadcast goes on being sent (at once, then every 0.1 s seven more times).
// A tally equal to the one still being sent tells no client anything: a take-back flood, each
// re-counting every target, would otherwise multiply into broadcasts by the thousand a second.
inline constexpr std::chrono::milliseconds kTallyRepeatWindow{700};

class KickVotes {
 public:
  explicit KickVotes(Match& match) : m_(match) {}

  std::map<PlayerId, std::set<PlayerId>> kick_votes;  // target -> voters
  std::map<PlayerId, u32> match_kick_vote_counts;
  std::map<PlayerId, u32> match_reports;

  void process_kick_vote(PlayerId voter, PlayerId target, bool mark);
  void reevaluate_kick_votes();
  void process_player_report(PlayerId reporter, PlayerId target, game::protocol::ReportReason reason, bool active);
  // The leave path: the player's own entry, his marks and his mark count go.
  void forget(PlayerId player);
  // Emptied at a map change and the end of a recorded match (the marks themselves stay).
  void clear_counters();

 private:
  void ban_and_kick(PlayerId player, const std::string& name, game::protocol::BanAnnounceReason reason);
  // Broadcasts a target's tally unless the same one is still being sent.
  void broadcast_tally(PlayerId target, u16 points, u16 needed);
  struct SentTally {
    u16 points = 0;
    u16 needed = 0;
    std::chrono::steady_clock::time_point at;
  };
  std::map<PlayerId, SentTally> sent_tallies;
  Match& m_;
};

}  // namespace varlen::server::match
