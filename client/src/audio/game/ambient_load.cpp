#include "client/audio/game/ambient_load.hpp"

namespace varlen::client {

MapStage load_ambient_sounds(Game&, torvu::Scene&, torvu::ResourceManager&) { return {}; }

}  // namespace varlen::client
