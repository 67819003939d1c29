/*
 * Turns the shot effects queued on Game into live ones. A launcher reads its queue, spawns nodes
 * in the scene graph and appends the records to the vectors that update_shot_effects ages, then
 * empties the queue so that nothing is launched twice. Impacts also leave a bullet hole and
 * schedule a sound that arrives later with distance. Remote tracers skip the queue and are
 * launched directly.
 */
#include "client/fx/game/game_shot_launch.hpp"

#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>

#include "client/audio/audio_gains.hpp"
#include "client/scenario/test_input.hpp"

#include "client/fx/impact_vfx.hpp"
#include "client/fx/muzzle_flash.hpp"
#include "client/fx/shell_eject.hpp"
#include "client/map/map_materials.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

namespace game_shot_launch_cpp {
// Remote tracers come without a speed of their own, unlike the queued ones, which carry it in the
// request.
constexpr f32 kRemoteTracerSpeed = 500.0f;
// In metres per second, so distances in the scene count as metres.
constexpr f32 kSpeedOfSound = 343.0f;
}  // namespace game_shot_launch_cpp

// Without a loaded texture the white one is requested anew on every call, which is why the impact
// and blood launchers fetch it once before their loops.
EffectTexture effect_emission_texture(const Game& game) {
  return game.vfx_emission_tex ? *game.vfx_emission_tex : map_materials::build_white_emission_texture();
}

void launch_queued_tracers(Game& game, torvu::Scene& scene) {
  for (const auto& [start, end, speed, weapon] : game.pending_tracers)
    game.bullet_tracers.push_back(launch_tracer(scene.graph, start, end, speed, weapon, effect_emission_texture(game)));
  game.pending_tracers.clear();
}

void launch_remote_tracer(Game& game, torvu::Scene& scene, glm::vec3 start, glm::vec3 end, WeaponType weapon) {
  game.bullet_tracers.push_back(launch_tracer(scene.graph, start, end, game_shot_launch_cpp::kRemoteTracerSpeed,
                                              weapon, effect_emission_texture(game)));
}

void launch_queued_muzzle_flash(Game& game, torvu::Scene& scene) {
  if (!game.pending_muzzle_flash) return;
  // Binds to a copy, so the parts stay valid after the reset on the next line. The request is a
  // single slot, not a list, so one call launches at most one flash.
  const auto [position, direction, params] = *game.pending_muzzle_flash;
  game.pending_muzzle_flash.reset();
  game.muzzle_flashes.push_back(
      launch_muzzle_flash(scene.graph, position, direction, params, game.game_tick, effect_emission_texture(game)));
}

void launch_queued_shells(Game& game, torvu::Scene& scene) {
  for (const auto& [muzzle, direction, right, weapon, seed] : game.pending_shells)
    if (auto shell = shell_eject::spawn(scene.graph, muzzle, direction, right, weapon, seed, true))
      game.shells.push_back(std::move(*shell));
  game.pending_shells.clear();
}

// The switch has no default, so a compiler that checks enum switches can point out a material
// added later. Cardboard leaves the switch and shares the final return with any value outside the
// enum.
ShuffleBag& surface_bank(Game& game, game::SurfaceMaterial material) {
  using M = game::SurfaceMaterial;
  switch (material) {
    case M::Concrete:
      return game.sound_cues.surface_impact_rr_concrete;
    case M::Dirt:
      return game.sound_cues.surface_impact_rr_dirt;
    case M::Wood:
      return game.sound_cues.surface_impact_rr_wood;
    case M::Glass:
      return game.sound_cues.surface_impact_rr_glass;
    case M::Metal:
      return game.sound_cues.surface_impact_rr_metal;
    case M::Steel:
      return game.sound_cues.surface_impact_rr_steel;
    case M::Tile:
      return game.sound_cues.surface_impact_rr_tile;
    case M::Carpet:
      return game.sound_cues.surface_impact_rr_carpet;
    case M::Sand:
      return game.sound_cues.surface_impact_rr_sand;
    case M::Mud:
      return game.sound_cues.surface_impact_rr_mud;
    case M::Grass:
      return game.sound_cues.surface_impact_rr_grass;
    case M::Foliage:
      return game.sound_cues.surface_impact_rr_foliage;
    case M::Cardboard: break;
  }
  return game.sound_cues.surface_impact_rr_cardboard;
}

