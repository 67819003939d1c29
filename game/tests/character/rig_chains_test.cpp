/*
 * Builds a small skeleton with known yaws and offsets and checks what measure_rig_chains derives
 * from it. Rotations accumulate from parent to child, so the expected headings are sums of local
 * yaws, and the arm lengths are the offsets of the next bone down. A clip may replace bind
 * rotations when the aim heading is measured; with no clip the bind pose is used and a warning is
 * logged. The chains are optional, and a missing bone removes those that need it.
 */
#include "game/character/rig_chains.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/log.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::game::rig_chains_test {
namespace {

using torvu::Node;

glm::quat yaw(f32 angle) { return glm::angleAxis(angle, glm::vec3(0, 1, 0)); }

// A spine of yawed bones with a head, and a left arm; `with_spine_003` leaves one bone out.
struct Rig {
  torvu::Scene scene = torvu::Scene::make_new();
  NodeHandle root, hips, spine, spine_001, spine_002, head;

  explicit Rig(bool with_spine_003 = true) {
    // The yaws are local: 0.1 + 0.2 + 0.3 + 0.0 + 0.4 puts the head at 1.0 rad in world space. All
    // turns share the y axis, so their angles simply add.
    root = add("Root", scene.graph.root(), {0, 0, 0}, yaw(0.0f));
    hips = add("DEF-hips", root, {0, 1, 0}, yaw(0.1f));
    spine = add("DEF-spine", hips, {0, 0.1f, 0}, yaw(0.2f));
    spine_001 = add("DEF-spine.001", spine, {0, 0.1f, 0}, yaw(0.3f));
    spine_002 = add("DEF-spine.002", spine_001, {0, 0.1f, 0}, yaw(0.0f));
    NodeHandle above = spine_002;
    // Without this bone the neck and the arm hang from DEF-spine.002, so the skeleton stays
    // connected and just the name is missing.
    if (with_spine_003) above = add("DEF-spine.003", spine_002, {0, 0.1f, 0}, yaw(0.4f));
    const NodeHandle neck = add("DEF-neck", above, {0, 0.1f, 0}, yaw(0.0f));
    head = add("DEF-head", neck, {0, 0.1f, 0}, yaw(0.0f));
    const NodeHandle upper = add("DEF-upper_arm.L", above, {0.2f, 0, 0}, yaw(0.0f));
    // A bone's length is its child's offset: 0.3 here is the upper arm, and the hand's 0.25 below
    // is the forearm.
    const NodeHandle fore = add("DEF-forearm.L", upper, {0.3f, 0, 0}, yaw(0.0f));
    add("DEF-hand.L", fore, {0, -0.25f, 0}, yaw(0.0f));
    // Brings the world transforms up to date with the new links and local transforms before
    // anything is measured.
    scene.graph.update(glm::vec2(1.0f), 0.0f, {});
  }
  NodeHandle add(const char* name, NodeHandle parent, glm::vec3 position, glm::quat rotation) {
    torvu::TransformBuilder transform;
    transform.with_local_position(position).with_local_rotation(rotation);
    const NodeHandle node = scene.graph.add_node(
        Node(torvu::Pivot(torvu::BaseBuilder().with_name(name).with_local_transform(transform.build()).build_base())));
    EXPECT_TRUE(scene.graph.link_nodes(node, parent));
    return node;
  }
};

TEST(RigChains, MeasuredInTheRestPose) {
  Rig rig;
  // Attached before the measurement so that the warning logged during it is received.
  auto log = torvu::Log::add_listener();
  const RigChains chains = measure_rig_chains(rig.scene.graph, rig.root, nullptr);
  ASSERT_TRUE(chains.look_at && chains.grip_ik && chains.aim_twist && chains.hit_react);
  // The head faces 1.0 rad of accumulated yaw: its rest forward is world +Z turned back by it.
  EXPECT_NEAR(glm::length(chains.look_at->head_rest_local_forward - yaw(-1.0f) * glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
  EXPECT_NEAR(chains.grip_ik->upper_arm_length, 0.3f, 1e-5f);
  EXPECT_NEAR(chains.grip_ik->forearm_length, 0.25f, 1e-5f);
  // Headings of pure yaws are their angles.
  EXPECT_NEAR(chains.aim_twist->aim_base_heading, 0.6f, 1e-5f);  // bind pose: no clip
  EXPECT_NEAR(chains.aim_twist->hips_rest_heading, 0.1f, 1e-5f);
  // The chest lies past DEF-spine.003, so its heading is the 0.6 up to DEF-spine.001 plus 0.0 and
  // 0.4.
  EXPECT_NEAR(chains.aim_twist->chest_rest_heading, 1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(chains.aim_twist->spine_001_axis - glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
  bool warned = false;
  // Reads until the queue is empty, since other messages may come before or after the expected
  // one.
  while (auto message = log->try_recv())
    warned |= message->text.find("aim_twist: 'Pistol_Idle_Loop' missing from the rig") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST(RigChains, TheAimClipsFirstFrameGivesTheBaseHeading) {
  Rig rig;
  torvu::Animation<NodeHandle> aim;
  torvu::TrackDataContainer frames(torvu::TrackValueKind::UnitQuaternion);
  const glm::quat turned = yaw(0.9f);
  const float components[4] = {turned.x, turned.y, turned.z, turned.w};
  // A rotation track holds the four quaternion components as separate curves, in the order x, y,
  // z, w. One key at time 0 is enough for the first frame.
  for (int c = 0; c < 4; ++c)
    frames.set_curve(c, torvu::Curve({torvu::CurveKey(0.0f, components[c], torvu::CurveKeyKind::linear())}));
  // Only the spine bone has a track: the others keep their bind pose.
  aim.add_track_with_binding(torvu::TrackBinding<NodeHandle>(rig.spine),
                             torvu::Track(frames, torvu::ValueBinding::rotation()));
  const RigChains chains = measure_rig_chains(rig.scene.graph, rig.root, &aim);
  ASSERT_TRUE(chains.aim_twist);
  // The clip's 0.9 replaces the spine's own 0.2 instead of adding to it, so the sum is 1.3 and not
  // 1.5; hips and DEF-spine.001 contribute their bind yaws.
  EXPECT_NEAR(chains.aim_twist->aim_base_heading, 0.1f + 0.9f + 0.3f, 1e-5f);
}

TEST(RigChains, AMissingBoneDropsOnlyItsChains) {
  Rig rig(false);
  // Of the three chains checked here, aim_twist alone depends on DEF-spine.003.
  const RigChains chains = measure_rig_chains(rig.scene.graph, rig.root, nullptr);
  EXPECT_FALSE(chains.aim_twist);
  EXPECT_TRUE(chains.hit_react);
  EXPECT_TRUE(chains.look_at);
}

}  // namespace
}  // namespace varlen::game::rig_chains_test
