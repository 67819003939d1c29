#pragma once

// The map's image-based-light probes, from its "hdri_" markers and the face files of the map
// folder.
#include "client/map/game/map_stage.hpp"

namespace varlen::client {

MapStage load_hdri_probes(MapScene& map, torvu::Scene& scene, torvu::ResourceManager& resources,
                          std::string_view map_path);

}  // namespace varlen::client
