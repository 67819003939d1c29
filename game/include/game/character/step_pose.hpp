#pragma once

// After each step the animated bodies are corrected where animation alone cannot know the world:
// recoil, feet on the ground, aim, the support hand on the weapon and hit reactions; then every
// bone's finished pose is recorded for the drawn frames to blend, which they do before drawing.
#include "torvu-core/types.hpp"

namespace torvu {
class Graph;
class TaskPool;
}  // namespace torvu

namespace varlen::game {

class CharacterManager;

// One step of `dt` seconds over every body of `manager`: a crowd's far bodies are posed on one
// frame of a few and keep the pose caught on the others; the bodies posed this step have their
// bones recorded at `now` (seconds of the monotonic clock). The bodies' machines are evaluated on
// threads of `pool` too (none: the caller alone), with the very poses of one by one.
void pose_after_step(torvu::Graph& graph, CharacterManager& manager, torvu::f32 dt, torvu::f64 now,
                     torvu::TaskPool* pool = nullptr);
// Every body's bones put between the last two recorded poses at `render_time` (seconds of the same
// clock), as far past the older one as the time since it allows, at most at the newer one. Bodies
// with no older pose are left alone.
void blend_recorded_poses(torvu::Graph& graph, CharacterManager& manager, torvu::f64 render_time);

}  // namespace varlen::game
