// Where the viewed player is and how the round stands: the area callout, the audio probe line,
// the round state with its objective, the two scores and the spectator line.
#include <cmath>

#include <fmt/format.h>

#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/hud_values.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/state/received/peer_text.hpp"
#include "client/state/connection/map_areas.hpp"

namespace varlen::client {

namespace hud_round_lines_cpp {

// Neutral colour, used for the state line when neither side's colour applies and for the score of
// a team the local player is not on.
constexpr torvu::Color kWhite{255, 255, 255, 255};

std::string_view phase_name(GamePhase phase) {
  switch (phase) {
    case GamePhase::Warmup:
      return "WARMUP";
    case GamePhase::BuyPhase:
      return "BUY PHASE";
    case GamePhase::Playing:
      return "ROUND";
    case GamePhase::RoundEnd:
      return "ROUND END";
  }
  // Reached only by a value outside the four enumerators. The switch has no default, so a compiler
  // that checks enum switches can point out a newly added phase.
  return "";
}

std::string_view team_label(game::Team team) {
  switch (team) {
    case game::Team::Red:
      return "RED";
    case game::Team::Blue:
      return "BLUE";
    case game::Team::Spectator:
      return "SPEC";
  }
  return "";
}

// The phases in which the state line may take an attacker or defender colour; warmup and round end
// stay white.
bool objective_phase(GamePhase phase) { return phase == GamePhase::BuyPhase || phase == GamePhase::Playing; }

std::string round_state(const HudReads& game) {
  // Whole seconds of the phase timer, shared by the clock in a running round and the plain count
  // in the buy and round-end phases.
  const i32 seconds = hud_whole(game.match.phase_timer);
  switch (game.match.game_phase) {
    case GamePhase::Warmup:
      return game.match.total_players >= 2 ? "WARMUP" : "WAITING FOR PLAYERS...";
    case GamePhase::Playing:
      // A planted bomb replaces the round clock. The ceiling keeps a started second on display, so
      // 0.4 s left reads 1 and not 0.
      if (game.bomb_state.planted)
        return fmt::format("DETONATION IN {}", hud_whole(std::ceil(game.bomb_state.timer)));
      // Minutes and seconds are padded to two digits: 95 seconds in round 7 gives "ROUND 7 01:35",
      // followed by the plant obligation suffix.
      return fmt::format("{} {} {:02}:{:02}{}", phase_name(game.match.game_phase), game.match.round_number,
                         seconds / 60, seconds % 60, game.plant_obligation_suffix);
    case GamePhase::BuyPhase:
    case GamePhase::RoundEnd:
      break;
  }
  return fmt::format("{} {}{}", phase_name(game.match.game_phase), seconds, game.plant_obligation_suffix);
}

// Colours the line by the local player's task: orange when attacking, green when defending. A
// planted bomb, a spectator, an unset attacker team or a phase without an objective gives white.
// The unset case must be tested before the optional is dereferenced below.
torvu::Color round_state_color(const HudReads& game) {
  if (game.bomb_state.planted || game.local_team == game::Team::Spectator ||
      !objective_phase(game.match.game_phase) || !game.match.round_attacker_team)
    return kWhite;
  return game.local_team == *game.match.round_attacker_team ? torvu::Color{255, 180, 70, 255}
                                                            : torvu::Color{80, 220, 80, 255};
}

std::string spectator_line(const HudReads& game) {
  // Each prefix ends in one space, which the branch for an unknown player relies on.
  const std::string_view prefix =
      !game.observer ? "SPECTATING: " : (game.director_auto ? "[AUTO] ▶ " : "[MANUAL] ▶ ");
  if (game.spectator_mode == SpectatorMode::FreeRoam)
    return game.observer && game.director_auto ? "[AUTO] ▶ waiting for players…" : "FREE CAM";
  // No followed id and an id absent from the remote players both end up as end(), so one test
  // covers the two cases.
  const auto followed =
      game.spectated_player_id ? game.remote.remote_players.find(*game.spectated_player_id) : game.remote.remote_players.end();
  // Without a name the trailing space is dropped, leaving "SPECTATING:" for example. Cutting one
  // byte is correct because the last character is an ASCII space, not the multi-byte arrow.
  if (followed == game.remote.remote_players.end()) return std::string(prefix.substr(0, prefix.size() - 1));
  const std::string name = peer_text(followed->second.name);
  return game.observer ? fmt::format("{}{} ({})", prefix, name, team_label(followed->second.team))
                       : fmt::format("{}{}", prefix, name);
}

}  // namespace hud_round_lines_cpp

namespace hud_refresh {

void round_lines(const Step& step) {
  using namespace hud_round_lines_cpp;
  const HudReads& game = step.game;
  // Each widget is optional, and a none handle skips its block.
  if (!step.hud.area_callout_text.is_none()) {
    // Stays empty when there is no target or no callout matches, and is still sent, so the
    // previous area name does not linger.
    std::string text;
    if (step.local != nullptr) {
      text = game.current_area.value_or("");
    } else if (step.remote != nullptr) {
      // The lookup point is raised 0.9 above the followed player's position. The local player's
      // area is instead read ready-made from current_area.
      if (const std::string* callout = resolve_callout(step.remote->position + glm::vec3(0.0f, 0.9f, 0.0f), game.areas))
        text = *callout;
    }
    step.set_text(step.hud.area_callout_text, std::move(text));
  }
  if (!step.hud.spatial_probe_text.is_none()) {
    step.set_visibility(step.hud.spatial_probe_text, game.spatial_probe_status != nullptr);
    // The status pointer may be null, so it is dereferenced only while the line is visible.
    if (game.spatial_probe_status != nullptr)
      step.set_text(step.hud.spatial_probe_text, *game.spatial_probe_status);
  }
  if (!step.hud.round_state_text.is_none()) {
    // The line gives way to the match recap, and its text and colour are left as they were until
    // it returns.
    step.set_visibility(step.hud.round_state_text, !step.notices.match_recap_active);
    if (!step.notices.match_recap_active) {
      step.set_text(step.hud.round_state_text, round_state(game));
      step.send_foreground(step.hud.round_state_text, round_state_color(game));
    }
  }
  if (!step.hud.score_red_text.is_none()) {
    step.set_text(step.hud.score_red_text, fmt::format("RED {}", game.match.red_score));
    // Only the local player's own team score is tinted; a spectator sees both in white.
    step.send_foreground(step.hud.score_red_text,
                         game.local_team == game::Team::Red ? torvu::Color{220, 80, 80, 255} : kWhite);
  }
  if (!step.hud.score_blue_text.is_none()) {
    step.set_text(step.hud.score_blue_text, fmt::format("{} BLUE", game.match.blue_score));
    step.send_foreground(step.hud.score_blue_text,
                         game.local_team == game::Team::Blue ? torvu::Color{100, 150, 255, 255} : kWhite);
  }
  if (!step.hud.spec_info_text.is_none()) {
    const bool shown =
        game.spectator_mode == SpectatorMode::FollowPlayer || game.spectator_mode == SpectatorMode::FreeRoam;
    step.set_visibility(step.hud.spec_info_text, shown);
    if (shown) step.set_text(step.hud.spec_info_text, spectator_line(game));
  }
}

}  // namespace hud_refresh

}  // namespace varlen::client
