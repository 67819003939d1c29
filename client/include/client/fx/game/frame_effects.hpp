#pragma once

// The world effects' steps of the per-frame pass, on the effects state: the round's reset, the
// glass, smoke, blast shells and fire, and the shot effects' ageing and launches.
#include <functional>
#include <optional>

#include "client/state/queues/fx_sound_cues.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/effects_state.hpp"
#include "client/state/shown/sound_link.hpp"
#include "game/glass.hpp"
#include "game/log_gate.hpp"
#include "game/player.hpp"
#include "game/scalars.hpp"

namespace torvu {
class Graph;
class Scene;
}  // namespace torvu

namespace varlen::client {

using GlassShader = std::function<std::optional<torvu::Resource<torvu::Shader>>()>;

// The blast indicator's shader and sphere, made when the game is; the white emission texture the
// effects glow with, made at the plug-in's start-up.
void load_blast_indicator(EffectsState& effects);
void load_emission_texture(EffectsState& effects);

// A new round's effects: every live effect's nodes taken out of `graph` (those gone already are
// skipped), then a fresh record that keeps only the loaded texture, shader and surface.
void clear_round_effects(EffectsState& effects, torvu::Graph& graph);
// A new round's reset of the transient visuals: the effects cleared (`clear_round_effects`, which
// ends the reset asked for), and every pane of `glass` whole again, shown and with its collider.
// The grenades in flight and the guns on the ground are the tick's (`clear_grenades`,
// `clear_ground_guns`), which the caller clears beside it.
void reset_round_visuals(EffectsState& effects, game::GlassRegistry& glass, torvu::Graph& graph);

// Queued pane breaks of `panes` shattered, each pane once per round, with the shatter sound; then
// the shards aged. `glass_shader` gives the map's glass shader, asked for only when a pane breaks
// (none: shards of the plain material). The server names the panes: each break's line passes
// `lines` at `now`.
void update_glass(EffectsState& effects, SoundLink sounds, game::GlassRegistry& panes,
                  const GlassShader& glass_shader, torvu::Scene& scene, game::f32 dt, game::log::LogGate& lines,
                  game::log::GateClock::time_point now);

// Smoke clouds, blast-radius indicators, then fire zones, of which the one `local_player` stands
// in ticks with its sound (and is recorded by a scenario's `observer`, which may be null).
void update_smoke_blast_and_fire(EffectsState& effects, SoundLink sounds, const game::PlayerState& local_player,
                                 ScenarioLink observer, torvu::Scene& scene, game::f32 dt);

// The transient shot effects aged, with the casings' drop sounds (drops asked for in `cues`).
void age_shot_effects(EffectsState& effects, FxSoundCues& cues, torvu::Scene& scene, game::f32 dt);

}  // namespace varlen::client
