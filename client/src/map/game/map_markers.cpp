#include "client/map/game/map_markers.hpp"

namespace varlen::client {

std::expected<void, game::MapError> build_areas(Game&, const game::LoadedMapHandles&) { return {}; }

std::expected<void, game::MapError> load_map_markers(Game&, torvu::Scene&, const game::LoadedMapHandles&) {
  return {};
}

}  // namespace varlen::client
