/*
 * Hands the game's records to the map code at three points: the end of a map load, the capture of
 * image-based lighting on each tick, and a screenshot. A load runs in two steps, and the first
 * must have left its model in `pending_map_load` before finish_map_load_for_client takes it. The
 * load and the capture tick describe the run through the same capture_arming_of, so both see the
 * same settings. The map code doesn't get the Game itself but bundles of its parts, and results
 * that touch the HUD or the arms are applied here.
 */
#include "client/app/game_map_stages.hpp"

#include <functional>
#include <utility>

#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "client/audio/game/ambient_load.hpp"
#include "client/audio/game/map_sound_preload.hpp"
#include "client/host/process_end.hpp"
#include "client/map/game/capture_run.hpp"
#include "client/map/game/map_load_finish.hpp"
#include "client/map/game/screenshot_capture.hpp"
#include "client/map/game/screenshot_state.hpp"
#include "client/map/shader_reload.hpp"
#include "client/state/connection/map_join_state.hpp"
#include "client/tick/game/frame_pass.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {
namespace game_map_stages_cpp {

// The process's own end where the run injects none.
const std::function<void(int)> kEndProcess = [](int status) { end_process(status); };

// The end_process callable is never empty: an injected one wins, else kEndProcess stands in, so
// the capture can call it without a test.
CaptureIblArming capture_arming_of(const Game& game) {
  return CaptureIblArming{
      .capture_ibl = game.config.capture_ibl,
      .host_map = game.config.host_map.has_value(),
      .capture_ibl_equirect = game.config.capture_ibl_equirect,
      .end_process = game.run_services.end_process ? game.run_services.end_process : kEndProcess};
}

}  // namespace game_map_stages_cpp

// Finishes the load begun earlier. A map that fails comes back as an error for the caller to
// handle; a call out of order panics.
std::expected<void, game::MapError> finish_map_load_for_client(Game& game, torvu::SceneContainer& scenes,
                                                               torvu::ResourceManager& resources,
                                                               std::string_view map_path) {
  if (!game.map_join.pending_map_load)
    torvu::panic(fmt::format(
        "FATAL: finish_map_load_for_client called for '{}' with no pending_map_load — caller skipped "
        "begin_map_load_for_client",
        map_path));
  // Moving out of an optional leaves it engaged, so the reset is what marks the load as taken. It
  // happens before the work that can fail: after an error too, a new load has to be begun, and a
  // second call here panics.
  torvu::Resource<torvu::Model> model = std::move(*game.map_join.pending_map_load);
  game.map_join.pending_map_load.reset();
  // The bundle and its callbacks refer to the game and live only for this call.
  const MapLoadParts parts{
      .map = game.map_scene,
      .areas_shown = game.area_display,
      .bot_nav = game.bot_nav,
      .tools = game.map_tools,
      .label_font = game.label_fonts.nameplate_font,
      .arms = game.arms,
      .test_player = game.harness.test_player.get(),
      .player = game.player.state,
      .camera = game.camera,
      .scene = game.scene,
      .run = game_map_stages_cpp::capture_arming_of(game),
      .update_sky_labels = [&game](torvu::Scene& scene) { game.update_sky_labels(scene); },
      .load_ambience = [&game](torvu::Scene& scene,
                               torvu::ResourceManager& resources) { return load_ambient_sounds(game.audio, scene, resources); },
      .preload_sounds = [&game](torvu::ResourceManager& resources) {
        return preload_map_sounds(game.audio, resources);
      },
  };
  auto loaded = finish_client_map_load(parts, std::move(model), scenes, resources, map_path);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // Must follow the finished load, whose result carries the sun's colour. After a failed load the
  // arms keep their former light.
  light_first_person(game.arms, game.map_scene.sun_dir, loaded->sun_color);
  return {};
}

void Game::tick_capture_ibl(torvu::PluginContext& context) {
  // The capture reports what it did to the HUD as two flags, and the HUD's own state is changed
  // only here. The full name is needed because the member hides the free function.
  const CaptureHudAfter after =
      varlen::client::tick_capture_ibl(CaptureIblFrame{.tools = map_tools,
                                                       .map = map_scene,
                                                       .hud = hud,
                                                       .crosshair_root = crosshair_view.crosshair.root,
                                                       .weapon_model = arms.viewmodel.weapon_model,
                                                       .player = player.state,
                                                       .camera = camera,
                                                       .scene = scene,
                                                       .game_state = game_state,
                                                       .run = game_map_stages_cpp::capture_arming_of(*this)},
                                       context);
  // With the record of what was sent emptied, nothing counts as already shown, so the HUD's values
  // go out again.
  if (after.resend) hud.hud_sent.clear();
  if (after.rebuild) hud.hud_pending_rebuild = true;
}

std::pair<usize, usize> Game::reload_shaders() {
  return reload_map_shaders(map_scene.custom_shaders.get(), map_scene.map_default_materials);
}

// Not a recursion: the inner call picks the overload that takes a ScreenshotState, built here from
// the game's records.
std::string screenshot_state_text(const Game& game) {
  return screenshot_state_text(ScreenshotState{.frame_count = game.frame_stats.frame_count,
                                               .elapsed_time = game.prediction.elapsed_time,
                                               .player = game.player.state,
                                               .remote = game.remote,
                                               .samples = game.remote_samples,
                                               .map = game.map_scene});
}

std::optional<std::string> Game::capture_screenshot(torvu::GraphicsContext& graphics,
                                                    std::optional<std::string> label) {
  // The count and the in-flight mark are the game's own, so they carry over from one screenshot to
  // the next. The state text is made at the call and describes this moment, not the one when the
  // image is written.
  return varlen::client::capture_screenshot(
      ScreenshotTarget{.dir = config.debug_output_dir,
                       .player_name = config.player_name,
                       .count = screenshots.screenshot_count,
                       .in_flight = screenshot_in_flight},
      screenshot_state_text(*this), graphics, std::move(label));
}

}  // namespace varlen::client
