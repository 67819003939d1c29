/*
 * Gives effect tests a small world of solid boxes to act in and ways to compare what an effect
 * made there. A test adds boxes, runs the effect on the graph and advances it with update. It then
 * checks whether nodes still live, or reduces meshes and transforms to hashes so that two builds
 * can be compared by one number. The material helpers look into a single surface of a mesh node.
 */
#pragma once

// A scene graph with static boxes built in code, for the effects that cast rays, and hashes of
// what the effects build.
#include <bit>
#include <cstring>
#include <span>

#include <glm/ext/matrix_transform.hpp>

#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client::effects_test {

using game::f32;
using game::u32;
using game::u64;
using game::usize;
using NodeHandle = torvu::Handle<torvu::Node>;

// The graph member refers into this object's own scene, so scene must be declared first. A copy's
// graph would still refer to the scene of the object it was copied from.
struct BoxWorld {
  torvu::Scene scene = torvu::Scene::make_new();
  torvu::Graph& graph = scene.graph;

  // A static box from `low` to `high`.
  void box(glm::vec3 low, glm::vec3 high) {
    torvu::TransformBuilder at;
    // The body sits at the middle of the box and the collider takes half its size. From (0, 0, 0)
    // to (4, 2, 6) both come to (2, 1, 3). Each component of low must be below that of high, or
    // the half size turns negative.
    at.with_local_position((low + high) * 0.5f);
    const NodeHandle body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_local_transform(at.build()))
                                .with_body_type(torvu::RigidBodyType::Static)
                                .build(graph);
    const NodeHandle collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                                    .with_shape(torvu::ColliderShape::cuboid((high - low) * 0.5f))
                                    .build(graph);
    (void)graph.link_nodes(collider, body);
    update();
  }
  void update() { graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {}); }
  bool lives(NodeHandle node) const { return node.is_some() && graph.try_get_node(node).has_value(); }
  // Unlike lives, this does not check the handle, so the node must still exist. The transform is
  // relative to the parent.
  const torvu::Transform& transform(NodeHandle node) const { return graph[node].base().local_transform(); }
};

// FNV-1a over bytes, to compare what two builds made.
inline u64 hash_bytes(std::span<const std::byte> bytes, u64 h = 1469598103934665603ull) {
  for (const std::byte b : bytes) h = (h ^ static_cast<u64>(b)) * 1099511628211ull;
  return h;
}
// Hashes the raw memory, so T should have no padding, and values that compare equal can still
// differ: 0.0 and -0.0 do. Passing an earlier result as h continues that hash.
template <class T>
u64 hash_of(std::span<const T> values, u64 h = 1469598103934665603ull) {
  return hash_bytes(std::as_bytes(values), h);
}
// The vertex and triangle bytes of every surface of a mesh node.
inline u64 hash_mesh(const torvu::Graph& graph, NodeHandle node) {
  u64 h = 1469598103934665603ull;
  const auto* mesh = graph.try_get_as<torvu::Mesh>(node);
  // A node that is not a mesh gives 0, while a mesh without surfaces gives the starting value, so
  // the two can be told apart. The order of the surfaces affects the result.
  if (mesh == nullptr) return 0;
  for (const torvu::Surface& surface : mesh->surfaces.get()) {
    const auto data = surface.data.get().data_ref();
    h = hash_of(std::span<const game::u8>(data->vertex_buffer.data), h);
    h = hash_of(std::span<const torvu::TriangleDefinition>(data->geometry_buffer.triangles), h);
  }
  return h;
}
inline u64 hash_transform(const torvu::Transform& t, u64 h = 1469598103934665603ull) {
  const glm::vec3 p = t.position().get(), s = t.scale().get();
  const glm::quat q = t.rotation().get();
  // A quaternion and its negative describe the same rotation but hash differently.
  const f32 values[10] = {p.x, p.y, p.z, s.x, s.y, s.z, q.w, q.x, q.y, q.z};
  return hash_of(std::span<const f32>(values), h);
}

// A material property of a mesh node's surface.
inline const torvu::MaterialProperty* surface_property(const torvu::Graph& graph, NodeHandle node, std::size_t surface,
                                                       std::string_view name) {
  const auto& mesh = *graph.try_get_as<torvu::Mesh>(node);
  // The returned pointer leads into this copy, which outlives the borrowed material data. The next
  // call on the same thread overwrites it, so read one property before asking for another. The
  // node must be a mesh that has this surface.
  thread_local torvu::Material copy;
  copy = *torvu::Resource<torvu::Material>(mesh.surfaces.get()[surface].material.get()).data_ref();
  return copy.property(name);
}
inline bool surface_has_emission_texture(const torvu::Graph& graph, NodeHandle node, std::size_t surface) {
  const auto& mesh = *graph.try_get_as<torvu::Mesh>(node);
  return torvu::Resource<torvu::Material>(mesh.surfaces.get()[surface].material.get()).data_ref()->texture("emissionTexture")
      .has_value();
}

}  // namespace varlen::client::effects_test
