// The per-frame pass after the ticks: every stage in its order, each given the records it uses.
#include "client/app/game_frame_order.hpp"

#include <optional>

#include "client/app/game_join.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/fx/game/bomb_actions.hpp"
#include "client/fx/game/frame_effects.hpp"
#include "client/net/game/join_flow.hpp"
#include "client/state/run/frame_stats.hpp"
#include "client/state/shown/sound_link.hpp"
#include "client/tick/game/camera.hpp"
#include "client/tick/game/frame_pass.hpp"
#include "client/tick/game/frame_update.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "client/ui/ui_container.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_frame_order_cpp {

FrameCamera frame_camera(const Game& game) {
  return {.camera = game.camera,
          .state = game.player.state,
          .settings = game.settings,
          .debug_cam = game.config.debug_cam};
}

// Whether the camera counts as scripted follows from a test scenario being configured at all, not
// from what the scenario holds.
CameraReads camera_reads(const Game& game) {
  return {.state = game.player.state,
          .scripted = game.config.test_scenario.has_value(),
          .mouse_sensitivity = game.settings.mouse_sensitivity,
          .invert_y = game.settings.invert_y,
          .debug_cam = game.config.debug_cam};
}

// Takes at most one of two paths, the spectator's view or the living player's camera. While the
// home set stands, or for a dead player who does not spectate, it leaves the camera alone. Each
// early return also skips the showcases, the audio probe and the weapon sync that stand at the
// end.
void update_cameras(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt,
                    FrameStageObserver observe) {
  // The home set owns the camera and hides the guns while it stands.
  if (game.menu.menu_scene_built) return;
  const FrameCamera camera = frame_camera(game);
  // Tested before is_alive, so a dead player who spectates gets the spectator's view; with the
  // order turned round, the return for the dead would come first and his view would stand still.
  if (game.spectating.spectator_mode != SpectatorMode::None) {
    observe(FrameStage::SpectatorView);
    const SpectatorReads reads = spectator_reads(game);
    update_spectator_view({.spectating = game.spectating,
                           .local_view = game.local_view,
                           .arms = game.arms,
                           .reads = reads,
                           .camera = camera,
                           .diagnostic_lines = game.diagnostic_lines,
                           .clock = game.run_services.monotonic_clock},
                          scene, resources, dt);
    return;
  }
  if (!game.player.state.is_alive) return;
  observe(FrameStage::LivingCamera);
  // The view worked out here is what the weapon sync needs at the end. When there is none, the
  // rest of the living player's stages are left out for this step.
  const std::optional<LivingView> view = update_living_camera(
      game.prediction, game.arms, game.controls, game.local_view, camera_reads(game), game.camera, scene, dt);
  if (!view) return;
  observe(FrameStage::ScenarioShowcases);
  run_scenario_showcases(game, scene, resources);
  observe(FrameStage::AudioProbe);
  update_spatial_audio_probe(game, scene, resources, dt);
  observe(FrameStage::WeaponSync);
  sync_first_person_weapons({.arms = game.arms,
                             .controls = game.controls,
                             .local_view = game.local_view,
                             .sounds = SoundLink(scene.graph, game.audio.sound_tracker, resources),
                             .network = game.network.get(),
                             .test_player = game.harness.test_player.get(),
                             .screenshot_interval = game.config.screenshot_interval,
                             .camera = camera},
                            game.player.weapons, scene, resources, dt, *view);
}

}  // namespace game_frame_order_cpp

