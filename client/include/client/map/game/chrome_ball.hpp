#pragma once

// The chrome ball of `--debug-ibl`: a small mirror in front of the camera that shows the image
// based light and the sun the map gives it.
#include "client/state/connection/map_scene.hpp"
#include "client/state/run/map_light_tools.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::client {

// A mirror sphere of 0.15 m (map_default, roughness 0 and metalness 1, a flat normal, no baked
// light, lit by the sun of `map`) one metre in front of `camera` and linked to it, drawn forward
// without shadows; kept in `tools.debug_ibl_balls`. A missing map_default shader stops the program.
void spawn_chrome_ball(MapLightTools& tools, const MapScene& map, torvu::Graph& graph,
                       torvu::Handle<torvu::Node> camera);

}  // namespace varlen::client
