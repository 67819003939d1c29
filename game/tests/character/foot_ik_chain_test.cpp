/*
 * Runs the leg chain on a small scene with a physics floor: first measuring the bones, then
 * planting the foot on whatever ground lies below. Each Leg steps its scene once while being
 * built, so world positions and the floor are ready before a test queries them. Applying the chain
 * changes the pose in the graph, and the new world positions are read only after another step.
 */
#include "game/character/foot_ik_chain.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::game::foot_ik_chain_test {
namespace {

using namespace foot_ik;
using torvu::Node;

// A leg hanging from hips one metre up, knee a little forward, over a floor whose top is at
// `floor_y`.
struct Leg {
  torvu::Scene scene = torvu::Scene::make_new();
  NodeHandle root, floor_body;

  explicit Leg(f32 floor_y) {
    torvu::Graph& graph = scene.graph;
    root = add("root", graph.root(), {0, 0, 0});
    const NodeHandle hips = add("hips", root, {0, 1, 0});
    // Offsets are relative to the parent, so in the world the thigh sits at y 0.9, the shin at 0.5
    // and the foot at 0.12, with the knee 0.05 forward.
    const NodeHandle thigh = add("thigh", hips, {0, -0.1f, 0});
    const NodeHandle shin = add("shin", thigh, {0, -0.4f, 0.05f});
    add("foot", shin, {0, -0.38f, -0.05f});
    torvu::TransformBuilder at;
    // The box is 0.5 in half height, so its centre goes that far below the wanted top: for a floor
    // at 0.15 the centre is at -0.35.
    at.with_local_position({0, floor_y - 0.5f, 0});
    floor_body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name("Floor").with_local_transform(at.build()))
                     .with_body_type(torvu::RigidBodyType::Static)
                     .build(graph);
    const NodeHandle collider = torvu::ColliderBuilder(torvu::BaseBuilder().with_name("FloorBox"))
                                    .with_shape(torvu::ColliderShape::cuboid({20, 0.5f, 20}))
                                    .build(graph);
    EXPECT_TRUE(graph.link_nodes(collider, floor_body));
    step();
  }
  NodeHandle add(const char* name, NodeHandle parent, glm::vec3 position) {
    torvu::TransformBuilder transform;
    transform.with_local_position(position);
    const NodeHandle node = scene.graph.add_node(
        Node(torvu::Pivot(torvu::BaseBuilder().with_name(name).with_local_transform(transform.build()).build_base())));
    EXPECT_TRUE(scene.graph.link_nodes(node, parent));
    return node;
  }
  void step() { scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {}); }
  // Both lookups are dereferenced unchecked, so the name must belong to a bone under this leg's
  // root.
  glm::vec3 at(const char* name) { return *world_position(scene.graph, *find_bone(scene.graph, root, name)); }
};

TEST(FootIkChain, BuildMeasuresTheLeg) {
  Leg leg(0.0f);
  const auto chain = FootIkChain::build(leg.scene.graph, leg.root, "thigh", "shin", 0.0f, "foot");
  ASSERT_TRUE(chain);
  EXPECT_NEAR(chain->thigh_length, std::sqrt(0.16f + 0.0025f), 1e-5f);
  // 1 − 0.1 − 0.4 − 0.38 = 0.12, the foot's height over the floor at 0.
  EXPECT_NEAR(chain->ankle_height, 0.12f, 1e-5f);
  EXPECT_NEAR(glm::length(chain->foot_local_up - glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
  EXPECT_FALSE(FootIkChain::build(leg.scene.graph, leg.root, "thigh", "shin", 0.0f, "toe"));
}

TEST(FootIkChain, PlantsAnIdleFootOnRaisedGround) {
  // Measured over a floor at 0, then standing on a step 15 cm high: the leg still bends well within
  // 85 % of its length, so the correction has its full weight.
  Leg measured(0.0f);
  const FootIkChain chain = *FootIkChain::build(measured.scene.graph, measured.root, "thigh", "shin", 0.0f, "foot");
  Leg leg(0.15f);
  // The measurements carry over, but the handles belong to the other scene's graph and must be
  // looked up again in this one.
  FootIkChain on_step = chain;
  on_step.thigh = *find_bone(leg.scene.graph, leg.root, "thigh");
  on_step.shin = *find_bone(leg.scene.graph, leg.root, "shin");
  on_step.foot = *find_bone(leg.scene.graph, leg.root, "foot");
  const glm::vec3 hip = leg.at("thigh");
  FootPlant plant;
  // From the thigh at 0.9 to the target at 0.27 is 0.63, about 80 % of the leg's 0.786, which is
  // under the 85 % limit.
  apply_chain(leg.scene.graph, on_step, plant, true, 0.0f, 1.0f / 60.0f);
  ASSERT_TRUE(plant.world_lock);
  EXPECT_NEAR(plant.world_lock->y, 0.12f, 1e-5f);  // locked where the animation put it
  leg.step();
  const glm::vec3 foot = leg.at("foot");
  EXPECT_NEAR(foot.y, 0.27f, 1e-3f);  // the ankle height above the step
  // The correction may only turn the bones: both segments must keep their measured lengths, and
  // the hip position taken beforehand still counts as the leg's start.
  EXPECT_NEAR(glm::length(leg.at("shin") - hip), chain.thigh_length, 1e-4f);
  EXPECT_NEAR(glm::length(foot - leg.at("shin")), chain.shin_length, 1e-4f);
}

TEST(FootIkChain, NoGroundWithinReachReleasesTheLock) {
  Leg leg(-2.0f);  // far below the probe
  const FootIkChain chain = *FootIkChain::build(leg.scene.graph, leg.root, "thigh", "shin", 0.0f, "foot");
  FootPlant plant;
  // The same arguments on a fresh plant took a lock on the step, so here the missing ground is
  // what leaves it empty.
  apply_chain(leg.scene.graph, chain, plant, true, 0.0f, 1.0f / 60.0f);
  EXPECT_FALSE(plant.world_lock);
}

}  // namespace
}  // namespace varlen::game::foot_ik_chain_test
