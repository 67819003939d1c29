#pragma once

// The bomb in the world: the labels floating above the bomb sites, and the planted bomb's beacon.
#include <string>

#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class Scene;
}  // namespace torvu

namespace varlen::client {

struct SkyLabel {
  std::string text;
  torvu::Handle<torvu::Node> node;  // its sprite
};

// The planted bomb's beacon light at `position`.
torvu::Handle<torvu::Node> create_bomb_beacon_light(torvu::Scene& scene, glm::vec3 position);

}  // namespace varlen::client
