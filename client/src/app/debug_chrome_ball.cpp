// The chrome ball of `--debug-ibl` once the scene and the camera exist (map/game/chrome_ball),
// with a line a while about what it waits for.
#include "client/app/game_struct.hpp"
#include "client/map/game/chrome_ball.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

void Game::spawn_debug_chrome_ball(torvu::PluginContext& context) {
  const auto wait = [&](u8 line, std::string_view text) {
    if (frame_stats.frame_count % 120 != 0) return;
    const std::pair<u8, u64> at{line, frame_stats.frame_count};
    if (debug_ibl_last_wait == at) return;
    debug_ibl_last_wait = at;
    VLOG_INFO("client::game_misc", "{}", text);
  };
  if (scene.is_none()) return wait(0, "DEBUG_IBL: waiting for scene to come up...");
  if (camera.is_none()) return wait(1, "DEBUG_IBL: scene up but camera handle is NONE...");
  torvu::Scene* game_scene = context.scenes.try_get(scene);
  if (game_scene == nullptr) torvu::panic(fmt::format("no scene at {}", scene.index()));

  spawn_chrome_ball(map_tools, map_scene, game_scene->graph, camera);
}

}  // namespace varlen::client
