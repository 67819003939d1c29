#include "game/character/hitbox_cast.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/pivot.hpp"
#include "torvu-impl/scene.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace varlen::game::hitbox_cast_test {
namespace {

using namespace hitbox_cast;
using torvu::Graph;
using torvu::Handle;
using torvu::Node;

TEST(HitboxCast, BroadCapsule) {
  const glm::vec3 root(5, 0, 0);
  const struct {
    const char* name;
    glm::vec3 origin, direction;
    bool passes;
  } cases[] = {
      {"through the side", {0, 1, 0}, {1, 0, 0}, true},
      {"above the top sphere", {0, 3.5f, 0}, {1, 0, 0}, false},
      {"onto the top sphere", {0, 3.2f, 0}, {1, 0, 0}, true},
      {"pointing away", {0, 1, 0}, {-1, 0, 0}, false},
      {"down the axis", {5, 10, 0}, {0, -1, 0}, true},
      {"far beside", {0, 1, 3}, {1, 0, 0}, false},
      // Inside the cylinder between the two end spheres, pointing out: still a candidate.
      {"from inside at chest height", {5.5f, 1, 0}, {1, 0, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(broad_phase_passes(c.origin, c.direction, root), c.passes) << c.name;
}

TEST(HitboxCast, TriangleAndSkinning) {
  const glm::vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  EXPECT_FLOAT_EQ(*ray_triangle({0.25f, 0.25f, 2}, {0, 0, -1}, a, b, c), 2.0f);
  EXPECT_FLOAT_EQ(*ray_triangle({0.25f, 0.25f, -2}, {0, 0, -1}, a, b, c), -2.0f);  // behind: the caller filters
  EXPECT_FALSE(ray_triangle({0.75f, 0.75f, 2}, {0, 0, -1}, a, b, c));
  EXPECT_FALSE(ray_triangle({0, 0, 2}, {1, 0, 0}, a, b, c));  // parallel

  const std::vector<glm::mat4> bones{glm::translate(glm::mat4(1.0f), {1, 0, 0}),
                                     glm::translate(glm::mat4(1.0f), {0, 2, 0})};
  EXPECT_EQ(skin_position({1, 1, 1}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, bones), glm::vec3(1.5f, 2.0f, 1.0f));
  EXPECT_EQ(skin_position({1, 1, 1}, {1, 0.5f, 0, 0}, {0, 7, 0, 0}, bones), glm::vec3(2, 1, 1));  // index past the bones
  EXPECT_EQ(skin_position({1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, bones), glm::vec3(0));
}

// A body root at (5, 0, 0) with a unit cube from 0.5 to 1.5 above it, and two primitive bones
// near its top and bottom.
struct Body {
  torvu::Scene scene = torvu::Scene::make_new();
  Handle<Node> root, head, legs;

  Body() {
    Graph& graph = scene.graph;
    root = add(torvu::TransformBuilder().with_local_position({5, 0, 0}), graph.root());
    head = add(torvu::TransformBuilder().with_local_position({0, 1.4f, 0}), root);
    legs = add(torvu::TransformBuilder().with_local_position({0, 0.6f, 0}), root);
    torvu::TransformBuilder at;
    at.with_local_position({0, 1, 0});
    const Handle<Node> cube =
        torvu::MeshBuilder(torvu::BaseBuilder().with_name("Cube").with_local_transform(at.build()))
            .with_surfaces({torvu::Surface(torvu::unit_cube_surface_data(), torvu::MaterialResource())})
            .build(graph);
    EXPECT_TRUE(graph.link_nodes(cube, root));
    graph.update_hierarchical_data_for_descendants(graph.root());
  }
  Handle<Node> add(torvu::TransformBuilder& transform, Handle<Node> parent) {
    const Handle<Node> node = scene.graph.add_node(
        Node(torvu::Pivot(torvu::BaseBuilder().with_local_transform(transform.build()).build_base())));
    EXPECT_TRUE(scene.graph.link_nodes(node, parent));
    return node;
  }
};

TEST(HitboxCast, RaysAgainstABodysMeshes) {
  Body body;
  Scratch scratch;
  const std::vector<Handle<Node>> primitives{body.head, body.legs};
  const struct {
    const char* name;
    glm::vec3 origin, direction;
    f32 max;
    std::optional<f32> distance;
    std::optional<usize> primitive;
  } cases[] = {
      {"high: the head's zone", {0, 1.4f, 0}, {1, 0, 0}, 100, 4.5f, 0},
      {"low: the legs' zone", {0, 0.6f, 0}, {1, 0, 0}, 100, 4.5f, 1},
      {"ending just short", {0, 1.4f, 0}, {1, 0, 0}, 4.49f, std::nullopt, std::nullopt},
      {"just above the cube", {0, 1.51f, 0}, {1, 0, 0}, 100, std::nullopt, std::nullopt},
      {"from inside: the far side", {5, 1, 0}, {1, 0, 0}, 100, 0.5f, 0},
      {"a direction of length 2", {0, 1.4f, 0}, {2, 0, 0}, 100, 2.25f, 0},
      {"far away", {0, 9, 0}, {1, 0, 0}, 100, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto hit = raycast_body(body.scene.graph, body.root, c.origin, c.direction, c.max, primitives, scratch);
    ASSERT_EQ(hit.has_value(), c.distance.has_value()) << c.name;
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, *c.distance, 1e-5f) << c.name;
    EXPECT_EQ(hit->primitive, c.primitive) << c.name;
  }
  // Without live primitive bones a hit names no primitive (the caller's Chest).
  const std::vector<Handle<Node>> stale{Handle<Node>(999, 1)};
  const auto hit = raycast_body(body.scene.graph, body.root, {0, 1.4f, 0}, {1, 0, 0}, 100, stale, scratch);
  ASSERT_TRUE(hit);
  EXPECT_FALSE(hit->primitive);
  EXPECT_FALSE(raycast_body(body.scene.graph, Handle<Node>(999, 1), {0, 1, 0}, {1, 0, 0}, 100, primitives, scratch));
}

}  // namespace
}  // namespace varlen::game::hitbox_cast_test
