#pragma once

// A glass break from the server waiting for its effect, and a flying shard.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::client {

struct PendingGlassBreak {
  glm::vec2 impact_local_xy{0.0f};  // in the pane's own frame, metres from its origin
  glm::vec3 impact_velocity{0.0f};  // handed to the shards near the impact
  game::u32 seed = 0;               // every random choice of the break
  game::u16 pane_id = 0;
  friend bool operator==(const PendingGlassBreak&, const PendingGlassBreak&) = default;
};
struct GlassShard {};

}  // namespace varlen::client
