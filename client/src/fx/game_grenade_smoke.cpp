#include "client/fx/game_grenade_smoke.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"

namespace varlen::client {

namespace game_grenade_smoke_cpp {

using game::f32;
using game::u32;
using game::usize;

constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr f32 kGoldenAngle = 2.39996314f;
constexpr u32 kTemplateSide = 9;  // rings and segments + 1
constexpr u32 kShellSide = 15;
constexpr f32 kRotorSpeeds[3] = {0.035f, -0.025f, 0.045f};

// The generator of the volume: a linear congruential step, read as 24-bit fractions.
struct Lcg {
  u32 state;
  f32 next() {
    state = 1664525u * state + 1013904223u;
    return static_cast<f32>(state >> 8) / 16777216.0f;
  }
};

torvu::Color unpack(u32 packed) {
  return torvu::Color::from_rgba(static_cast<game::u8>(packed), static_cast<game::u8>(packed >> 8),
                                 static_cast<game::u8>(packed >> 16), 255);
}

glm::vec4 tangent_of(glm::vec3 v) {
  const glm::vec3 reference = std::fabs(v.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  return glm::vec4(glm::normalize(glm::cross(v, reference)), 1.0f);
}

glm::vec3 sphere_point(u32 i, u32 j, u32 rings, u32 segments) {
  const f32 phi = static_cast<f32>(i) * kPi / static_cast<f32>(rings);
  const f32 theta = static_cast<f32>(j) * 2.0f * kPi / static_cast<f32>(segments);
  return {std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi)};
}

struct Puff {
  glm::vec3 centre;
  f32 scale;
};

// What the core's 14 x 14 sphere surely fills, as a part of its radius: its flat faces come no
// nearer the centre than 0.969 of it.
constexpr f32 kCoreFill = 0.95f;
// What a puff's 9 x 9 sphere surely fills, as a part of its scale: its flat faces come no nearer
// its centre than 0.908 of it.
constexpr f32 kPuffFill = 0.9f;

// The triangles of a sphere of `cells` rings by `cells` segments over its grid of points, faced
// outwards or, for a shell seen from inside, inwards.
std::vector<torvu::TriangleDefinition> sphere_grid_triangles(u32 cells, bool inward) {
  const u32 side = cells + 1;
  std::vector<torvu::TriangleDefinition> triangles;
  triangles.reserve(2 * cells * cells);
  for (u32 i = 0; i < cells; ++i)
    for (u32 j = 0; j < cells; ++j) {
      const u32 a = side * i + j;
      if (inward) {
        triangles.push_back({{a, a + side, a + 1}});
        triangles.push_back({{a + 1, a + side, a + side + 1}});
      } else {
        triangles.push_back({{a, a + 1, a + side}});
        triangles.push_back({{a + 1, a + side + 1, a + side}});
      }
    }
  return triangles;
}

// The unit sphere every puff is a scaled copy of.
struct PuffTemplate {
  std::vector<glm::vec3> points;
  std::vector<torvu::TriangleDefinition> triangles;
};

PuffTemplate puff_template() {
  PuffTemplate shape;
  shape.points.reserve(kTemplateSide * kTemplateSide);
  for (u32 i = 0; i < kTemplateSide; ++i)
    for (u32 j = 0; j < kTemplateSide; ++j) shape.points.push_back(sphere_point(i, j, 8, 8));
  shape.triangles = sphere_grid_triangles(kTemplateSide - 1, false);
  return shape;
}

// The puffs on a jittered golden spiral over the sphere of `radius`, flatter towards the top,
// dealt round the three rotors.
std::array<std::vector<Puff>, 3> scatter_puffs(Lcg& rng, usize count, f32 radius) {
  std::array<std::vector<Puff>, 3> groups;
  for (usize i = 0; i < count; ++i) {
    const f32 y = 1.0f - 2.0f * (static_cast<f32>(i) + 0.5f) / static_cast<f32>(count);
    const f32 r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const f32 theta = static_cast<f32>(i) * kGoldenAngle;
    const f32 u1 = rng.next(), u2 = rng.next(), u3 = rng.next(), u4 = rng.next();
    const glm::vec3 p(r * std::cos(theta) + (u1 - 0.5f) * 0.25f, y + (u2 - 0.5f) * 0.25f,
                      r * std::sin(theta) + (u3 - 0.5f) * 0.25f);
    const glm::vec3 d = p / glm::length(p);
    groups[i % 3].push_back({d * radius, (0.6f + u4) * 0.75f * std::clamp(1.0f - 0.7f * d.y, 0.3f, 1.5f)});
  }
  return groups;
}

// One rotor's puffs as one surface, each puff a cluster behind the core's sphere.
torvu::SurfaceData puff_group_surface(const std::vector<Puff>& group, const PuffTemplate& shape, f32 radius) {
  std::vector<torvu::StaticVertex> vertices;
  std::vector<torvu::TriangleDefinition> triangles;
  vertices.reserve(group.size() * shape.points.size());
  triangles.reserve(group.size() * shape.triangles.size());
  for (usize k = 0; k < group.size(); ++k) {
    const Puff& p = group[k];
    for (const glm::vec3& v : shape.points) {
      torvu::StaticVertex out{};
      out.position = p.centre + v * p.scale;
      out.normal = v;
      out.tangent = tangent_of(v);
      vertices.push_back(out);
    }
    const auto offset = static_cast<u32>(k * shape.points.size());
    for (const auto& t : shape.triangles)
      triangles.push_back({{t.indices[0] + offset, t.indices[1] + offset, t.indices[2] + offset}});
  }
  torvu::SurfaceData data = effect_surface_data(vertices, std::move(triangles));
  // Each puff is a cluster: a view or a light's face draws only the puffs it meets.
  data.clusters.reserve(group.size());
  const auto per_puff = static_cast<u32>(shape.triangles.size());
  for (usize k = 0; k < group.size(); ++k)
    data.clusters.push_back({static_cast<u32>(k) * per_puff, per_puff, {group[k].centre, group[k].scale},
                             kPuffFill * group[k].scale});
  // The core's sphere hides the puffs behind it.
  data.cluster_occluder = torvu::SurfaceBall{glm::vec3(0.0f), kCoreFill * radius};
  return data;
}

// Rotor `g` of three turns about an axis tilted a little off the vertical, a third of a turn
// from the others, at its own speed from a drawn phase.
SmokeRotor spin_rotor(torvu::Handle<torvu::Node> node, u32 g, Lcg& rng) {
  SmokeRotor rotor;
  rotor.handle = node;
  const f32 u1 = rng.next(), u2 = rng.next(), u3 = rng.next();
  const f32 psi = static_cast<f32>(g) * 2.0f * kPi / 3.0f + 0.3f * u1;
  const f32 tilt = 0.25f + 0.15f * u2;
  rotor.axis = glm::normalize(glm::vec3(tilt * std::cos(psi), 1.0f - tilt, tilt * std::sin(psi)));
  rotor.angular_speed = kRotorSpeeds[g];
  rotor.phase = 2.0f * kPi * u3;
  return rotor;
}

// The core: a sphere seen from outside and, just within it, one seen from inside.
std::vector<EffectPart> core_parts(f32 radius, const EffectMaterial& material) {
  std::vector<torvu::StaticVertex> shell;
  shell.reserve(kShellSide * kShellSide);
  for (u32 i = 0; i < kShellSide; ++i)
    for (u32 j = 0; j < kShellSide; ++j) {
      const glm::vec3 u = sphere_point(i, j, 14, 14);
      torvu::StaticVertex v{};
      v.position = (radius - 0.01f) * u;
      v.normal = -u;
      v.tangent = tangent_of(u);
      shell.push_back(v);
    }
  std::vector<EffectPart> parts;
  parts.push_back({torvu::make_sphere(14, 14, radius, glm::mat4(1.0f)), material});
  parts.push_back({effect_surface_data(shell, sphere_grid_triangles(kShellSide - 1, true)), material});
  return parts;
}

}  // namespace game_grenade_smoke_cpp

SmokeVolume build_smoke_volume(torvu::Graph& graph, glm::vec3 center, game::u32 puff_color, game::u32 core_color,
                               game::usize count, game::f32 radius) {
  using namespace game_grenade_smoke_cpp;
  Lcg rng{(std::rotl(std::bit_cast<u32>(center.y), 13) ^ std::bit_cast<u32>(center.x) ^
           std::rotl(std::bit_cast<u32>(center.z), 7)) +
          0x9E3779B9u};
  const PuffTemplate shape = puff_template();
  const torvu::Color puff = unpack(puff_color);
  const EffectMaterial puff_material = effect_material(puff);
  const std::array<std::vector<Puff>, 3> groups = scatter_puffs(rng, count, radius);
  SmokeVolume volume;
  const torvu::Color core = unpack(core_color);
  const EffectMaterial core_material = effect_material(core);
  // The core goes into the scene before the rotors: at one depth the renderer draws what it
  // collected last first, so the puffs come first and the core only shades what they leave open.
  volume.nodes.push_back(build_effect_mesh(graph, "SmokeCore", core_parts(radius, core_material), {center}));
  for (u32 g = 0; g < 3; ++g) {
    std::vector<EffectPart> parts;
    parts.push_back({puff_group_surface(groups[g], shape, radius), puff_material});
    volume.rotors.push_back(spin_rotor(build_effect_mesh(graph, "SmokeRotor", std::move(parts), {center}), g, rng));
  }
  volume.materials = {{puff_material, puff}, {core_material, core}};
  return volume;
}

}  // namespace varlen::client
