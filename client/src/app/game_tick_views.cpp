// The `Game` forms of the tick folder's functions that take the local records: each builds the
// view of the rest of the record that its function reads.
#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/net/network_client.hpp"
#include "client/tick/game/bomb_site_actions.hpp"
#include "client/tick/game/camera.hpp"
#include "client/hud/game/dynamic_crosshair.hpp"
#include "client/tick/game/scenario_showcases.hpp"
#include "client/tick/game/scene_rays.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "client/tick/game/weapon_key_actions.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

// Shared by the choice of a target and the spectator controls, so both judge by the same players,
// team and mode.
SpectatorReads spectator_reads(const Game& game) {
  return {.remote_players = game.remote.remote_players, .local_team = game.roster.local_team, .mode = game.match.mode};
}

namespace game_tick_views_cpp {

// The remote players go in as a count taken at this moment and not as the map, so the view has to
// be built afresh for each use. The network pointer is null while there is no connection.
DebugOverlayReads debug_overlay_reads(Game& game) {
  return {.network = game.network.get(),
          .ping_history = game.connection.ping_history,
          .current_ping_ms = game.connection.current_ping_ms,
          .prediction = game.prediction,
          .tallies = game.tallies,
          .shots_fired = game.shot_requests.session_shots_fired,
          .frame_stats = game.frame_stats,
          .state = game.player.state,
          .input = game.controls.input,
          .phase = game.match.game_phase,
          .round_number = game.match.round_number,
          .phase_timer = game.match.phase_timer,
          .server_addr = game.config.server_addr,
          .remote_players = game.remote.remote_players.size()};
}

}  // namespace game_tick_views_cpp
using namespace game_tick_views_cpp;

// The `client::` is needed: inside a member, the plain name finds the member itself and hides the
// free function of the same name. The same holds for the key and chord forms below.
std::optional<PlayerId> Game::director_pick_target(bool exclude_current, std::optional<PlayerId> current) {
  return client::director_pick_target(spectating, spectator_reads(*this), exclude_current, current);
}

// The caller gives the graph and the ray; the map record is added here, so a hit is resolved
// against the map the game currently holds.
std::optional<SceneRayHit> Game::perform_scene_raycast_with_material(const torvu::Graph& graph, glm::vec3 origin,
                                                                     glm::vec3 direction, f32 max_distance) const {
  return scene_raycast_with_material(map_scene, graph, origin, direction, max_distance);
}

SceneWallbangWalk Game::perform_scene_raycast_walking_wallbangs(const torvu::Graph& graph, glm::vec3 origin,
                                                                glm::vec3 direction, f32 max_distance,
                                                                f32 penetration) const {
  return scene_raycast_walking_wallbangs(map_scene, graph, origin, direction, max_distance, penetration);
}

// Takes both edges of the key, told apart by `pressed`. Unlike the chord and reload forms it
// passes no scenario player and no tick sounds, so the function behind it cannot reach either
// through its arguments.
void Game::on_drop_key_edge(bool pressed) {
  client::on_drop_key_edge(controls, player, ground, network.get(), pressed);
}

bool Game::handle_chord_click(bool left) {
  return client::handle_chord_click(controls, player, ground, tick_sounds, network.get(),
                                    harness.test_player.get(), left);
}

// Gets the weapons alone and not the whole player, so position, health and the rest of the
// player's state are out of its reach.
void Game::on_reload_key_edge(bool pressed) {
  client::on_reload_key_edge(controls, player.weapons, tick_sounds, network.get(), harness.test_player.get(),
                             pressed);
}

void Game::dual_toss_and_reload(bool keep_offhand) {
  client::dual_toss_and_reload(player.weapons, tick_sounds, network.get(), harness.test_player.get(),
                               keep_offhand);
}

// The overload is chosen by the first argument: passing the view and not `game` is what keeps this
// from calling itself. The instant comes from the caller, while update_debug_overlay below passes
// the clock on.
std::string debug_overlay_text(Game& game, DebugOverlay view, Instant now) {
  return debug_overlay_text(debug_overlay_reads(game), view, now);
}