// Everything that touches the world stands inside the scene check; frame timing, the ping and the
// debug overlay run without a scene too. The observer is told of a stage just before its work
// starts, and a stage under a condition is reported only when that condition holds, so the
// sequence it sees differs from step to step.
void run_frame_pass(Game& game, torvu::PluginContext& context, FrameStageObserver observe) {
  using namespace game_frame_order_cpp;
  if (!game.scene.is_none()) {
    torvu::Scene& scene = context.scenes.pool.borrow_mut(game.scene);
    const torvu::ResourceManager& resources = context.resource_manager;
    const f32 dt = context.dt;
    if (game.showcases.spatial_probe_restore) restore_probe_layers(game, scene);
    // What only a drawn frame shows (the crowd's characters, where the server's grenades and the
    // weapons on the ground are, the detail of the crowd's movers) is done on the first step after
    // each draw: the steps between two draws owe the characters their time, given them then.
    const std::optional<f32> crowd_dt = game.frame_stats.crowd_pass_gate.open(game.frame_stats.frames_drawn, dt);
    observe(FrameStage::AreaCallout);
    update_area_callout(game.area_display, game.map_scene, game.player.state.position.vec());
    observe(FrameStage::AreaOverlay);
    update_area_overlay(game.area_display, game.map_scene, game.settings.area_color, scene.graph);
    observe(FrameStage::ReverbAndBus);
    game.update_reverb_and_audio_bus(scene, ui_container::first_mut(context.user_interfaces), resources, dt);
    observe(FrameStage::CharacterVisibility);
    update_character_visibility(game.spectating, game.character_manager.get(), scene.graph);
    // Runs ahead of the mover detail below, which reads the camera node's global position: the eye
    // used there is this step's and not the last one's.
    update_cameras(game, scene, resources, dt, observe);
    // The home set keeps the lens it was built with.
    if (!game.menu.menu_scene_built) {
      observe(FrameStage::FieldOfView);
      update_camera_fov(game.local_view, game.spectating, frame_camera(game), scene.graph, context.graphics_context, dt);
    }
    // The old round's visuals go before this step's detonations are handled. Were the clearing
    // moved below them, an explosion shown in this same step would be wiped along with the old
    // round.
    if (game.effects.pending_clear_round_visuals) {
      observe(FrameStage::RoundVisualReset);
      reset_round_visuals(game.effects, game.map_scene.glass_registry, scene.graph);
      clear_grenades(game.grenade, scene.graph);
      clear_ground_guns(game.ground, scene.graph);
    }
    observe(FrameStage::GrenadeDetonations);
    game.handle_server_grenade_detonations(scene, resources);
    observe(FrameStage::Glass);
    update_glass(game, scene, resources, dt);
    observe(FrameStage::Grenades);
    // The grenades are updated on every step with the plain dt; the last argument says whether
    // this is the first step after a draw, when those received from the server are placed as well.
    update_grenades(game, scene, dt, crowd_dt.has_value());
    observe(FrameStage::Bomb);
    update_bomb_visuals(game, scene);
    // crowd_dt is settled once at the top of the pass, so within one step the stages that depend
    // on it all run or are all left out. Opening the gate again here could give a different
    // answer.
    if (crowd_dt) {
      observe(FrameStage::GroundGuns);
      game.update_ground_guns(scene, resources);
    } else {
      // The player moves with every step: what he can pick up follows him.
      game.update_pickup_target();
    }
    observe(FrameStage::SmokeBlastAndFire);
    update_smoke_blast_and_fire(game.effects, SoundLink(scene.graph, game.audio.sound_tracker, resources),
                                game.player.state, game.harness.test_player.get(), scene, dt);
    if (crowd_dt) {
      observe(FrameStage::RemoteCharacters);
      // Gets the time handed out by the gate and not dt. If three steps of 10 ms fall between two
      // draws, the characters are owed 30 ms; with dt they would move on by only 10 and fall
      // behind.
      game.update_remote_characters(scene, context.resource_manager, *crowd_dt);
    }
    observe(FrameStage::ShotEffects);
    update_shot_effects(game, scene, resources, dt);
    observe(FrameStage::RemoteShotsAndImpacts);
    update_remote_shots_and_impacts(game, scene, resources, dt);
    if (crowd_dt) {
      observe(FrameStage::MoverDetail);
      // The camera node may be missing from the graph; the player's own position then stands in
      // for the eye.
      const auto camera = scene.graph.try_get_node(game.camera);
      const glm::vec3 eye = camera ? (*camera)->base().global_position() : game.player.state.position.vec();
      update_mover_detail(game.character_manager.get(), game.grenade, game.ground, eye, scene.graph,
                          view_cone_of(scene.graph, game.camera));
    }
  }
  observe(FrameStage::FrameTiming);
  update_frame_timing(game.frame_stats, game.run_services.monotonic_clock, game.presents_characters, context);
  // Stands outside the scene check, so pings stay due while no scene exists, and it counts with
  // context.dt because the local dt belongs to the block above.
  join::send_ping_when_due(game.connection, game.network.get(), game.run_services.wall_clock, context.dt);
  observe(FrameStage::DebugOverlay);
  update_debug_overlay(game, context);
}

// Runs the pass with an observer that does nothing, for callers that do not follow the stages.
void Game::update_audio_and_vfx(torvu::PluginContext& context) {
  run_frame_pass(*this, context, [](FrameStage) {});
}

// Unpacks the game record into the narrower overload of the same name; the argument types choose
// between the two, so this is no recursion.
void update_grenades(Game& game, torvu::Scene& scene, f32 dt, bool place_received) {
  update_grenades(game.grenade, game.tick_sounds, game.character_manager.get(), game.map_scene.sun_dir, scene, dt, place_received);
}

// The sky labels are refreshed right after the bomb's visuals, within the same reported stage.
void update_bomb_visuals(Game& game, torvu::Scene& scene) {
  update_bomb_visuals(game.bomb_scene, game.bomb, scene);
  game.update_sky_labels(scene);
}

void Game::update_ground_guns(torvu::Scene& scene, const torvu::ResourceManager& resources) {
  // Each lambda is bound to its own kind of warning, so unknown weapons and ground bombs are let
  // through or held back separately. The count comes back through the reference.
  client::update_ground_guns(
      ground, tick_sounds, harness.test_player.get(), scene, resources,
      [this](u32& held) { return join::pass_server_warning(*this, ServerWarning::UnknownGroundWeapon, held); },
      [this](u32& held) { return join::pass_server_warning(*this, ServerWarning::GroundBomb, held); });
  // The target is chosen after the guns have been updated. On steps that skip this function
  // run_frame_pass makes the call itself, so each step with a scene refreshes the target once.
  update_pickup_target();
}

}  // namespace varlen::client
