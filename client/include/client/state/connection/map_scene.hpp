#pragma once

// The map the client has loaded: its subtree and the nodes built beside it (outlines, markers,
// sky labels, lights), its colliders and their surfaces, spawn points and sites, call-out areas
// (what is shown of them is `AreaDisplay`'s), materials, light probes and custom shaders. The map load fills it; removing a map takes its
// nodes out of the scene and starts it afresh (`map_scene = {}`).
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/fx/game_bomb.hpp"
#include "client/map/map_lighting.hpp"
#include "client/state/connection/map_areas.hpp"
#include "client/state/field_list.hpp"
#include "client/state/optional_box.hpp"
#include "game/glass.hpp"
#include "game/scalars.hpp"
#include "game/scene_util.hpp"
#include "game/surface_material.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Material;
class Node;
}  // namespace torvu

namespace varlen::client {

struct MapScene {
  using Node = torvu::Handle<torvu::Node>;

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/connection/map_scene_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
