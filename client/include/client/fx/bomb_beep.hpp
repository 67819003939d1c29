#pragma once

// The bomb's countdown beeps as one track, built when a map loads.
#include <string_view>

#include "torvu-resource/resource.hpp"

namespace torvu {
class ResourceManager;
namespace sound {
class SoundBuffer;
}
}  // namespace torvu

namespace varlen::client {

inline constexpr std::string_view kBombBeepPath = "data/sounds/bomb/c4_beep1.ogg";

// Waits for the beep sound and checks it (loaded, generic, mono, not empty: each else stops the
// program). Until the rendered countdown track lands, the track is the beep itself.
torvu::Resource<torvu::sound::SoundBuffer> build_bomb_beep_track(torvu::ResourceManager& resources);

}  // namespace varlen::client
