#pragma once

// What a grenade's detonation leaves: its explosion sound queued and its kind's aftermath built
// (flash, smoke cloud, fireball and scorch, fire zone); what the bomb's explosion leaves.
#include <glm/vec3.hpp>

#include "client/state/queues/fx_sound_cues.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/effects_state.hpp"
#include "client/state/shown/sound_link.hpp"
#include "game/log_gate.hpp"
#include "game/weapon/weapon_type.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::client {


// The detonation of a grenade of `type` at `point`: its sound queued in `cues`, its aftermath added
// to `effects` (a fire's loop started through `sounds`), and a scenario's `observer` told of smoke and
// fire (may be null). The server says where grenades go off: its fire's line passes `lines` at `now`.
void show_detonation(EffectsState& effects, FxSoundCues& cues, SoundLink sounds, ScenarioLink observer,
                     torvu::Graph& graph, game::WeaponType type,
                     glm::vec3 point, game::log::LogGate& lines, game::log::GateClock::time_point now);

// The fireball, shock wave, scorch and smoke of the bomb's explosion at `position`.
void spawn_bomb_explosion_effects(EffectsState& effects, torvu::Graph& graph, glm::vec3 position);

}  // namespace varlen::client
