/*
 * Supplies the building blocks for effects: seeds, rotations, materials, surfaces, mesh nodes and
 * a nearest-hit ray query. An effect pairs surfaces with materials as parts, builds them into one
 * node and keeps the handle and material to change them later. Pose updates and removal check
 * first that the node still lives, so they accept a handle whose node has already gone. The shared
 * rod is created on first use and then reused.
 */
#include "client/fx/effect_mesh.hpp"

#include <bit>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {

// Hashes the exact bit patterns of x and z with the low 32 bits of the tick. Height isn't part of
// it, so points above one another get the same seed in the same tick.
game::u32 effect_seed(glm::vec3 point, game::u64 tick) {
  const game::u32 x = std::bit_cast<game::u32>(point.x) * 0x9E3779B9u;
  const game::u32 z = std::bit_cast<game::u32>(point.z) * 0x85EBCA6Bu;
  return seed_mix(x ^ z ^ static_cast<game::u32>(tick));
}

// Expects unit vectors. Turning up (0, 1, 0) towards (1, 0, 0) gives the axis (0, 0, -1), a
// quarter turn and so the quaternion (0.71, 0, 0, -0.71).
glm::quat shortest_rotation(glm::vec3 from, glm::vec3 to) {
  const glm::vec3 axis = glm::cross(from, to);
  const float dot = glm::dot(from, to);
  // Without a usable cross product there is no axis to normalise, so parallel and opposite vectors
  // give the identity; the second test also keeps acos within its domain.
  if (glm::dot(axis, axis) <= 1.42108547e-14f || std::fabs(dot) >= 1.0f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const float angle = std::acos(dot);
  const glm::vec3 n = glm::normalize(axis);
  const float s = std::sin(0.5f * angle);
  return glm::quat(std::cos(0.5f * angle), n.x * s, n.y * s, n.z * s);
}

// The emission strength takes effect just when an emission texture is given; otherwise the
// argument is ignored.
EffectMaterial effect_material(torvu::Color color, const EffectTexture* emission_texture, glm::vec3 emission) {
  torvu::Material material = torvu::Material::from_shader(torvu::standard_shader().resource);
  material.set_property("diffuseColor", torvu::MaterialProperty(color));
  if (emission_texture != nullptr) {
    material.bind("emissionTexture", torvu::MaterialTextureBinding{*emission_texture});
    material.set_property("emissionStrength", torvu::MaterialProperty(emission));
  }
  return EffectMaterial::new_embedded(std::move(material));
}

// Returns false and changes nothing when the resource isn't loaded or holds another type. The lock
// is held until the property is set.
bool set_material_property(const EffectMaterial& material, std::string_view name, torvu::MaterialProperty value) {
  auto guard = material.untyped.lock();
  auto* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().type_uuid() != torvu::Material::kTypeUuid) return false;
  // The type check above is what makes this downcast valid.
  static_cast<torvu::Material&>(ok->data.get()).set_property(name, std::move(value));
  return true;
}

bool set_material_colour(const EffectMaterial& material, torvu::Color colour) {
  return set_material_property(material, "diffuseColor", torvu::MaterialProperty(colour));
}

torvu::SurfaceData effect_surface_data(std::span<const torvu::StaticVertex> vertices,
                                       std::vector<torvu::TriangleDefinition> triangles) {
  auto buffer = torvu::VertexBuffer::from_vertices(vertices);
  // A rejected vertex layout or buffer panics here, so callers receive usable surface data or
  // nothing at all.
  if (!buffer) torvu::panic(fmt::format("effect vertex buffer: {}", buffer.error().to_string()));
  return torvu::SurfaceData(std::move(*buffer), torvu::TriangleBuffer{std::move(triangles), 0});
}

// Wraps the data in a resource of its own, whereas the constructor below takes a resource that
// other parts may share.
EffectPart::EffectPart(torvu::SurfaceData data, EffectMaterial material)
    : surface(torvu::SurfaceResource::new_embedded(std::move(data))), material(std::move(material)) {}

