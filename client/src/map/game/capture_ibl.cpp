/*
 * Provides an arm_capture_ibl overload that ignores its arguments and returns a default MapStage.
 */
#include "client/map/game/capture_ibl.hpp"

namespace varlen::client {

MapStage arm_capture_ibl(Game&, torvu::Scene&, std::string_view) { return {}; }

}  // namespace varlen::client
