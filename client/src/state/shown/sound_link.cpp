/*
 * Plays sounds for callers that hold neither the scene graph, the sound tracker nor the resource
 * manager, by handing its stored pointers to the playback functions. The pointers are dereferenced
 * unchecked, so all three must be set and still alive at each call that plays.
 */
#include "client/state/shown/sound_link.hpp"

#include <string>

#include "client/audio/audio_gains.hpp"
#include "client/audio/sound_playback.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::client {

void SoundLink::play_3d(SoundClass value, std::string_view path, glm::vec3 position) const {
  // The namespace is needed: a bare play_3d would find this method instead of the free function.
  client::play_3d(*graph_, *tracker_, *resources_, value, path, position);
}

void SoundLink::play_2d_at(SoundClass value, std::string_view path, game::f32 gain) const {
  spawn_2d(*graph_, *tracker_, value, resources_->request<torvu::sound::SoundBuffer>(std::string(path)), gain);
}

void SoundLink::play_3d_at(SoundClass value, std::string_view path, glm::vec3 position, game::f32 gain,
                           game::f64 pitch) const {
  spawn_3d(*graph_, *tracker_, value, resources_->request<torvu::sound::SoundBuffer>(std::string(path)), position,
           gain, pitch);
}

torvu::Handle<torvu::Node> SoundLink::play_fire_loop(std::string_view path, glm::vec3 position) const {
  return client::play_fire_loop(*graph_, *tracker_, *resources_, path, position);
}

game::f32 SoundLink::loudness(std::string_view path) { return audio_gain(sound_stem_of_path(path)); }

}  // namespace varlen::client
