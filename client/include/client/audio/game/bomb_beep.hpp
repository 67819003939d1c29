#pragma once

// The planted bomb's countdown beep and beacon, and the visuals of its explosion: the stages of
// the sound-effects pass that the world effects carry out.
#include <glm/vec3.hpp>

#include "client/app/game_struct.hpp"
#include "client/audio/sound_class.hpp"
#include "client/fx/bomb_beep.hpp"
#include "torvu-impl/scene/sound/sound.hpp"

namespace varlen::client {

// A positional `Bomb` track playing from `start_time`; the program stops for a non-finite
// position or an invalid start time.
NodeHandle spawn_3d_track(torvu::Graph& graph, SoundClass value, torvu::SoundBufferResource buffer,
                          glm::vec3 position, f32 gain, f32 start_time);
void refresh_3d_track(torvu::Graph& graph, NodeHandle handle, f32 gain, f32 cutoff);

// The beep track and the beacon light of the frame, while the bomb is planted.
void update_bomb_beep(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// The fireball, shock wave, scorch and smoke of the bomb's explosion at `position`.
void spawn_bomb_explosion_effects(Game& game, torvu::Scene& scene, glm::vec3 position);

}  // namespace varlen::client
