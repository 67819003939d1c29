// Before each redraw: what depends on the frame's wall-clock moment rather than on the 192 Hz
// steps.
#include <algorithm>
#include <chrono>

#include "app/node_writes.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "client/fx/game/remote_draw.hpp"
#include "client/tick/game/camera.hpp"
#include "client/tick/game/frame_update.hpp"
#include "game/character/character_manager.hpp"
#include "game/character/step_pose.hpp"
#include "game/time_units.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_render_prep_cpp {

// Clock times are kept in double: at 100,000 s a float steps by about 7.8 ms, more than one 192 Hz
// tick of about 5.2 ms. The float twin below only divides short intervals.
constexpr f64 kTickSeconds = 1.0 / static_cast<f64>(game::kTicksPerSecond);
constexpr f32 kTickSecondsF32 = game::kTickSeconds;

f64 seconds_of(Instant t) { return std::chrono::duration<f64>(t.time_since_epoch()).count(); }

// Gives zero instead of a negative span when `later` is not after `earlier`.
f32 seconds_between(Instant later, Instant earlier) {
  return later > earlier ? std::chrono::duration<f32>(later - earlier).count() : 0.0f;
}

// The remote players' render clock at `now` and their drawn positions glided toward it.
void smooth_remote_players(Game& game, torvu::PluginContext& context, Instant now) {
  // Until a first snapshot has arrived the render clock stays put, but the draw call below still
  // runs.
  if (game.interp.last_snapshot_recv)
    snapshot_messages::advance_remote_interpolation(game.interp, game.remote, game.remote_anims, game.connection, now,
                                                    /*frame_update=*/false, game.config.net_sim_trace);
  const bool has_scene = !game.scene.is_none();
  draw_remote_players(
      game.interp, game.remote_anims, game.figures, game.remote,
      RemoteDrawFrame{.graph = has_scene ? &context.scenes.pool.borrow_mut(game.scene).graph : nullptr,
                      .now = now,
                      .presents_characters = game.presents_characters,
                      .trace = game.config.net_sim_trace,
                      .diagnostic_lines = &game.diagnostic_lines,
                      .characters = game.character_manager.get()});
}

}  // namespace game_render_prep_cpp

// Grading, the frame record and the custom shaders need no scene, so they come before the early
// return; poses, camera and remote players write into the scene's graph and come after it.
torvu::GameResult Game::before_rendering(torvu::PluginContext& context) {
  using namespace game_render_prep_cpp;
  if (const auto* graphics = context.graphics_context.as_initialized();
      graphics && graphics->renderer && graphics->renderer->scene_renderer)
    graphics->renderer->scene_renderer->set_world_grading(
        {settings.world_saturation, settings.world_brightness});
  // Read once and shared by all the steps below, so shaders, poses, camera and remote players show
  // the same moment.
  const Instant now = run_services.monotonic_clock();
  record_drawn_frame(frame_stats, prediction, now);

  if (map_scene.custom_shaders) {
    CustomShaderSystem& shaders = *map_scene.custom_shaders;
    shaders.update_per_frame(now);
    if (const auto* graphics = context.graphics_context.as_initialized(); graphics && !shaders.animated.empty()) {
      const glm::uvec2 size = graphics->window->inner_size();
      // A window with a zero side leaves the shaders the viewport they had.
      if (size.x != 0 && size.y != 0) shaders.set_viewport(static_cast<f32>(size.x), static_cast<f32>(size.y));
    }
  }

  if (scene.is_none()) return {};
  torvu::Graph& graph = context.scenes.pool.borrow_mut(scene).graph;

  // Asks for the poses one tick before now, in seconds of the same clock that `post_update` hands
  // to `pose_after_step`, so the two times can be compared.
  if (character_manager && !character_manager->characters().empty())
    game::blend_recorded_poses(graph, *character_manager, seconds_of(now) - kTickSeconds);

  // A light-probe capture owns the camera: its faces look along the axes from the probe, not
  // where the player looks. So does the home set, which stands once a match is left while its
  // player is still alive in the record.
  if (!map_tools.capture_ibl_state && !menu.menu_scene_built && spectating.spectator_mode == SpectatorMode::None &&
      player.state.is_alive && prediction.last_physics_time) {
    if (torvu::Transform* t = node_writes::transform_of(graph, camera)) {
      // The share of a tick gone since the last physics step: 2.6 ms of 5.2 ms gives 0.5. A frame
      // 8 ms late would give about 1.5 and is held at 1, so the pose is never asked for beyond one
      // tick.
      const f32 alpha =
          std::clamp(seconds_between(now, *prediction.last_physics_time) / kTickSecondsF32, 0.0f, 1.0f);
      const CameraPose pose = alive_camera_pose(*this, alpha);
      node_writes::set_position(*t, pose.position);
      node_writes::set_rotation(*t, pose.rotation);
    }
  }

  // Outside the camera's condition, so the others keep moving while the player is dead, spectating
  // or capturing probes.
  smooth_remote_players(*this, context, now);
  return {};
}

}  // namespace varlen::client
