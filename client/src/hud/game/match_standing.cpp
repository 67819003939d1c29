/*
 * Derives the bomb reminder and the state of the team rosters from the match records, keeping no
 * state of its own; hud_reads calls both functions anew for every HUD refresh.
 */
#include "client/hud/game/match_standing.hpp"

#include <fmt/format.h>

namespace varlen::client {

namespace match_standing_cpp {

bool objective_phase(GamePhase phase) { return phase == GamePhase::BuyPhase || phase == GamePhase::Playing; }

}  // namespace match_standing_cpp

std::string plant_obligation_suffix(const BombTracking& bomb, const MatchStatus& match,
                                    game::Team local_team) {
  if (bomb.bomb_state.planted) return {};
  // Spectators are answered before the phase check, so they see the holder in any phase once the
  // attacking team is known.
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
  // The local player is added on top of the remote ones, so he must not be in that map too, or he
  // would count twice.
  count(local_team);
  if (red == match.team_size && blue == match.team_size) return RosterFull{};
  // With a team size of 5, 3v3 gives a short start of 3, while 3v2 waits with "(5/10 players)". An
  // empty 0v0 also waits.
  if (red < match.team_size && red == blue && red > 0) return RosterShortStart{red};
  return RosterWaiting{fmt::format("need {}v{} — teams are {}v{} ({}/{} players)", match.team_size,
                                   match.team_size, red, blue, red + blue, 2 * match.team_size)};
}

}  // namespace varlen::client
