#pragma once

// The planted bomb's countdown beep and beacon, and the visuals of its explosion: the stages of
// the sound-effects pass that the world effects carry out.
#include <glm/vec3.hpp>

#include "client/app/game_struct.hpp"

namespace varlen::client {

// The beep track and the beacon light of the frame, while the bomb is planted.
void update_bomb_beep(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// The fireball, shock wave, scorch and smoke of the bomb's explosion at `position`.
void spawn_bomb_explosion_effects(Game& game, torvu::Scene& scene, glm::vec3 position);

}  // namespace varlen::client
