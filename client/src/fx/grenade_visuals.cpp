#include "client/fx/grenade_visuals.hpp"

#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/ext/matrix_transform.hpp>

#include "torvu-core/panic.hpp"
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

torvu::Color grenade_colour(game::WeaponType type) {
  switch (type) {
    case game::WeaponType::Flashbang:
      return torvu::Color::from_rgba(200, 200, 210, 255);
    case game::WeaponType::Smoke:
      return torvu::Color::from_rgba(120, 130, 140, 255);
    case game::WeaponType::Molotov:
      return torvu::Color::from_rgba(170, 90, 40, 255);
    default:
      return torvu::Color::from_rgba(70, 90, 60, 255);
  }
}

}  // namespace grenade_visuals_cpp

// Until the world effects land, a grenade is a small box in its kind's colour.
torvu::Handle<torvu::Node> create_grenade_visual_mesh(torvu::Scene& scene, game::WeaponType type,
                                                      glm::vec3 position) {
  using namespace grenade_visuals_cpp;
  if (!game::is_grenade(type))
    torvu::panic(fmt::format("create_grenade_visual_mesh called with non-grenade type {}",
                             game::weapon_type_name(type)));
  torvu::Material material = torvu::Material::from_shader(torvu::standard_shader().resource);
  material.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
      .set_property("diffuseColor", torvu::MaterialProperty(grenade_colour(type)));
  torvu::Surface surface(
      torvu::SurfaceResource::new_embedded(torvu::make_cube(glm::scale(glm::mat4(1.0f), glm::vec3(0.07f, 0.1f, 0.07f)))),
      torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material))));
  return torvu::MeshBuilder(torvu::BaseBuilder().with_name("Grenade").with_local_transform(
                                torvu::TransformBuilder().with_local_position(position).build()))
      .with_surfaces({std::move(surface)})
      .build(scene.graph);
}

// Until the world effects land, the shadow lies at the grenade's own point.
void update_grenade_blob_shadow(torvu::Scene& scene, torvu::Handle<torvu::Node> shadow, glm::vec3 position,
                                glm::vec3) {
  if (shadow.is_none() || !scene.graph.try_get_node(shadow)) return;
  torvu::Transform& transform = scene.graph[shadow].base_mut().local_transform_mut();
  if (transform.position().get() != position) transform.set_position(position);
}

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
