#pragma once

// After each step the animated bodies are corrected where animation alone cannot know the world:
// recoil, feet on the ground, aim, the support hand on the weapon and hit reactions; then every
// bone's finished pose is recorded for the drawn frames to blend.
#include "torvu-core/types.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::game {

class CharacterManager;

// One step of `dt` seconds over every body of `manager`: a crowd's far bodies are posed on one
// frame of a few and keep the pose caught on the others; the bodies posed this step have their
// bones recorded at `now` (seconds of the monotonic clock).
void pose_after_step(torvu::Graph& graph, CharacterManager& manager, torvu::f32 dt, torvu::f64 now);

}  // namespace varlen::game