EffectPart::EffectPart(torvu::SurfaceResource shared, EffectMaterial material)
    : surface(std::move(shared)), material(std::move(material)) {}

const torvu::SurfaceResource& shared_unit_cube() { return torvu::unit_cube_surface_data(); }

const torvu::SurfaceResource& shared_streak_rod() {
  static const torvu::SurfaceResource rod =
      torvu::SurfaceResource::new_embedded(torvu::make_cylinder(12, 0.5f, 1.0f, glm::mat4(1.0f)));
  return rod;
}

// Surfaces are moved out of the parts, but the material is passed on as a handle, so a caller that
// kept its EffectMaterial can recolour the mesh later, as step_char_patch does.
torvu::Handle<torvu::Node> build_effect_mesh(torvu::Graph& graph, std::string_view name, std::vector<EffectPart> parts,
                                             const EffectPose& pose, bool cast_shadows) {
  std::vector<torvu::Surface> surfaces;
  surfaces.reserve(parts.size());
  for (EffectPart& part : parts)
    surfaces.emplace_back(std::move(part.surface), part.material.untyped);
  torvu::TransformBuilder transform;
  transform.with_local_position(pose.position).with_local_rotation(pose.rotation).with_local_scale(pose.scale);
  const torvu::Handle<torvu::Node> node = torvu::MeshBuilder(torvu::BaseBuilder().with_name(name).with_local_transform(
                                                                 transform.build()))
                                              .with_surfaces(std::move(surfaces))
                                              .with_render_path(torvu::RenderPath::Deferred)
                                              .build(graph);
  if (auto* mesh = graph.try_get_as_mut<torvu::Mesh>(node)) {
    mesh->render_path.mark_modified();
    if (!cast_shadows) graph[node].base_mut().set_cast_shadows(false);
  }
  return node;
}

std::optional<torvu::Intersection> nearest_ray_hit(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                                                   game::f32 max_length) {
  // One buffer per thread is reused, which saves an allocation per ray; the hit is returned by
  // value, so the next call can't change it.
  thread_local std::vector<torvu::Intersection> hits;
  torvu::RayCastOptions ray;
  ray.ray_origin = origin;
  ray.ray_direction = direction;
  ray.max_len = max_length;
  ray.groups = torvu::InteractionGroups::all();
  // Sorting is what makes the front entry the nearest hit.
  ray.sort_results = true;
  graph.physics.cast_ray(ray, hits);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

bool effect_node_lives(const torvu::Graph& graph, torvu::Handle<torvu::Node> node) {
  return node.is_some() && graph.try_get_node(node).has_value();
}

void set_effect_pose(torvu::Graph& graph, torvu::Handle<torvu::Node> node, const EffectPose& pose) {
  if (!effect_node_lives(graph, node)) return;
  torvu::Transform& t = graph[node].base_mut().local_transform_mut();
  // Each part is compared first, so an unchanged pose calls no setter on the transform.
  if (t.position().get() != pose.position) t.set_position(pose.position);
  if (t.rotation().get() != pose.rotation) t.set_rotation(pose.rotation);
  if (t.scale().get() != pose.scale) t.set_scale(pose.scale);
}

// The caller's handle is cleared even if the node had already gone, so a second call does nothing.
void remove_effect_node(torvu::Graph& graph, torvu::Handle<torvu::Node>& node) {
  if (effect_node_lives(graph, node)) graph.remove_node(node);
  node = torvu::Handle<torvu::Node>();
}

// A single opaque white texel, so the emission strength given to effect_material isn't tinted by
// the texture. The four bytes are exactly one RGBA8 pixel.
EffectTexture build_white_emission_texture() {
  auto texture =
      torvu::Texture::from_bytes(torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8,
                                 std::vector<game::u8>{255, 255, 255, 255});
  if (!texture) torvu::panic("1x1 white RGBA bytes match RGBA8 layout");
  texture->set_minification_filter(torvu::TextureMinificationFilter::Linear);
  texture->set_magnification_filter(torvu::TextureMagnificationFilter::Linear);
  return EffectTexture::new_embedded(std::move(*texture));
}

}  // namespace varlen::client
