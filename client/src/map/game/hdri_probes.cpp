/*
 * Loads no probes for a Game: it reports success and touches nothing.
 */
#include "client/map/game/hdri_probes.hpp"

namespace varlen::client {

MapStage load_hdri_probes(Game&, torvu::Scene&, torvu::ResourceManager&, std::string_view) { return {}; }

}  // namespace varlen::client
