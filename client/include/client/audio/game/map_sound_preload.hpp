#pragma once

// The game's sounds and the bomb beep track, loaded with the map: a stage of the client's map load.
#include <expected>
#include <optional>

#include "game/map_error.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class ResourceManager;
namespace sound {
class SoundBuffer;
}
}  // namespace torvu

namespace varlen::client {

struct AudioState;

using BombBeepTrack = std::optional<torvu::Resource<torvu::sound::SoundBuffer>>;

// Every sound of the preloaded folders asked for into `audio.preloaded_sound_buffers` (the last
// map's dropped), and the bomb beep track built into `bomb_beep_track`.
std::expected<void, game::MapError> preload_map_sounds(AudioState& audio, BombBeepTrack& bomb_beep_track,
                                                       torvu::ResourceManager& resources);

}  // namespace varlen::client
