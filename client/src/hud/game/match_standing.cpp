#include "client/hud/game/match_standing.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "client/hud/map_names.hpp"
#include "client/hud/match_recap.hpp"
#include "client/hud/notices.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace match_standing_cpp {

bool objective_phase(GamePhase phase) { return phase == GamePhase::BuyPhase || phase == GamePhase::Playing; }

}  // namespace match_standing_cpp

std::string plant_obligation_suffix(const BombTracking& bomb, const MatchStatus& match,
                                    game::Team local_team) {
  if (bomb.bomb_state.planted) return {};
  if (local_team == game::Team::Spectator)
    return match.round_attacker_team
               ? fmt::format(" · {} HAS C4", *match.round_attacker_team == game::Team::Red ? "RED" : "BLUE")
               : std::string();
  if (!match_standing_cpp::objective_phase(match.game_phase) || !match.round_attacker_team) return {};
  const bool attacking = local_team == *match.round_attacker_team;
  const bool ours = bomb.bomb_carrier_team == local_team;
  if (attacking) return ours ? " · PLANT BOMB" : " · RECOVER BOMB";
  return ours ? " · HIDE OR PLANT BOMB" : " · PROTECT BOMB SITES";
}

RosterStatus comp_roster_status(const RemotePlayers& remote, const MatchStatus& match,
                                game::Team local_team) {
  game::u32 red = 0, blue = 0;
  const auto count = [&](game::Team team) {
    red += team == game::Team::Red ? 1 : 0;
    blue += team == game::Team::Blue ? 1 : 0;
  };
  for (const auto& [id, player] : remote.remote_players) count(player.team);
  count(local_team);
  if (red == match.team_size && blue == match.team_size) return RosterFull{};
  if (red < match.team_size && red == blue && red > 0) return RosterShortStart{red};
  return RosterWaiting{fmt::format("need {}v{} — teams are {}v{} ({}/{} players)", match.team_size,
                                   match.team_size, red, blue, red + blue, 2 * match.team_size)};
}

void recap_countdown(MatchNotices& notices, PlayerTallies& tallies, MatchStatus& match, const LocalArms& arms,
                     const MapScene& map, game::Team local_team, std::string_view player_name,
                     const std::function<bool()>& counts_as_official, game::f32 dt) {
  if (!notices.match_recap_active) {
    tallies.stats_written_this_match = false;
    return;
  }
  notices.match_recap_timer -= dt;
  if (!(notices.match_recap_timer > 0.0f)) {
    notices.match_recap_active = false;
    notices.match_recap_timer = 0.0f;
    match.round_number = 0;
    match.red_score = 0;
    match.blue_score = 0;
    tallies.stats_written_this_match = false;
    return;
  }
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
  record.weapons = arms.my_weapons;
  if (const auto map_name = current_map_name(map.current_map_path))
    record.map_key = prettify_map_name(*map_name);
  record.won = notices.recap_winner != game::Team::Spectator && notices.recap_winner == local_team;
  record.now_unix = unix_seconds_now();
  record_match(tallies.local_stats, *mine, record);
  tallies.local_stats.save();
  tallies.stats_panel_dirty = true;
}

}  // namespace varlen::client
