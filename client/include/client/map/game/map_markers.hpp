#pragma once

// The map's markers on the client: the callout areas, bomb-site and spawn outlines and the sky labels.
#include "client/map/game/map_stage.hpp"

namespace varlen::client {

// The callout areas of the map, from the loader's list.
MapStage build_areas(Game& game, const game::LoadedMapHandles& result);
// Bomb-site outlines and centres, spawn outlines and the sky labels.
MapStage load_map_markers(Game& game, torvu::Scene& scene, const game::LoadedMapHandles& result);

}  // namespace varlen::client
