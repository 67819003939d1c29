// The hook after each step: on the first step of each drawn frame, the bodies' corrections and
// their finished poses (game/character/step_pose), for the time of the steps since.
#include <chrono>
#include <optional>

#include "client/app/game_struct.hpp"
#include "client/state/run/frame_stats.hpp"
#include "game/character/step_pose.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/engine/task_pool_handler.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

torvu::GameResult Game::post_update(torvu::PluginContext& context) {
  if (!initialized || scene.is_none() || !character_manager || !presents_characters) return {};
  // Posed once per drawn frame, for the time of the steps since: a pose no frame shows is not
  // worked out.
  const std::optional<f32> owed = frame_stats.crowd_pose_gate.open(frame_stats.frames_drawn, context.dt);
  if (!owed) return {};
  const f64 now = std::chrono::duration<f64>(run_services.monotonic_clock().time_since_epoch()).count();
  game::pose_after_step(context.scenes.pool.borrow_mut(scene).graph, *character_manager, *owed, now,
                        context.task_pool.task_pool().get());
  return {};
}

}  // namespace varlen::client
