#include "client/audio/game/ambient_load.hpp"

#include "client/app/game_struct.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

MapStage load_ambient_sounds(Game& game, torvu::Scene& scene, torvu::ResourceManager& resources) {
  if (game.ambient_sounds) game.ambient_sounds->remove_loops(scene.graph);
  game.ambient_sounds.reset();
  auto loaded = load_ambient_sound_system(scene.graph, resources);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!loaded->zones.empty()) game.ambient_sounds.emplace(std::move(*loaded));
  return {};
}

}  // namespace varlen::client
