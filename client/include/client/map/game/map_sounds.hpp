#pragma once

// The game's sounds and the bomb beep track, loaded with the map.
#include "client/map/game/map_stage.hpp"

namespace varlen::client {

// The bomb beep track is built into the audio state too.
MapStage preload_map_sounds(AudioState& audio, torvu::ResourceManager& resources);

}  // namespace varlen::client
