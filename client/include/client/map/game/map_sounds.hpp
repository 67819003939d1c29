#pragma once

// The game's sounds and the bomb beep track, loaded with the map.
#include <optional>

#include "client/map/game/map_stage.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu::sound {
class SoundBuffer;
}

namespace varlen::client {

using BombBeepTrack = std::optional<torvu::Resource<torvu::sound::SoundBuffer>>;

// The bomb beep track is built into `bomb_beep_track`.
MapStage preload_map_sounds(AudioState& audio, BombBeepTrack& bomb_beep_track, torvu::ResourceManager& resources);

}  // namespace varlen::client
