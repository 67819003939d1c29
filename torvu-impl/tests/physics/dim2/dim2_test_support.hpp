#pragma once

// Shared by the 2D physics node tests: graphs with bodies and colliders, stepping, saving a node
// and reading it back, and a tile-map node that offers its rectangle tiles to the 2D physics.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "scene/scene_test_support.hpp"
#include "torvu-impl/physics/dim2/collider.hpp"
#include "torvu-impl/physics/dim2/joint.hpp"
#include "torvu-impl/physics/dim2/physics.hpp"
#include "torvu-impl/physics/dim2/rigidbody.hpp"
#include "torvu-impl/physics/dim2/tile_map_source.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu::dim2::testing {

using scene_testing::Logged;
using scene_testing::logged_during;
using scene_testing::texts_at;

// A graph whose root is a pivot, so that every node added is linked under it.
inline Graph make_graph() {
  Graph graph;
  scene_testing::add_pivot(graph, "Root");
  return graph;
}

inline void step(Graph& graph, usize times = 1, f32 dt = 1.0f / 60.0f) {
  for (usize i = 0; i < times; ++i) graph.update(glm::vec2(1.0f), dt, GraphUpdateSwitches{});
}

inline physics::NativeWorld& native_of(Graph& graph) {
  physics::NativeWorld* world = graph.physics2d.native();
  EXPECT_NE(world, nullptr);
  return *world;
}

inline Transform transform_at(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  Transform transform;
  transform.set_position(position);
  transform.set_rotation(rotation);
  return transform;
}

inline Handle<Node> add_body(Graph& graph, std::string_view name, glm::vec3 position = glm::vec3(0.0f),
                             RigidBodyType type = RigidBodyType::Dynamic, Handle<Node> parent = {}) {
  RigidBodyBuilder builder(BaseBuilder().with_name(name).with_local_transform(transform_at(position)));
  builder.with_body_type(type);
  const Handle<Node> handle = std::move(builder).build(graph);
  if (parent.is_some()) {
    EXPECT_TRUE(graph.link_nodes(handle, parent));
  }
  return handle;
}

inline Handle<Node> add_collider(Graph& graph, std::string_view name, Handle<Node> parent,
                                 ColliderShape shape = ColliderShape::cuboid(glm::vec2(0.5f)),
                                 glm::vec3 position = glm::vec3(0.0f)) {
  Collider collider(BaseBuilder().with_name(name).with_local_transform(transform_at(position)).build_base());
  collider.set_shape(std::move(shape));
  const Handle<Node> handle = graph.add_node(Node(std::move(collider)));
  if (parent.is_some()) {
    EXPECT_TRUE(graph.link_nodes(handle, parent));
  }
  return handle;
}

template <class T>
T& node_as(Graph& graph, Handle<Node> handle) {
  T* node = graph.try_get_as_mut<T>(handle);
  EXPECT_NE(node, nullptr);
  return *node;
}

// The node's saved text under "Node".
template <class T>
std::string saved_text(T& node) {
  Visitor writer;
  EXPECT_TRUE(node.visit("Node", writer));
  return writer.save_ascii_to_string();
}

template <class T>
VisitResult read_back(std::string_view text, T& into) {
  auto reader = Visitor::load_from_memory(text);
  if (!reader) return std::unexpected(std::move(reader).error());
  return into.visit("Node", *reader);
}

// A tile map as the 2D physics sees it: rectangle tiles in one named collider layer, a tile set
// and tile data that can be "still loading".
class TestTileMap final : public NodeOf<TestTileMap>, public TileMapCollisionSource {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5e0c7a1d-2b3f-4c8e-9a6d-1f2e3d4c5b6a");

  Base base;
  glm::vec2 scale{1.0f, 1.0f};
  std::vector<std::string> layers{"Walls"};
  // Grid positions of the tiles with a rectangle collider in every layer.
  std::vector<glm::ivec2> tiles;
  bool loaded = true;

  TestTileMap() = default;
  explicit TestTileMap(Base b) : base(std::move(b)) {}

  glm::vec2 tile_scale() const override { return scale; }
  bool append_layer_triangles(std::string_view layer_name, const glm::mat4& grid_to_shape,
                              std::vector<glm::vec2>& vertices,
                              std::vector<std::array<u32, 3>>& triangles) const override {
    if (!loaded) return false;
    if (std::find(layers.begin(), layers.end(), layer_name) == layers.end()) return false;
    for (const glm::ivec2 tile : tiles) {
      const u32 first = static_cast<u32>(vertices.size());
      const glm::vec2 p(tile);
      for (const glm::vec2 corner : {p, p + glm::vec2(1, 0), p + glm::vec2(1, 1), p + glm::vec2(0, 1)}) {
        glm::vec4 v = grid_to_shape * glm::vec4(corner, 0.0f, 1.0f);
        if (v.w != 0.0f) v /= v.w;
        vertices.emplace_back(v.x, v.y);
      }
      triangles.push_back({first, first + 1, first + 2});
      triangles.push_back({first, first + 2, first + 3});
    }
    return true;
  }

  std::optional<AnyRef> query_component_ref(TypeId type) const override {
    if (type == TypeId::of<TileMapCollisionSource>())
      return AnyRef{static_cast<const TileMapCollisionSource*>(this), type};
    return NodeOf<TestTileMap>::query_component_ref(type);
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return base.visit(name, visitor); }

  TORVU_REFLECT(TestTileMap, "torvu_impl::scene::test::TestTileMap", "torvu-impl-tests", reflect_derived<Node>(),
                TORVU_FIELD(base))
};

}  // namespace torvu::dim2::testing
