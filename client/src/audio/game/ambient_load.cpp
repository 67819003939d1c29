#include "client/audio/game/ambient_load.hpp"

namespace varlen::client {

std::expected<void, game::MapError> load_ambient_sounds(Game&, torvu::Scene&, torvu::ResourceManager&) {
  return {};
}

}  // namespace varlen::client
