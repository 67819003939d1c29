#pragma once

// The launches of the shot effects that the tick queued: tracers, the muzzle flash, casings and
// impact bursts, each appended to its `Game` list with its nodes built.
#include "client/app/game_struct.hpp"

namespace torvu {
class Scene;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

// The shared white emission texture, or a new one for this effect when the map gave none.
EffectTexture effect_emission_texture(const Game& game);

// Each drains its queue in the order queued.
void launch_queued_tracers(Game& game, torvu::Scene& scene);
void launch_queued_muzzle_flash(Game& game, torvu::Scene& scene);
void launch_queued_shells(Game& game, torvu::Scene& scene);
// Each impact bursts, leaves a decal and is heard once the bullet got there and the sound came
// back; an impact whose point or delay is not finite is skipped.
void launch_queued_impacts(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources);
// Blood where players were hit, with sparks for head hits.
void launch_queued_blood(Game& game, torvu::Scene& scene);
// Another player's shot, relayed by the server: its tracer flies at 500 m/s.
void launch_remote_tracer(Game& game, torvu::Scene& scene, glm::vec3 start, glm::vec3 end, WeaponType weapon);

}  // namespace varlen::client
