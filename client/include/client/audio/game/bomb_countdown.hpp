#pragma once

// The planted bomb's countdown beep and beacon: a stage of the sound-effects pass.
#include <glm/vec3.hpp>

#include "client/audio/bomb_beep.hpp"
#include "client/audio/sound_class.hpp"
#include "client/state/shown/audio_state.hpp"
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

// The planted bomb as the countdown moves it: its state, whose timer counts down here, and its
// beacon light with the phase of its flash.
struct BombCountdown {
  game::protocol::BombState& bomb;
  torvu::Handle<torvu::Node>& beacon_light;
  game::f32& beacon_phase;
};

// The beep track and the beacon light of the frame, while the bomb is planted.
void update_bomb_beep(AudioState& audio, const BombCountdown& countdown, torvu::Scene& scene,
                      const torvu::ResourceManager& resources, game::f32 dt);

}  // namespace varlen::client
