#include "client/fx/grenade_visuals.hpp"

#include <cmath>
#include <numbers>

namespace varlen::client {

void make_double_shell_sphere(torvu::u32 rings, torvu::u32 segments, torvu::u32 stride, bool inward,
                              std::vector<torvu::StaticVertex>& vertices,
                              std::vector<torvu::TriangleDefinition>& triangles, torvu::f32 radius) {
  using torvu::f32;
  using torvu::u32;
  const u32 base = static_cast<u32>(vertices.size());
  const f32 pi = std::numbers::pi_v<f32>;
  for (u32 i = 0; i <= rings; ++i) {
    const f32 phi = static_cast<f32>(i) * pi / static_cast<f32>(rings);
    for (u32 j = 0; j <= segments; ++j) {
      const f32 theta = static_cast<f32>(j) * 2.0f * pi / static_cast<f32>(segments);
      const glm::vec3 u(std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi));
      torvu::StaticVertex v;
      v.position = radius * u;
      v.normal = inward ? -u : u;
      v.tex_coord = glm::vec2(0.0f);
      v.tangent = glm::vec4(0.0f);
      vertices.push_back(v);
    }
  }
  for (u32 i = 0; i < rings; ++i) {
    for (u32 j = 0; j < segments; ++j) {
      const u32 a = base + i * stride + j;
      const u32 c = a + stride;
      if (inward) {
        triangles.push_back({{a, c, a + 1}});
        triangles.push_back({{a + 1, c, c + 1}});
      } else {
        triangles.push_back({{a, a + 1, c}});
        triangles.push_back({{a + 1, c + 1, c}});
      }
    }
  }
}

}  // namespace varlen::client
