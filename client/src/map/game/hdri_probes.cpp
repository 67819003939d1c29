#include "client/map/game/hdri_probes.hpp"

namespace varlen::client {

std::expected<void, game::MapError> load_hdri_probes(Game&, torvu::Scene&, torvu::ResourceManager&,
                                                     std::string_view) {
  return {};
}

}  // namespace varlen::client
