/*
 * Gives physics tests a scene to build and step, together with geometry that needs no asset files.
 * PhysicsScene adds nodes straight to its graph and returns handles, which its typed accessors
 * later turn into references. The box and ramp generators only list corners and triangles; both
 * end in surface_of, and the resulting surfaces go into a TestMesh. TestMesh and TestTerrain
 * answer a component query with their shape source interface, so code that holds just a node can
 * reach the geometry.
 */
#pragma once

// Shared by the physics tests: a scene that steps, node types that supply mesh and terrain
// geometry, generated box and ramp surfaces, and log capture.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "scene/scene_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/native_world.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/shape_sources.hpp"

namespace torvu::physics_testing {

using scene_testing::drain;
using scene_testing::Logged;
using scene_testing::logged_during;
using scene_testing::texts_at;

// Compares the whole text, at whichever level it was logged: a message that merely contains `text`
// adds 0 to the sum.
inline usize count_of(const std::vector<Logged>& logged, std::string_view text) {
  usize n = 0;
  for (const Logged& l : logged) n += l.text == text;
  return n;
}

// Geometry as the collider conversion reads it: positions only.
inline Surface surface_of(const std::vector<glm::vec3>& positions, const std::vector<std::array<u32, 3>>& triangles) {
  // The positions are copied as raw bytes, so this attribute has to describe a glm::vec3 exactly:
  // three F32 from offset zero. Eight corners of 12 bytes give a buffer of 96.
  const VertexAttribute position{VertexAttributeUsage::Position, VertexAttributeDataType::F32, 3, 0, 0, 0, false};
  std::vector<u8> bytes(positions.size() * sizeof(glm::vec3));
  // An empty vector may return null from data(), and memcpy must not be given null even for zero
  // bytes.
  if (!positions.empty()) std::memcpy(bytes.data(), positions.data(), bytes.size());
  VertexBuffer vertices =
      VertexBuffer::with_layout(std::span<const VertexAttribute>(&position, 1), static_cast<u32>(positions.size()),
                                std::move(bytes));
  TriangleBuffer buffer;
  // Indices go in as given, so the caller keeps each one below positions.size().
  for (const auto& t : triangles) buffer.triangles.push_back(TriangleDefinition{t});
  Surface surface;
  surface.data.replace_and_mark(SurfaceResource::new_embedded(SurfaceData(std::move(vertices), std::move(buffer))));
  return surface;
}

// A box between `low` and `high`, twelve triangles facing out.
inline Surface box_surface(glm::vec3 low, glm::vec3 high) {
  std::vector<glm::vec3> p;
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101)
  // is high.x, low.y, high.z. The triangle table below relies on this numbering.
  for (int i = 0; i < 8; ++i)
    p.push_back({(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
  // Corners run counter-clockwise seen from outside. In {0, 2, 1} the edges go along +Y and +X,
  // and their cross product is -Z, out of the low z face. Swapping two indices turns a triangle
  // inward, and so does passing a `low` that exceeds `high` on one axis.
  const std::vector<std::array<u32, 3>> t = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                             {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  return surface_of(p, t);
}

// A wedge rising along +X from `low.y` at `low.x` to `high.y` at `high.x`, as wide as low..high
// along Z.
inline Surface ramp_surface(glm::vec3 low, glm::vec3 high) {
  const std::vector<glm::vec3> p = {{low.x, low.y, low.z},   {high.x, low.y, low.z}, {high.x, high.y, low.z},
                                    {low.x, low.y, high.z},  {high.x, low.y, high.z}, {high.x, high.y, high.z}};
  // One triangle closes each side, then come two each for the slope, the upright wall at high.x
  // and the floor. The slope's {0, 3, 5} has its normal toward -X and +Y, away from the solid.
  const std::vector<std::array<u32, 3>> t = {{0, 2, 1}, {3, 4, 5}, {0, 3, 5}, {0, 5, 2},
                                             {1, 2, 5}, {1, 5, 4}, {0, 1, 4}, {0, 4, 3}};
  return surface_of(p, t);
}

// A node that supplies triangles, as a mesh does.
class TestMesh final : public NodeOf<TestMesh>, public MeshShapeSource {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5d0c1e2f-3a4b-4c5d-8e6f-7a8b9c0d1e2f");

  Base base;
  std::vector<Surface> surfaces;

  TestMesh() = default;
  TestMesh(Base b, std::vector<Surface> s) : base(std::move(b)), surfaces(std::move(s)) {}

  // The span views the member vector, so it must not be kept across a change to `surfaces`.
  std::span<const Surface> shape_surfaces() const override { return surfaces; }
  // The pointer has to match the type id it travels with. MeshShapeSource is the second base and
  // may lie at another address than the node, hence the cast before the pointer is stored. Other
  // types go to the base implementation.
  std::optional<AnyRef> query_component_ref(TypeId type) const override {
    if (type == TypeId::of<MeshShapeSource>()) return AnyRef{static_cast<const MeshShapeSource*>(this), type};
    return NodeOf<TestMesh>::query_component_ref(type);
  }
  // Only the base is visited: `surfaces` is neither written by a saving visitor nor filled by a
  // loading one.
  VisitResult visit(std::string_view name, Visitor& visitor) override { return base.visit(name, visitor); }

  TORVU_REFLECT(TestMesh, "physics_testing::TestMesh", "tests", reflect_derived<Node>(), TORVU_FIELD(base))
};

// A node that supplies height maps, as a terrain does.
class TestTerrain final : public NodeOf<TestTerrain>, public TerrainShapeSource {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("6e1d2f30-4b5c-4d6e-9f70-8b9cad1e2f30");

  // Unset heights or hole_mask leave that part of the samples as default constructed, while an
  // empty vector hands over an empty span. The lengths are not compared with `samples` here.
  struct Chunk {
    glm::ivec2 grid_position{0};
    std::optional<std::vector<f32>> heights;
    std::optional<std::vector<u8>> hole_mask;
  };

  Base base;
  glm::vec2 size{16.0f, 16.0f};
  glm::uvec2 samples{5, 5};
  bool holes = false;
  std::vector<Chunk> chunks;

  glm::vec2 chunk_size() const override { return size; }
  glm::uvec2 height_map_size() const override { return samples; }
  bool holes_enabled() const override { return holes; }
  usize chunk_count() const override { return chunks.size(); }
  // `chunk` must be below chunk_count(), here and in read_chunk.
  glm::ivec2 chunk_grid_position(usize chunk) const override { return chunks[chunk].grid_position; }
  // The samples live on this stack frame and their spans point into the chunk's vectors, so `read`
  // has to copy whatever it wants to keep after it returns.
  void read_chunk(usize chunk, FunctionRef<void(const TerrainChunkSamples&)> read) const override {
    const Chunk& c = chunks[chunk];
    TerrainChunkSamples s;
    s.grid_position = c.grid_position;
    if (c.heights) s.heights = std::span<const f32>(*c.heights);
    if (c.hole_mask) s.hole_mask = std::span<const u8>(*c.hole_mask);
    read(s);
  }
  std::optional<AnyRef> query_component_ref(TypeId type) const override {
    if (type == TypeId::of<TerrainShapeSource>()) return AnyRef{static_cast<const TerrainShapeSource*>(this), type};
    return NodeOf<TestTerrain>::query_component_ref(type);
  }
  // The terrain settings and chunks stay out of saved data, as the surfaces of TestMesh do.
  VisitResult visit(std::string_view name, Visitor& visitor) override { return base.visit(name, visitor); }

  TORVU_REFLECT(TestTerrain, "physics_testing::TestTerrain", "tests", reflect_derived<Node>(), TORVU_FIELD(base))
};

// glm::quat takes w first, so the default rotation (1, 0, 0, 0) is the identity.
inline BaseBuilder named_at(std::string_view name, glm::vec3 position,
                            glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
  return BaseBuilder().with_name(name).with_local_transform(
      TransformBuilder().with_local_position(position).with_local_rotation(rotation).build());
}

// A scene with its root, stepped at 1/60 s.
struct PhysicsScene {
  Scene scene = Scene::make_new();
  // Bound to this object's own scene, so `scene` has to be declared first. A copied PhysicsScene
  // would still refer to the graph of the one it was copied from.
  Graph& graph = scene.graph;

  // `dt` is the length of one update, not of the whole call: step(30) advances 30 × 1/60 = 0.5 s,
  // and step(0) does nothing.
  void step(u32 times = 1, f32 dt = 1.0f / 60.0f, GraphUpdateSwitches switches = {}) {
    for (u32 i = 0; i < times; ++i) graph.update(glm::vec2(1.0f), dt, switches);
  }

  Handle<Node> body(std::string_view name, glm::vec3 at, RigidBodyType type = RigidBodyType::Dynamic) {
    return RigidBodyBuilder(named_at(name, at)).with_body_type(type).build(graph);
  }
  // A collider linked under `body`.
  Handle<Node> collider(Handle<Node> body, ColliderBuilder builder) {
    // Building comes first because linking needs the handle of a node that is already in the
    // graph.
    const Handle<Node> handle = std::move(builder).build(graph);
    (void)graph.link_nodes(handle, body);
    return handle;
  }
  Handle<Node> collider(Handle<Node> body, ColliderShape shape, glm::vec3 at = glm::vec3(0.0f),
                        std::string_view name = "Collider") {
    return collider(body, ColliderBuilder(named_at(name, at)).with_shape(std::move(shape)));
  }
  Handle<Node> mesh(std::string_view name, std::vector<Surface> surfaces, glm::vec3 at = glm::vec3(0.0f)) {
    return graph.add_node(Node(TestMesh(named_at(name, at).build_base(), std::move(surfaces))));
  }

  // The lookup result is dereferenced unchecked, here and in coll(): the handle has to name a live
  // node of that type.
  RigidBody& rigid(Handle<Node> h) { return *graph.try_get_as_mut<RigidBody>(h); }
  Collider& coll(Handle<Node> h) { return *graph.try_get_as_mut<Collider>(h); }
  physics::NativeWorld& world() { return *graph.physics.native(); }
};

}  // namespace torvu::physics_testing
