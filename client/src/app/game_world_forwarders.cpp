// `Game`'s world steps as the fx folder carries them out on the records: the bomb, the local
// player's hands, the ground gun in reach, and the other players' characters, plates and shots.
// Each step gets the records it writes and what it reads of the rest.
#include "client/app/game_effects_frame.hpp"
#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/fx/game/bomb_actions.hpp"
#include "client/fx/game/local_fire.hpp"
#include "client/fx/game/remote_characters.hpp"
#include "client/fx/game/shot_launch.hpp"
#include "client/state/shown/sound_link.hpp"
#include "client/tick/game/buy_and_reload.hpp"
#include "client/tick/game/frame_pass.hpp"

#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_world_forwarders_cpp {

// Built afresh from the roster, match and map records at each call, so a change of sides reaches
// the next caller without anything to refresh. The zone check and the local shot both come here,
// which keeps them judging by the same sites.
BombSites bomb_sites(const Game& game) {
  return BombSites{game.roster.local_team, game.match.sides_swapped, game.map_scene.bomb_zone_red_collider,
                   game.map_scene.bomb_zone_blue_collider};
}

// In any mode but FollowPlayer the answer is empty, even if spectated_player_id still holds an id
// from before. It can also be empty in FollowPlayer, when no id is set, so callers must handle an
// absent player in both cases.
std::optional<PlayerId> followed_player(const Game& game) {
  return game.spectating.spectator_mode == SpectatorMode::FollowPlayer ? game.spectating.spectated_player_id : std::nullopt;
}

}  // namespace game_world_forwarders_cpp

using namespace game_world_forwarders_cpp;

void Game::update_sky_labels(torvu::Scene& scene) {
  // Two layers are tested before the double dereference: the holder may be empty, and so may what
  // it holds. Either one gives a null font pointer, which the frame passes on.
  const nameplate::Font* font =
      label_fonts.nameplate_font && *label_fonts.nameplate_font ? &**label_fonts.nameplate_font : nullptr;
  // The client:: prefix is needed here and in the other forwarders of the same name: inside a
  // member function the plain name finds the member first, not the free function that does the
  // work.
  client::update_sky_labels(bomb_scene, bomb,
                            SkyLabelFrame{map_scene.sky_labels, roster.local_team, match.sides_swapped, camera, font},
                            scene);
}

// The point comes from the caller and not from player.state, so any position can be tested.
bool Game::check_if_in_bomb_zone(const torvu::Scene& scene, glm::vec3 position) const {
  return in_bomb_zone(scene, bomb_sites(*this), position);
}

bool Game::is_in_defuse_position() const {
  return in_defuse_position(bomb, roster.local_team, player.state, player.weapons);
}

// The bomb record is not passed along: the throw works through the network, the sounds and the
// inventory alone.
void Game::execute_bomb_throw() { throw_bomb(network.get(), fx_sounds, player.weapons); }

void Game::execute_grenade_throw(WeaponType type, f32 strength, glm::vec3 origin, glm::vec3 direction,
                                 bool left_hand, f32 fuse) {
  throw_grenade(grenade, held_grenades, network.get(), connection.my_player_id, player.state, type, strength,
                origin, direction, left_hand, fuse);
}

// The shot is worked out by the free function from a view of the current state. It writes to the
// records handed over in LocalFireRecords; changes to the controls, crosshair and zoom come back
// as flags in the TriggerPull and are applied here afterwards.
void Game::attempt_weapon_fire(const torvu::Scene* scene, u8 hand) {
  LocalFireView view{
      .state = player.state,
      .inventory = player.weapons,
      .input = controls.input,
      .fire_release_required = controls.fire_release_required,
      .rmb_release_required = controls.rmb_release_required,
      .is_zoomed = local_view.is_zoomed,
      .frame_count = frame_stats.frame_count,
      .rewind_tick = interp.last_remote_render_tick,
      .sites = bomb_sites(*this),
      .network = network.get(),
      .test_player = harness.test_player.get(),
      .screenshot_shots = config.screenshot_interval > 0.0f,
      .ray = [this](const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction, f32 range) {
        // Both ray lambdas capture this, so the view must not be kept beyond this call or outlive
        // the Game.
        return perform_scene_raycast_with_material(graph, origin, direction, range);
      },
      .wallbang_ray = [this](const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction, f32 range,
                             f32 penetration) {
        return perform_scene_raycast_walking_wallbangs(graph, origin, direction, range, penetration);
      },
  };
  const TriggerPull pull = client::attempt_weapon_fire(
      LocalFireRecords{arms, shot_requests, held_grenades, bomb, bomb_acts, effects, fx_sounds}, view, scene,
      hand);
  // The two latches are only ever raised here. A pull that does not ask for one leaves an earlier
  // latch standing; clearing it is left to other code.
  if (pull.latch_fire) controls.fire_release_required = true;
  if (pull.latch_secondary) controls.rmb_release_required = true;
  // Set to 1 and not added to, so quick shots restart the pulse and never stack it above 1.
  if (pull.pulse_crosshair) crosshair_view.crosshair_runtime.fire_pulse = 1.0f;
  if (pull.unscope) local_view.sniper_unscope_timer = 0.0f;
  // Empty when the pull moved nothing in the hands; otherwise it goes through the same function
  // that applies a followed player's shots below.
  if (pull.in_hand) apply_shot_in_hand(arms, *pull.in_hand);
}

