/*
 * Makes the looks of thrown grenades and the parts for their effects. create_grenade_visual_mesh
 * puts a coloured shape from grenade_visual_shape into the scene, and update_grenade_blob_shadow
 * moves an existing shadow node to where the sun's ray through the grenade meets the ground. The
 * other two functions leave the scene alone: one paints a soft round texture, the other appends a
 * sphere shell to the caller's buffers.
 */
#include "client/fx/grenade_visuals.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "client/fx/effect_mesh.hpp"
#include "game/mesh_fixups.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

namespace grenade_visuals_cpp {

using torvu::f32;

constexpr f32 kShadowRay = 30.0f;
constexpr f32 kShadowFadeHeight = 3.0f;
constexpr f32 kShadowLift = 0.02f;
constexpr f32 kShadowAlpha = 0.325f;
constexpr torvu::u32 kPuffSize = 64;

torvu::Color grenade_colour(game::WeaponType type) {
  switch (type) {
    case game::WeaponType::Flashbang: return torvu::Color::from_rgba(220, 220, 200, 255);
    case game::WeaponType::Smoke: return torvu::Color::from_rgba(80, 80, 90, 255);
    case game::WeaponType::Molotov: return torvu::Color::from_rgba(180, 80, 30, 255);
    default: return torvu::Color::from_rgba(60, 120, 60, 255);
  }
}

// The node must be live, which the caller checks. Visibility is read first so that a node already
// hidden is not opened for writing.
void hide(torvu::Graph& graph, torvu::Handle<torvu::Node> node) {
  if (graph[node].base().visibility()) graph[node].base_mut().set_visibility(false);
}

}  // namespace grenade_visuals_cpp

torvu::Handle<torvu::Node> create_grenade_visual_mesh(torvu::Scene& scene, game::WeaponType type,
                                                      glm::vec3 position) {
  using namespace grenade_visuals_cpp;
  // Stops here because the colour and shape choices both have a fallback, so another weapon would
  // quietly come out as a green cylinder.
  if (!game::is_grenade(type))
    torvu::panic(fmt::format("create_grenade_visual_mesh called with non-grenade type {}",
                             game::weapon_type_name(type)));
  torvu::Material material = torvu::Material::from_shader(torvu::standard_shader().resource);
  material.set_property("diffuseColor", torvu::MaterialProperty(grenade_colour(type)));
  torvu::Surface surface(
      torvu::SurfaceResource::new_embedded(grenade_visual_shape(type, false)),
      torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material))));
  const torvu::Handle<torvu::Node> node =
      torvu::MeshBuilder(torvu::BaseBuilder().with_name("Grenade").with_local_transform(
                             torvu::TransformBuilder().with_local_position(position).build()))
          .with_surfaces({std::move(surface)})
          .build(scene.graph);
  game::sanitize_tangents_in_subtree(scene.graph, node);
  return node;
}

// coarse lowers only the number of faces, never the size. The cylinder is shifted down by half its
// height, 0.13 / 2 = 0.065.
torvu::SurfaceData grenade_visual_shape(game::WeaponType type, bool coarse) {
  return type == game::WeaponType::HE
             ? coarse ? torvu::make_sphere(8, 8, 0.029f, glm::mat4(1.0f))
                      : torvu::make_sphere(20, 20, 0.029f, glm::mat4(1.0f))
             : torvu::make_cylinder(coarse ? 10 : 20, 0.038f, 0.13f,
                                    glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -0.065f, 0.0f)));
}

