#pragma once

// The channel a relayed voice frame is heard on.
#include <variant>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::game {

struct VoiceChannel {
  // Heard by the speaker's team wherever they are.
  struct Team {
    friend constexpr bool operator==(const Team&, const Team&) = default;
  };
  // Heard around the speaker's position.
  struct Spatial {
    glm::vec3 position{0.0f};
    friend constexpr bool operator==(const Spatial&, const Spatial&) = default;
  };

  std::variant<Team, Spatial> value;

  friend bool operator==(const VoiceChannel&, const VoiceChannel&) = default;
};

}  // namespace varlen::game
