#pragma once

// The planted bomb's countdown beep and beacon: a stage of the sound-effects pass.
#include <glm/vec3.hpp>

#include "client/audio/bomb_beep.hpp"
#include "client/audio/sound_class.hpp"
#include "client/state/shown/audio_state.hpp"
#include "client/state/shown/bomb_scene.hpp"
#include "game/protocol/records.hpp"
#include "torvu-impl/scene/sound/sound.hpp"

namespace torvu {
class ResourceManager;
class Scene;
}  // namespace torvu

namespace varlen::client {

// A positional `Bomb` track playing from `start_time`; the program stops for a non-finite
// position or an invalid start time.
torvu::Handle<torvu::Node> spawn_3d_track(torvu::Graph& graph, SoundClass value, torvu::SoundBufferResource buffer,
                                          glm::vec3 position, game::f32 gain, game::f32 start_time);
void refresh_3d_track(torvu::Graph& graph, torvu::Handle<torvu::Node> handle, game::f32 gain, game::f32 cutoff);

// The planted bomb the countdown follows: the server's record, whose timer the bomb messages run
// down between updates (`run_planted_timer`), and the bomb in the scene, whose beacon the beep
// flashes (one whose node went is forgotten).
struct BombCountdown {
  const game::protocol::BombState& bomb;
  BombScene& shown;
};

// The beep track and the beacon light of the frame, while the bomb is planted.
void update_bomb_beep(AudioState& audio, const BombCountdown& countdown, torvu::Scene& scene,
                      const torvu::ResourceManager& resources, game::f32 dt);

}  // namespace varlen::client