void launch_queued_impacts(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources) {
  if (game.pending_impact_particles.empty()) return;
  torvu::Graph& graph = scene.graph;
  // Read once, so all impacts of this batch are timed from the same listening point.
  const glm::vec3 listener = graph.sound_context.native().state()->listener.position;
  const EffectTexture texture = effect_emission_texture(game);
  for (const auto& [point, delay, material, normal] : game.pending_impact_particles) {
    // The request's own delay plus the time sound needs to reach the listener: 34.3 m away with no
    // delay gives 34.3 / 343 = 0.1 s.
    const f32 travel = delay + glm::length(point - listener) / game_shot_launch_cpp::kSpeedOfSound;
    // Checked before anything is spawned, so a bad request leaves neither particles nor a hole. A
    // travel time that is not finite could not be converted to a clock duration below. A NaN delay
    // is caught through travel.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) || !std::isfinite(travel) ||
        delay < 0.0f)
      continue;
    const f32 length = glm::length(normal);
    // A normal too short to give a direction, or one with a NaN length, is replaced by straight
    // up, which avoids dividing by zero.
    const glm::vec3 n = length > 0.0001f ? normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
    // The particles and the hole appear at once; only the sound waits for the travel time.
    game.impact_clusters.push_back(impact_vfx::spawn(graph, point, impact_profile(material),
                                                     impact_seed(point, game.game_tick), texture, n, game.sun_dir));
    game.bullet_holes.push_back(spawn_bullet_hole(graph, point, n, bullet_hole_colour(material)));
    const std::string path = surface_impact_sound_path(material, surface_bank(game, material).pick(
                                                                     surface_impact_variants(material)));
    // One reading serves both the due time and the schedule call, so the two can't drift apart.
    const Instant now = game.run_services.monotonic_clock();
    ScheduledSound sound{now + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<f64>(travel)),
                         point,
                         SoundClass::SurfaceImpact,
                         resources.request<torvu::sound::SoundBuffer>(path),
                         audio_gain(sound_stem_of_path(path)),
                         1.0,
                         true,
                         "surface_impact"};
    game.sound_cues.scheduled_audio.schedule(std::move(sound), now);
    if (game.harness.test_player) game.harness.test_player->record_event(SurfaceImpact{std::string(game::surface_material_tag(material))});
  }
  // Also discards the requests skipped above, so they are not tried again.
  game.pending_impact_particles.clear();
}

// Blood goes into the same vector as the surface impacts and is aged with them, but leaves no hole
// and schedules no sound here.
void launch_queued_blood(Game& game, torvu::Scene& scene) {
  if (game.pending_blood_vfx.empty()) return;
  const EffectTexture texture = effect_emission_texture(game);
  for (const auto& [position, direction, head] : game.pending_blood_vfx) {
    const u32 seed = blood_seed(position, game.game_tick);
    game.impact_clusters.push_back(
        impact_vfx::spawn(scene.graph, position, blood_profile(), seed, texture, direction, game.sun_dir));
    // A head hit adds a second cluster at the same point. Flipping bits of the seed gives it a
    // different one from the blood, while both still follow from position and tick.
    if (head)
      game.impact_clusters.push_back(impact_vfx::spawn(scene.graph, position, head_spark_profile(), seed ^ 0xA5A55A5Au,
                                                       texture, direction, game.sun_dir));
  }
  game.pending_blood_vfx.clear();
}

}  // namespace varlen::client