// Only the request and the modifier key go out; unlike the refund, no local inventory record is
// handed over.
void Game::buy_weapon(u8 slot) { client::buy_weapon(network.get(), slot, controls.offhand_modifier_held); }

void Game::refund_weapon(u8 slot) { client::refund_weapon(local_inventory, network.get(), slot); }

// The unnamed second and third parameters are ignored: whatever a caller passes for them, only the
// weapon counts.
void Game::queue_reload_sequence(WeaponType weapon, u8, std::optional<f32>) {
  client::queue_reload_sequence(tick_sounds, network.get(), harness.test_player.get(), weapon);
}

void Game::update_pickup_target() { client::update_pickup_target(ground, player.state); }

// Three steps in a fixed order: the characters, then their nameplates, then the wind loops. The
// first two share the figures record, so the plates work on figures already updated in this frame.
void Game::update_remote_characters(torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  client::update_remote_characters(figures, remote_anims, remote_events,
                                   RemoteCharacterFrame{
                                       .remote = remote,
                                       .characters = character_manager.get(),
                                       .interp = interp,
                                       .sounds = SoundLink(scene.graph, audio.sound_tracker, resources),
                                       .cues = fx_sounds,
                                       .bomb = bomb,
                                       .settings = settings,
                                       .local_team = roster.local_team,
                                       .presents_characters = presents_characters,
                                       .debug_cylinders = config.debug_cylinder_players,
                                       .debug_pose_gizmo = config.debug_pose_gizmo,
                                       .test_player = harness.test_player.get(),
                                       .diagnostic_lines = diagnostic_lines,
                                       .clock = run_services.monotonic_clock,
                                   },
                                   scene, dt);
  // False for a host's bot, which draws nothing, so its plates are skipped. The wind loops below
  // run either way.
  if (presents_characters) update_nameplates(scene);
  update_remote_wind_loops(scene, resources, dt);
}

void Game::update_nameplates(torvu::Scene& scene) {
  client::update_nameplates(figures, label_fonts,
                            NameplateFrame{
                                .remote = remote,
                                .interp = interp,
                                .comp = match.mode == game::GameMode::Comp,
                                .local_team = roster.local_team,
                                .me = connection.my_player_id,
                                .followed = followed_player(*this),
                                .camera = camera,
                                .lines = join::server_lines(*this),
                                .now = join::server_now(*this),
                            },
                            scene);
}

// A free function on Game that ignores its time step. Dressing the shots comes first because it is
// given game.effects, the record the two launches below draw from: what it queues there leaves in
// the same pass.
void update_remote_shots_and_impacts(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32) {
  const std::vector<ShotInHand> kicks =
      dress_remote_shots(game.remote_events, game.figures,
                         RemoteShotFrame{
                             .characters = game.character_manager.get(),
                             .effects = game.effects,
                             .cues = game.fx_sounds,
                             .arms = game.arms,
                             .followed = followed_player(game),
                             .surfaces = game.map_scene.surface_colliders,
                             .invisible_collider = game.map_scene.invisible_collider,
                             .test_player = game.harness.test_player.get(),
                             .screenshot_shots = game.config.screenshot_interval > 0.0f,
                             .clock = game.run_services.monotonic_clock,
                             .pass_unknown_weapon_warning =
                                 [&game](u32& held) {
                                   // Captures the game by reference, which holds because the frame
                                   // is a temporary that ends with this statement. The held value
                                   // also goes through by reference, so it stays with the caller
                                   // between warnings.
                                   return join::pass_server_warning(game, ServerWarning::UnknownWeapon, held);
                                 },
                             .server_lines = join::server_lines(game),
                         },
                         scene, resources);
  // The kicks are applied to the arms only after the whole pass over the remote events, in the
  // order they were returned.
  for (const ShotInHand& kick : kicks) apply_shot_in_hand(game.arms, kick);
  // impact_launch is evaluated separately for each launch, so the blood sees the game as the
  // impacts left it. Only the impacts are given the sound cues.
  launch_queued_impacts(game.effects, game.fx_sounds, impact_launch(game), scene);
  launch_queued_blood(game.effects, impact_launch(game), scene);
}

}  // namespace varlen::client