void update_debug_overlay(Game& game, torvu::PluginContext& context) {
  update_debug_overlay(game.debug_overlay,
                       {.shadows = game.hud.hud_text_shadows,
                        .text = game.hud.overlay_text,
                        .background = game.hud.overlay_bg},
                       debug_overlay_reads(game), game.run_services.monotonic_clock, context);
}

// Buying and refunding are members of `Game`, so they go in as callbacks. These capture `game` by
// reference and must not outlive it. The input is mutable, and what changes in it reaches the
// movement step of the same tick.
void tick_key_edges(Game& game, game::PlayerInput& input) {
  tick_key_edges(
      game.controls, game.player, game.local_view, game.tick_sounds, game.ground, game.held_grenades,
      game.match, game.spectating, game.network.get(), game.harness.test_player.get(),
      game.config.test_scenario.has_value(), [&game](u8 slot) { game.buy_weapon(slot); },
      [&game](u8 slot) { game.refund_weapon(slot); }, input);
}

// Here too the throws are callbacks into `Game`, one for grenades with their full launch values
// and one for the bomb, which takes none. The tick's rules can then decide on a throw without
// knowing the whole record.
void tick_grenades(Game& game, game::PlayerInput& input) {
  tick_grenades(
      game.held_grenades, game.player, game.tick_sounds, game.controls, game.network.get(),
      [&game](WeaponType type, f32 strength, glm::vec3 origin, glm::vec3 direction, bool left_hand,
              f32 fuse) { game.execute_grenade_throw(type, strength, origin, direction, left_hand, fuse); },
      [&game] { game.execute_bomb_throw(); }, input);
}

// The sensitivity is handed in and not worked out again, so a spectator's view turns by the same
// value as the player's step in that tick. The input is const: the tick has already been simulated
// with it.
void tick_spectator_controls(Game& game, const game::PlayerInput& input, f32 sensitivity) {
  tick_spectator_controls(game.spectating, spectator_reads(game), input, sensitivity, game.settings.invert_y);
}

// Takes a const `Game`, so asking for a pose between ticks cannot disturb the prediction through
// it. `scripted` comes from the same test as the flag given to look_sensitivity, which keeps the
// camera and the step in agreement.
CameraPose alive_camera_pose(const Game& game, f32 alpha) {
  return alive_camera_pose(game.prediction, game.controls, game.local_view,
                           {.state = game.player.state,
                            .scripted = game.config.test_scenario.has_value(),
                            .mouse_sensitivity = game.settings.mouse_sensitivity,
                            .invert_y = game.settings.invert_y,
                            .debug_cam = game.config.debug_cam},
                           alpha);
}

void update_dynamic_crosshair(Game& game, torvu::PluginContext& context) {
  std::optional<CrosshairSlot> editor_slot;
  // The menu may still hold a slot after the editor is left; outside the editor it is not passed
  // on, so play does not show the crosshair being edited.
  if (game.game_state == GameState::CrosshairEditor) editor_slot = game.menu.crosshair_editor_slot;
  update_dynamic_crosshair(game.crosshair_view,
                           {.state = game.player.state,
                            .weapons = game.player.weapons,
                            .loadout = game.settings.crosshair,
                            .camera_h_fov = game.local_view.current_h_fov,
                            .fov_degrees = game.settings.fov.value,
                            .editor_slot = editor_slot},
                           context);
}

// The SoundLink is a temporary that lives until this call returns, so nothing behind it may keep a
// reference to it.
void run_scenario_showcases(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources) {
  run_scenario_showcases(game.showcases, game.map_scene,
                         SoundLink(scene.graph, game.audio.sound_tracker, resources), game.player.state,
                         game.config.test_scenario, game.run_services.monotonic_clock, scene);
}

void update_spatial_audio_probe(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  update_spatial_audio_probe(game.showcases, SoundLink(scene.graph, game.audio.sound_tracker, resources),
                             game.config.test_scenario, game.camera, scene, dt);
}

// Works on the same showcases record that the audio probe is given, so it has to be called with
// the scene the probe ran in.
void restore_probe_layers(Game& game, torvu::Scene& scene) { restore_probe_layers(game.showcases, scene); }

}  // namespace varlen::client
