/*
 * Puts bodies and colliders into a graph, advances it, and reaches the typed nodes and the native
 * world behind it. The helpers hand out node handles, and a test looks the node up through the
 * graph when it needs it. Native objects appear as the graph updates, so a test adds its nodes
 * first and steps afterwards. Saving and reading use the same region name, so text from one can go
 * straight into the other.
 */
#pragma once

// Shared by the 2D physics node tests: graphs with bodies and colliders, stepping, saving a node
// and reading it back.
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

// The quaternion constructor takes w first, so the default of 1, 0, 0, 0 is the identity and turns
// nothing.
inline Transform transform_at(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  Transform transform;
  transform.set_position(position);
  transform.set_rotation(rotation);
  return transform;
}

// A given parent is linked after the build, because linking needs the handle the build returns;
// with an empty handle the body stays where the build put it.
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
  // The collider is moved into the graph here, so from now on it is reached through the handle.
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
  // Text that cannot be parsed and a node that cannot be read both come back as the one result, so
  // a caller has a single value to check.
  auto reader = Visitor::load_from_memory(text);
  if (!reader) return std::unexpected(std::move(reader).error());
  return into.visit("Node", *reader);
}

}  // namespace torvu::dim2::testing
