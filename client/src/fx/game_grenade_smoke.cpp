#include "client/fx/game_grenade_smoke.hpp"

#include <algorithm>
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

}  // namespace game_grenade_smoke_cpp

SmokeVolume build_smoke_volume(torvu::Graph& graph, glm::vec3 center, game::u32 puff_color, game::u32 core_color,
                               game::usize count, game::f32 radius) {
  using namespace game_grenade_smoke_cpp;
  Lcg rng{(std::rotl(std::bit_cast<u32>(center.y), 13) ^ std::bit_cast<u32>(center.x) ^
           std::rotl(std::bit_cast<u32>(center.z), 7)) +
          0x9E3779B9u};

  std::vector<glm::vec3> unit_sphere;
  unit_sphere.reserve(kTemplateSide * kTemplateSide);
  for (u32 i = 0; i < kTemplateSide; ++i)
    for (u32 j = 0; j < kTemplateSide; ++j) unit_sphere.push_back(sphere_point(i, j, 8, 8));
  std::vector<torvu::TriangleDefinition> template_triangles;
  for (u32 i = 0; i < 8; ++i)
    for (u32 j = 0; j < 8; ++j) {
      const u32 a = kTemplateSide * i + j;
      template_triangles.push_back({{a, a + 1, a + kTemplateSide}});
      template_triangles.push_back({{a + 1, a + kTemplateSide + 1, a + kTemplateSide}});
    }

  const torvu::Color puff = unpack(puff_color);
  const EffectMaterial puff_material = effect_material(puff);
  std::vector<Puff> groups[3];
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

  SmokeVolume volume;
  const torvu::Color core = unpack(core_color);
  const EffectMaterial core_material = effect_material(core);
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
  std::vector<torvu::TriangleDefinition> shell_triangles;
  for (u32 i = 0; i < 14; ++i)
    for (u32 j = 0; j < 14; ++j) {
      const u32 a = kShellSide * i + j;
      shell_triangles.push_back({{a, a + kShellSide, a + 1}});
      shell_triangles.push_back({{a + 1, a + kShellSide, a + kShellSide + 1}});
    }
  std::vector<EffectPart> core_parts;
  core_parts.push_back({torvu::make_sphere(14, 14, radius, glm::mat4(1.0f)), core_material});
  core_parts.push_back({effect_surface_data(shell, std::move(shell_triangles)), core_material});
  // The core goes into the scene before the rotors: at one depth the renderer draws what it
  // collected last first, so the puffs come first and the core only shades what they leave open.
  volume.nodes.push_back(build_effect_mesh(graph, "SmokeCore", std::move(core_parts), {center}));

  for (u32 g = 0; g < 3; ++g) {
    std::vector<torvu::StaticVertex> vertices;
    std::vector<torvu::TriangleDefinition> triangles;
    vertices.reserve(groups[g].size() * unit_sphere.size());
    triangles.reserve(groups[g].size() * template_triangles.size());
    for (usize k = 0; k < groups[g].size(); ++k) {
      const Puff& p = groups[g][k];
      for (const glm::vec3& v : unit_sphere) {
        torvu::StaticVertex out{};
        out.position = p.centre + v * p.scale;
        out.normal = v;
        out.tangent = tangent_of(v);
        vertices.push_back(out);
      }
      const auto offset = static_cast<u32>(k * unit_sphere.size());
      for (const auto& t : template_triangles)
        triangles.push_back({{t.indices[0] + offset, t.indices[1] + offset, t.indices[2] + offset}});
    }
    torvu::SurfaceData data = effect_surface_data(vertices, std::move(triangles));
    // Each puff is a cluster: a view or a light's face draws only the puffs it meets.
    data.clusters.reserve(groups[g].size());
    for (usize k = 0; k < groups[g].size(); ++k) {
      const auto per_puff = static_cast<u32>(template_triangles.size());
      data.clusters.push_back({static_cast<u32>(k) * per_puff, per_puff, {groups[g][k].centre, groups[g][k].scale},
                               kPuffFill * groups[g][k].scale});
    }
    // The core's sphere hides the puffs behind it.
    data.cluster_occluder = torvu::SurfaceBall{glm::vec3(0.0f), kCoreFill * radius};
    std::vector<EffectPart> parts;
    parts.push_back({std::move(data), puff_material});
    SmokeRotor rotor;
    rotor.handle = build_effect_mesh(graph, "SmokeRotor", std::move(parts), {center});
    const f32 u1 = rng.next(), u2 = rng.next(), u3 = rng.next();
    const f32 psi = static_cast<f32>(g) * 2.0f * kPi / 3.0f + 0.3f * u1;
    const f32 tilt = 0.25f + 0.15f * u2;
    rotor.axis = glm::normalize(glm::vec3(tilt * std::cos(psi), 1.0f - tilt, tilt * std::sin(psi)));
    rotor.angular_speed = kRotorSpeeds[g];
    rotor.phase = 2.0f * kPi * u3;
    volume.rotors.push_back(rotor);
  }

  volume.materials = {{puff_material, puff}, {core_material, core}};
  return volume;
}

}  // namespace varlen::client
