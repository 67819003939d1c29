#pragma once

// The light-probe capture that --capture-ibl asks for, armed once the map is loaded.
#include "client/map/game/map_stage.hpp"

namespace varlen::client {

MapStage arm_capture_ibl(Game& game, torvu::Scene& scene, std::string_view map_path);

}  // namespace varlen::client
