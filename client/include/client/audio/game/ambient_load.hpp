#pragma once

// The map's ambient sound beds, from its "ambience_" markers: a stage of the client's map load.
#include <expected>

#include "client/state/shown/audio_state.hpp"
#include "game/map_error.hpp"

namespace torvu {
class ResourceManager;
class Scene;
}  // namespace torvu

namespace varlen::client {

// Removes the previous map's ambience loops, then turns every "ambience_<db>_<easing>_<stem>"
// marker of `scene` into a loop on the "Ambient" bus and stores the zones in
// `audio.ambient_sounds` (none when the map has no marker). A marker fault is the stage's
// "FATAL: ..." error, given before any loop is built.
std::expected<void, game::MapError> load_ambient_sounds(AudioState& audio, torvu::Scene& scene, torvu::ResourceManager& resources);

}  // namespace varlen::client
