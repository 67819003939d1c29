/*
 * Keeps a window of the newest rated lines per mode and player, and computes ratings and places
 * from these windows. load fills the windows and the bot marks from the database, add_line and
 * set_bot bring in later changes, and rank only reads. Both ways of filling put the newest line in
 * front and stop at kRankWindow lines. A rating is the plain average of a window, passed through
 * decayed_rating with the time of its latest line.
 */
#include "rank_index.hpp"

#include <algorithm>
#include <deque>

#include "ranks.hpp"

namespace varlen::stats {

namespace {

struct WindowFigures {
  f64 average = kDefaultRating;
  usize count = 0;
  i64 last = 0;
};

// An empty window gives the default rating with `now` as its last time, so no idle time is
// counted. The latest time is searched for, because the window is ordered by match and not by end
// time.
WindowFigures window_figures(const std::deque<RankIndex::Line>& lines, i64 now) {
  WindowFigures figures;
  figures.last = now;
  if (lines.empty()) return figures;
  f64 sum = 0.0;
  i64 last = lines.front().ended_at;
  for (const RankIndex::Line& line : lines) {
    sum += line.skill_rating;
    last = std::max(last, line.ended_at);
  }
  figures.average = sum / static_cast<f64>(lines.size());
  figures.count = lines.size();
  figures.last = last;
  return figures;
}

}  // namespace

Fallible<RankIndex> RankIndex::load(sql::Connection& connection) {
  RankIndex index;
  auto lines = connection.prepare(
      "SELECT m.mode, mp.user_id, mp.skill_rating, m.ended_at FROM match_players mp"
      " JOIN matches m ON m.id = mp.match_id WHERE mp.won IS NOT NULL ORDER BY mp.match_id DESC");
  if (!lines) return std::unexpected(failed("stats: rating query failed", lines.error()));
  while (true) {
    auto row = lines->step();
    if (!row) return std::unexpected(failed("stats: rating query failed", row.error()));
    if (!*row) break;
    std::deque<Line>& window = index.modes_[lines->column_text(0)][lines->column_i64(1)];
    // Newest first: older lines only fill a window that is not full yet.
    if (window.size() < static_cast<usize>(kRankWindow)) {
      window.push_back(Line{lines->column_f64(2), lines->column_i64(3)});
    }
  }
  auto bots = connection.prepare("SELECT id FROM users WHERE is_bot != 0");
  if (!bots) return std::unexpected(failed("stats: rating query failed", bots.error()));
  while (true) {
    auto row = bots->step();
    if (!row) return std::unexpected(failed("stats: rating query failed", row.error()));
    if (!*row) break;
    index.bots_.insert(bots->column_i64(0));
  }
  return index;
}

void RankIndex::add_line(std::string_view mode, i64 user_id, f64 skill_rating, i64 ended_at) {
  auto found = modes_.find(std::string(mode));
  if (found == modes_.end()) found = modes_.emplace(std::string(mode), std::unordered_map<i64, std::deque<Line>>{}).first;
  std::deque<Line>& window = found->second[user_id];
  window.push_front(Line{skill_rating, ended_at});
  // The oldest line sits at the back and is the one dropped, which holds only if lines are added
  // in match order.
  if (window.size() > static_cast<usize>(kRankWindow)) window.pop_back();
}

void RankIndex::set_bot(i64 user_id, bool is_bot) {
  if (is_bot) {
    bots_.insert(user_id);
  } else {
    bots_.erase(user_id);
  }
}

// The place is 1 plus the number of eligible players rated strictly higher, so ties share a place:
// 1600, 1500 and 1500 give 1, 2 and 2.
RankSummary RankIndex::rank(std::optional<i64> user, std::string_view mode, bool requester_is_bot, i64 now) const {
  const auto players = modes_.find(std::string(mode));
  WindowFigures own;
  own.last = now;
  if (user && players != modes_.end()) {
    if (const auto found = players->second.find(*user); found != players->second.end()) {
      own = window_figures(found->second, now);
    }
  }
  const f64 rating = decayed_rating(own.average, own.last, now);
  const usize minimum = static_cast<usize>(requester_is_bot ? kRankMinMatchesBot : kRankMinMatchesHuman);

  u32 total = 0;
  u32 above = 0;
  if (players != modes_.end()) {
    for (const auto& [id, lines] : players->second) {
      if (lines.size() < minimum) continue;
      // A human is compared with humans only, a bot with both, and the minimum of matches also
      // follows the requester.
      if (!requester_is_bot && bots_.contains(id)) continue;
      ++total;
      // The requester's own figures are the ones computed above: never above himself.
      if (user && id == *user) continue;
      const WindowFigures figures = window_figures(lines, now);
      if (decayed_rating(figures.average, figures.last, now) > rating) ++above;
    }
  }
  RankSummary summary;
  summary.rating = static_cast<f32>(rating);
  // 0 means unranked for too few lines; `total` then leaves the requester out as well.
  summary.rank = own.count < minimum ? 0 : above + 1;
  summary.total = total;
  return summary;
}

}  // namespace varlen::stats
