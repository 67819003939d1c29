#pragma once

// How the match logic writes values into its log lines.
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <glm/vec3.hpp>

#include "game/team.hpp"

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