void update_grenade_blob_shadow(torvu::Scene& scene, torvu::Handle<torvu::Node> shadow, glm::vec3 position,
                                glm::vec3 sun_dir) {
  using namespace grenade_visuals_cpp;
  torvu::Graph& graph = scene.graph;
  if (shadow.is_none() || !graph.try_get_node(shadow)) return;
  const f32 sun_length = glm::length(sun_dir);
  // Written as a negated test so that a NaN length is hidden too, and no division by a near-zero
  // length follows.
  if (!(sun_length > 0.0001f)) return hide(graph, shadow);
  const glm::vec3 d = sun_dir / sun_length;
  // The direction points from the sun towards the ground, so a usable one has a clearly negative
  // y; a level or rising ray is given up.
  if (d.y >= -0.05f) return hide(graph, shadow);
  const std::optional<torvu::Intersection> ground = nearest_ray_hit(graph, position, d, kShadowRay);
  if (!ground) return hide(graph, shadow);
  const torvu::Intersection& hit = *ground;
  // Multiplying by the slope turns the ray length into a height. With d.y = -0.75 and a hit at 2
  // the grenade is 1.5 up, so fade is 0.5 and the alpha becomes 0.1625.
  const f32 fade = std::clamp(1.0f - std::fabs(d.y) * hit.toi / kShadowFadeHeight, 0.0f, 1.0f);
  if (fade <= 0.0f) return hide(graph, shadow);
  const f32 normal_length = glm::length(hit.normal);
  const glm::vec3 n = normal_length > 0.0f ? hit.normal / normal_length : glm::vec3(0.0f);
  const glm::quat rotation = shortest_rotation(glm::vec3(0.0f, 1.0f, 0.0f), n);
  const auto* mesh = graph.try_get_as<torvu::Mesh>(shadow);
  if (mesh == nullptr) return;
  if (!graph[shadow].base().visibility()) graph[shadow].base_mut().set_visibility(true);
  // The small lift along the normal keeps the shadow from flickering against the surface it lies
  // on. With a zero normal there is no lift.
  set_effect_pose(graph, shadow, {position + d * hit.toi + kShadowLift * n, rotation});
  if (mesh->surfaces.get().empty()) return;
  // The alpha goes into the material itself, so shadows that shared one would all show the value
  // written last.
  const torvu::Resource<torvu::Material> material(mesh->surfaces.get()[0].material.get());
  if (material.is_ok()) material.data_ref()->set_property("alpha", torvu::MaterialProperty(kShadowAlpha * fade));
}

torvu::Resource<torvu::Texture> make_smoke_puff_texture() {
  using namespace grenade_visuals_cpp;
  std::vector<torvu::u8> bytes;
  bytes.reserve(kPuffSize * kPuffSize * 4);
  for (torvu::u32 i = 0; i < kPuffSize; ++i) {
    for (torvu::u32 j = 0; j < kPuffSize; ++j) {
      const f32 dx = static_cast<f32>(j) - 31.5f, dy = static_cast<f32>(i) - 31.5f;
      const f32 d = std::sqrt(dx * dx + dy * dy);
      // Full brightness holds out to 15 percent of the radius, then a smooth curve falls to zero
      // at the rim. At d = 18.1125 x is 0.5, which gives 127. The falloff is in the colour
      // channels; alpha stays 255.
      const f32 x = std::clamp((1.0f - d / 31.5f) / 0.85f, 0.0f, 1.0f);
      const auto v = static_cast<torvu::u8>(std::clamp(x * x * (3.0f - 2.0f * x) * 255.0f, 0.0f, 255.0f));
      bytes.insert(bytes.end(), {v, v, v, 255});
    }
  }
  auto texture = torvu::Texture::from_bytes(torvu::TextureKind::rectangle(kPuffSize, kPuffSize),
                                            torvu::TexturePixelKind::RGBA8, std::move(bytes));
  if (!texture) torvu::panic("smoke puff texture bytes match RGBA8 layout");
  return torvu::Resource<torvu::Texture>::new_embedded(std::move(*texture));
}

// Each call appends one shell, so a double one takes two calls on the same vectors. stride must be
// segments + 1, the vertices written per ring, as the seam column is stored twice. rings and
// segments must be at least 1, or the angles divide by zero.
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
      // base skips the vertices already in the buffer, and c is the point one ring further down.
      // Inward shells swap the winding to match their flipped normals.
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
