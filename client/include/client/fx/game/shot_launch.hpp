#pragma once

// The launches of the shot effects that the tick queued: tracers, the muzzle flash, casings and
// impact bursts, each appended to its list of the effects state with its nodes built.
#include <chrono>
#include <functional>

#include <glm/vec3.hpp>

#include "client/fx/effect_mesh.hpp"
#include "client/state/queues/fx_sound_cues.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/effects_state.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace torvu {
class Scene;
}  // namespace torvu

namespace varlen::client {


// What the impact and blood launches read besides the effects: the tick that seeds their look,
// the sun that lights them, the clock the impact sounds are scheduled on, and a scenario's runner
// that records each impact (may be null).
struct ImpactLaunch {
  game::u64 game_tick = 0;
  glm::vec3 sun_dir{0.0f, -1.0f, 0.0f};
  const std::function<std::chrono::steady_clock::time_point()>& clock;
  ScenarioLink observer;
};

// The shared white emission texture, or a new one for this effect when the map gave none.
EffectTexture effect_emission_texture(const EffectsState& effects);

// Each drains its queue in the order queued.
void launch_queued_tracers(EffectsState& effects, torvu::Scene& scene);
void launch_queued_muzzle_flash(EffectsState& effects, torvu::Scene& scene, game::u64 game_tick);
void launch_queued_shells(EffectsState& effects, torvu::Scene& scene);
// Each impact bursts, leaves a decal and is heard (a variant of its surface's sound, asked for in
// `cues`) once the bullet got there and the sound came back; an impact whose point or delay is not
// finite is skipped.
void launch_queued_impacts(EffectsState& effects, FxSoundCues& cues, const ImpactLaunch& launch, torvu::Scene& scene);
// A sound to start at a later instant, asked of the sound pass; a whole one (no pick) has its
// debug line written at `now`, as when it was scheduled.
void ask_scheduled(FxSoundCues& cues, ScheduledCue cue, AudioInstant now);
// Blood where players were hit, with sparks for head hits.
void launch_queued_blood(EffectsState& effects, const ImpactLaunch& launch, torvu::Scene& scene);
// Another player's shot, relayed by the server: its tracer flies at 500 m/s.
void launch_remote_tracer(EffectsState& effects, torvu::Scene& scene, glm::vec3 start, glm::vec3 end,
                          game::WeaponType weapon);

}  // namespace varlen::client
