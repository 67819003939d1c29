/*
 * Runs the recap after a match: it counts the timer down and, once the stat rows are there, writes
 * the local player's record to the stats file one time. stats_written_this_match is the latch for
 * that; it is set before the ranked check and cleared when the recap ends. Expiry also zeroes the
 * round number and both scores.
 */
#include "client/net/game/match_end.hpp"

#include <algorithm>
#include <string>

#include "client/config/local_stats.hpp"
#include "game/log.hpp"

namespace varlen::client {

void recap_countdown(MatchNotices& notices, PlayerTallies& tallies, MatchStatus& match,
                     const LocalInventory& local_inventory, game::Team local_team, std::string_view player_name,
                     const std::function<bool()>& counts_as_official,
                     const std::function<std::optional<std::string>()>& map_key, game::f32 dt) {
  if (!notices.match_recap_active) {
    tallies.stats_written_this_match = false;
    return;
  }
  notices.match_recap_timer -= dt;
  // The negated test ends the recap on a NaN timer too.
  if (!(notices.match_recap_timer > 0.0f)) {
    notices.match_recap_active = false;
    notices.match_recap_timer = 0.0f;
    match.round_number = 0;
    match.red_score = 0;
    match.blue_score = 0;
    tallies.stats_written_this_match = false;
    return;
  }
  // Rows that have not come yet leave the latch open, so a later call can still record them.
  if (notices.match_stat_rows.empty() || tallies.stats_written_this_match) return;
  tallies.stats_written_this_match = true;
  if (!(tallies.server_ranked && !match.unranked_match && counts_as_official())) {
    VLOG_INFO("client::game_net_match", "Unranked server — match not recorded to stats.json");
    return;
  }
  const auto mine =
      std::ranges::find(notices.match_stat_rows, player_name, &game::protocol::MatchStatLine::name);
  if (mine == notices.match_stat_rows.end()) return;
  MatchRecord record;
  record.player_name = std::string(player_name);
  record.ranks = tallies.my_ranks;
  record.career = tallies.my_career;
  record.weapons = local_inventory.my_weapons;
  record.map_key = map_key();
  // A winner of Spectator counts as no win, even if the local team is Spectator as well.
  record.won = notices.recap_winner != game::Team::Spectator && notices.recap_winner == local_team;
  record.now_unix = unix_seconds_now();
  record_match(tallies.local_stats, *mine, record);
  tallies.local_stats.save();
  tallies.stats_panel_dirty = true;
}

}  // namespace varlen::client
