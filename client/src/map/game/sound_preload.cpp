/*
 * Preloads nothing: the stage returned is an empty default value.
 */
#include "client/map/game/sound_preload.hpp"

namespace varlen::client {

MapStage preload_map_sounds(Game&, torvu::ResourceManager&) { return {}; }

}  // namespace varlen::client
