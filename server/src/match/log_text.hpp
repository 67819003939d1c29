#pragma once

// How the match logic writes values into its log lines.
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <glm/vec3.hpp>

#include "game/log_gate.hpp"
#include "game/team.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

// "[1.0, 2.5, -3.0]"
inline std::string vec_text(glm::vec3 v) { return fmt::format("[{:.1f}, {:.1f}, {:.1f}]", v.x, v.y, v.z); }

// "RED", "BLUE", "SPEC": the team in admin output and match-end lines.
inline std::string_view team_short_text(game::Team team) {
  switch (team) {
    case game::Team::Red:
      return "RED";
    case game::Team::Blue:
      return "BLUE";
    default:
      return "SPEC";
  }
}

}  // namespace varlen::server::match

// A line a player's message causes, through the services' gate: once a second per line and
// `subject` (the player's number, with what the line is about above its 32 bits where a player
// does several such things at once).
#define VLOG_PLAYER_WARN(services, subject, target, ...) \
  VLOG_WARN_ABOUT((services).player_lines(), subject, (services).now(), target, __VA_ARGS__)
#define VLOG_PLAYER_INFO(services, subject, target, ...) \
  VLOG_INFO_ABOUT((services).player_lines(), subject, (services).now(), target, __VA_ARGS__)
