#pragma once

// The visible body of a smoke cloud: three slowly turning meshes of soft puffs on a sphere
// around a solid core, the same for the same centre on every client.
#include <utility>
#include <vector>

#include "client/fx/effect_mesh.hpp"

namespace varlen::client {

struct SmokeRotor {
  torvu::Handle<torvu::Node> handle;
  glm::vec3 axis{0.0f, 1.0f, 0.0f};  // unit
  game::f32 angular_speed = 0.0f;    // rad/s, signed
  game::f32 phase = 0.0f;            // rad about `axis`
};
struct SmokeVolume {
  std::vector<torvu::Handle<torvu::Node>> nodes;  // the core
  std::vector<SmokeRotor> rotors;                 // groups 0, 1, 2
  std::vector<std::pair<EffectMaterial, torvu::Color>> materials;  // the puffs', then the core's
};

// Colours packed red in the low byte; the top byte is ignored and alpha is 255.
SmokeVolume build_smoke_volume(torvu::Graph& graph, glm::vec3 center, game::u32 puff_color, game::u32 core_color,
                               game::usize count, game::f32 radius);

}  // namespace varlen::client
