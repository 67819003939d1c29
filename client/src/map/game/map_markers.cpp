#include "client/map/game/map_markers.hpp"

namespace varlen::client {

MapStage build_areas(Game&, const game::LoadedMapHandles&) { return {}; }

MapStage load_map_markers(Game&, torvu::Scene&, const game::LoadedMapHandles&) { return {}; }

}  // namespace varlen::client
