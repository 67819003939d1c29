/*
 * Moves queued shot effects into the live lists of EffectsState, building their scene nodes on the
 * way. Each launch_queued function drains its own pending queue and leaves it empty, so whatever
 * fills a queue must run before the launch that should show it. launch_remote_tracer has no queue
 * and launches at once. Sounds go through ask_scheduled into the cue list with a play time instead
 * of being played here.
 */
#include "client/fx/game/shot_launch.hpp"

#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>


#include "client/fx/impact_vfx.hpp"
#include "client/fx/muzzle_flash.hpp"
#include "client/fx/shell_eject.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

using game::f32;
using game::f64;
using game::u32;
using game::WeaponType;

namespace shot_launch_cpp {
// Distance per second for remote tracers, so a path of 50 is covered in 0.1 s. Queued tracers
// carry their own speed.
constexpr f32 kRemoteTracerSpeed = 500.0f;
constexpr f32 kSpeedOfSound = 343.0f;
}  // namespace shot_launch_cpp

// The white fallback is built on demand and not stored, since effects is const; the impact and
// blood loops therefore fetch the texture once per batch.
EffectTexture effect_emission_texture(const EffectsState& effects) {
  return effects.vfx_emission_tex ? *effects.vfx_emission_tex : build_white_emission_texture();
}

void launch_queued_tracers(EffectsState& effects, torvu::Scene& scene) {
  for (const auto& [start, end, speed, weapon] : effects.pending_tracers)
    effects.bullet_tracers.push_back(launch_tracer(scene.graph, start, end, speed, weapon, effect_emission_texture(effects)));
  effects.pending_tracers.clear();
}

void launch_remote_tracer(EffectsState& effects, torvu::Scene& scene, glm::vec3 start, glm::vec3 end,
                          WeaponType weapon) {
  effects.bullet_tracers.push_back(launch_tracer(scene.graph, start, end, shot_launch_cpp::kRemoteTracerSpeed,
                                              weapon, effect_emission_texture(effects)));
}

void launch_queued_muzzle_flash(EffectsState& effects, torvu::Scene& scene, game::u64 game_tick) {
  if (!effects.pending_muzzle_flash) return;
  // Bound by value on purpose: the reset on the next line destroys the queued flash, and
  // references into it would dangle.
  const auto [position, direction, params] = *effects.pending_muzzle_flash;
  effects.pending_muzzle_flash.reset();
  effects.muzzle_flashes.push_back(
      launch_muzzle_flash(scene.graph, position, direction, params, game_tick, effect_emission_texture(effects)));
}

void launch_queued_shells(EffectsState& effects, torvu::Scene& scene) {
  // The spawn may yield no shell, and such an entry is still discarded by the clear below.
  for (const auto& [muzzle, direction, right, weapon, seed] : effects.pending_shells)
    if (auto shell = shell_eject::spawn(scene.graph, muzzle, direction, right, weapon, seed, true))
      effects.shells.push_back(std::move(*shell));
  effects.pending_shells.clear();
}

void ask_scheduled(FxSoundCues& cues, ScheduledCue cue, AudioInstant now) {
  // A cue with a pick has no sound file yet, so only cues without one are logged here. The log
  // must come before the move, which empties the cue.
  if (!cue.pick) log_scheduled(cue.sound, now);
  cues.scheduled.push_back(std::move(cue));
}

void launch_queued_impacts(EffectsState& effects, FxSoundCues& cues, const ImpactLaunch& launch, torvu::Scene& scene) {
  if (effects.pending_impact_particles.empty()) return;
  torvu::Graph& graph = scene.graph;
  const glm::vec3 listener = graph.sound_context.native().state()->listener.position;
  const EffectTexture texture = effect_emission_texture(effects);
  for (const auto& [point, delay, material, normal] : effects.pending_impact_particles) {
    // Flight time plus the sound's way to the listener: a delay of 0.1 s and a distance of 34.3
    // give 0.2 s. It times the sound alone; the cluster and the hole appear at once.
    const f32 travel = delay + glm::length(point - listener) / shot_launch_cpp::kSpeedOfSound;
    // A NaN delay already shows up in travel, but a negative one can hide in a positive sum and
    // needs its own test. Skipped entries are lost with the clear at the end.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) || !std::isfinite(travel) ||
        delay < 0.0f)
      continue;
    const f32 length = glm::length(normal);
    // A normal too short to normalise would divide by almost zero, so straight up is used instead.
    const glm::vec3 n = length > 0.0001f ? normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
    effects.impact_clusters.push_back(impact_vfx::spawn(graph, point, impact_profile(material),
                                                     impact_seed(point, launch.game_tick), texture, n, launch.sun_dir));
    effects.bullet_holes.push_back(spawn_bullet_hole(graph, point, n, bullet_hole_colour(material)));
    const auto now = launch.clock();
    ScheduledSound sound{now + std::chrono::duration_cast<AudioInstant::duration>(std::chrono::duration<f64>(travel)),
                         point,
                         SoundClass::SurfaceImpact,
                         {},
                         1.0f,
                         1.0,
                         true,
                         "surface_impact"};
    ask_scheduled(cues, ScheduledCue{std::move(sound), SurfaceImpactPick{material}}, now);
    if (launch.observer) launch.observer.record(SurfaceImpact{std::string(game::surface_material_tag(material))});
  }
  effects.pending_impact_particles.clear();
}

void launch_queued_blood(EffectsState& effects, const ImpactLaunch& launch, torvu::Scene& scene) {
  if (effects.pending_blood_vfx.empty()) return;
  const EffectTexture texture = effect_emission_texture(effects);
  for (const auto& [position, direction, head] : effects.pending_blood_vfx) {
    const u32 seed = blood_seed(position, launch.game_tick);
    effects.impact_clusters.push_back(
        impact_vfx::spawn(scene.graph, position, blood_profile(), seed, texture, direction, launch.sun_dir));
    // A head hit adds a second cluster at the same place. The XOR with a nonzero constant
    // guarantees it a different seed from the blood's.
    if (head)
      effects.impact_clusters.push_back(impact_vfx::spawn(scene.graph, position, head_spark_profile(), seed ^ 0xA5A55A5Au,
                                                       texture, direction, launch.sun_dir));
  }
  effects.pending_blood_vfx.clear();
}

}  // namespace varlen::client
