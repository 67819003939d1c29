#pragma once

// The game's sounds and the bomb beep track, loaded with the map: a stage of the client's map load.
#include <expected>

#include "game/map_error.hpp"

namespace torvu {
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

struct AudioState;

// Every sound of the preloaded folders asked for into `audio.preloaded_sound_buffers` (the last
// map's dropped), and the bomb beep track built into `audio.bomb_beep_track`.
std::expected<void, game::MapError> preload_map_sounds(AudioState& audio, torvu::ResourceManager& resources);

}  // namespace varlen::client
