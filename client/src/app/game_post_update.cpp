// The hook after each step: the bodies' corrections and their finished poses
// (game/character/step_pose).
#include <chrono>

#include "client/app/game_struct.hpp"
#include "game/character/step_pose.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

torvu::GameResult Game::post_update(torvu::PluginContext& context) {
  if (!initialized || scene.is_none() || !remote.character_manager || !presents_characters) return {};
  const f64 now = std::chrono::duration<f64>(run_services.monotonic_clock().time_since_epoch()).count();
  game::pose_after_step(context.scenes.pool.borrow_mut(scene).graph, *remote.character_manager, context.dt,
                        now);
  return {};
}

}  // namespace varlen::client
