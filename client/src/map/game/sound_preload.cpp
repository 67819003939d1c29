#include "client/map/game/sound_preload.hpp"

namespace varlen::client {

std::expected<void, game::MapError> preload_map_sounds(Game&, torvu::ResourceManager&) { return {}; }

}  // namespace varlen::client
