#pragma once

// The rated match lines that ratings are computed from, kept in memory by the store thread: for
// every mode and player the skill ratings and end times of his newest rated lines (at most the
// rank window), and which players the server spawned as bots. Ranking a player then costs one
// pass over the players of the mode instead of a scan of every match line. The index follows
// the store's own writes and is reloaded when another connection has changed the file.
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "sqlite.hpp"
#include "stats/records.hpp"

namespace varlen::stats {

class RankIndex {
 public:
  struct Line {
    f64 skill_rating = 0.0;
    i64 ended_at = 0;
  };

  // Reads every mode's windows and the bot marks.
  static Fallible<RankIndex> load(sql::Connection& connection);

  // A rated line newer than every line already held (match ids only grow).
  void add_line(std::string_view mode, i64 user_id, f64 skill_rating, i64 ended_at);
  void set_bot(i64 user_id, bool is_bot);

  // `user` is none for a client id without a users row.
  RankSummary rank(std::optional<i64> user, std::string_view mode, bool requester_is_bot, i64 now) const;

 private:
  std::unordered_map<std::string, std::unordered_map<i64, std::deque<Line>>> modes_;  // newest line first
  std::unordered_set<i64> bots_;
};

}  // namespace varlen::stats
