/*
 * Replaces the scene's HDRI probes with those of a newly loaded map, looked up in the directory
 * that holds the map file. The map's root must be set beforehand.
 */
#include "client/map/game/hdri_probe_load.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "client/state/connection/map_scene.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

MapStage load_hdri_probes(MapScene& map, torvu::Scene& scene, torvu::ResourceManager&, std::string_view map_path) {
  // The old probes go before the new load is tried, so a failure below leaves none of them behind.
  if (map.hdri_probes) {
    map.hdri_probes.reset();
    scene.hdri_probes.clear();
    scene.hdri_probe_geometries.clear();
    scene.active_hdri_probes = {std::nullopt, std::nullopt};
    scene.hdri_probe_blend = 0.0f;
  }
  const std::filesystem::path parent = std::filesystem::path(map_path).parent_path();
  // A bare "map_baked.glb" has an empty parent and is refused; "data/maps/x/map_baked.glb" gives
  // "data/maps/x".
  if (parent.empty())
    return std::unexpected(game::MapError{fmt::format(
        "FATAL: map path '{}' has no parent directory; expected `data/maps/<name>/map_baked.glb` layout", map_path)});
  auto system = HdriProbeSystem::load(scene, map.map_root, parent.string());
  if (!system) return std::unexpected(std::move(system.error()));
  map.hdri_probes = std::move(*system);
  return {};
}

}  // namespace varlen::client
