/*
 * Swaps the ambience held in AudioState for the given scene's: the old loops leave the graph
 * before the new ones load, so after a failed load the state holds none.
 */
#include "client/audio/game/ambient_load.hpp"

#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

std::expected<void, game::MapError> load_ambient_sounds(AudioState& audio, torvu::Scene& scene, torvu::ResourceManager& resources) {
  if (audio.ambient_sounds) audio.ambient_sounds->remove_loops(scene.graph);
  audio.ambient_sounds.reset();
  auto loaded = load_ambient_sound_system(scene.graph, resources);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!loaded->zones.empty()) audio.ambient_sounds.emplace(std::move(*loaded));
  return {};
}

}  // namespace varlen::client
