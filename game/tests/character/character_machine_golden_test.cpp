// The soldier's poses through every animation state, as one hash of every bone's local
// transform over 600 steps. The figure was recorded with the machine node the game had before
// the engine's node took its place, kept below as the reference: the rig, the pose capture and
// lag compensation rely on the poses staying the same to the bit. Recorded again when the
// soldier's upper chest and neck joints moved up (both nodes agreed before and after).
#include <gtest/gtest.h>

#include <set>

#include "game/character/character_animation.hpp"
#include "game/character/pose_capture.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace character_machine_golden_test {
namespace {

using namespace varlen::game;
using varlen::game::testing::CharacterTest;

constexpr u64 kGoldenPoseHash = 0x44c136e21ca5b2b2ull;

// The game's former node, as it was: the machine evaluated against the player's animations and
// the pose written into the bones by the engine's apply, as that node called it.
class FormerCharacterMachine final : public torvu::NodeOf<FormerCharacterMachine> {
 public:
  static constexpr torvu::Uuid kTypeUuid = torvu::uuid_literal("5b0e6f0a-8f3e-4d57-9a39-7c1f2b8e4d21");

  torvu::Base base;
  CharacterMachine machine;
  NodeHandle animation_player;

  void update(torvu::NodeUpdateContext& context) override {
    auto node = context.nodes.try_borrow_mut(animation_player);
    if (!node) return;
    auto* player = (*node)->cast<torvu::AnimationPlayer>();
    if (!player || !(*node)->base().is_globally_enabled()) return;
    // Time positions move as the machine plays: not an edit a prefab instance should keep.
    const auto& pose = machine.evaluate_pose(player->animations.get_value_mut_silent(), context.dt);
    torvu::apply_animation_pose(context.nodes, pose);
  }
  torvu::VisitResult visit(std::string_view, torvu::Visitor&) override { return {}; }

  TORVU_REFLECT(FormerCharacterMachine, "varlen_game::tests::FormerCharacterMachine", "varlen-game-tests",
                torvu::reflect_derived<torvu::Node>(), TORVU_FIELD(base))
};

struct Fnv {
  u64 value = 0xcbf29ce484222325ull;
  void add(const void* data, usize size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (usize i = 0; i < size; ++i) value = (value ^ bytes[i]) * 0x100000001b3ull;
  }
};

class CharacterMachineGoldenTest : public CharacterTest {
 protected:
  // Each state for 40 steps, with the locomotion blend between two slots and one upper-body clip
  // weighted as a game would set them, every state entered from the one before; the hit-react
  // clip restarted half way. Gives the hash of every bone's local transform after every step.
  u64 run(bool former) {
    torvu::Scene scene = torvu::Scene::make_new();
    auto spawned = CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), true);
    EXPECT_TRUE(spawned) << (spawned ? "" : spawned.error());
    if (!spawned) return 0;
    CharacterInstance c = std::move(*spawned);
    torvu::Graph& graph = scene.graph;
    CharacterMachine* machine = character_machine(graph, c.absm);
    EXPECT_TRUE(machine);
    if (!machine) return 0;
    if (former) {
      auto* engine_node = graph.try_get_as_mut<torvu::AnimationBlendingStateMachine>(c.absm);
      FormerCharacterMachine reference;
      reference.base = std::move(engine_node->base);
      reference.machine = std::move(engine_node->machine.get_value_mut_silent());
      reference.animation_player = c.animation_player;
      graph.node_mut(c.absm) = torvu::Node(std::move(reference));
      machine = &graph.try_get_as_mut<FormerCharacterMachine>(c.absm)->machine;
    }
    const std::vector<NodeHandle> bones = enumerate_descendants(graph, c.root);
    EXPECT_GT(bones.size(), 20u);
    constexpr AnimationState kStates[] = {
        AnimationState::Idle,       AnimationState::Walking,       AnimationState::Running,
        AnimationState::Jumping,    AnimationState::Falling,       AnimationState::Landing,
        AnimationState::CrouchIdle, AnimationState::CrouchWalking, AnimationState::Shooting,
        AnimationState::Reloading,  AnimationState::Throwing,      AnimationState::KnifeAttacking,
        AnimationState::Planting,   AnimationState::Defusing,      AnimationState::Dead};
    Fnv hash;
    std::set<u64> distinct_poses;
    u32 step = 0;
    for (usize s = 0; s < std::size(kStates); ++s) {
      c.apply_state_to_absm(graph, kStates[s]);
      auto& parameters = machine->parameters_mut();
      for (usize slot = 0; slot < kCharacterClipCount; ++slot)
        parameters.set(character_clip_weight(slot), torvu::machine::Parameter::weight(0.0f));
      for (usize i = 0; i < kUpperBodyClipCount; ++i)
        parameters.set(upper_body_clip_weight(i), torvu::machine::Parameter::weight(0.0f));
      const usize a = (s * 7) % kCharacterClipCount, b = (s * 3 + 1) % kCharacterClipCount;
      parameters.set(character_clip_weight(a), torvu::machine::Parameter::weight(0.65f));
      parameters.set(character_clip_weight(b), torvu::machine::Parameter::weight(0.35f));
      parameters.set(upper_body_clip_weight(s % kUpperBodyClipCount),
                     torvu::machine::Parameter::weight(1.0f));
      for (u32 i = 0; i < 40; ++i, ++step) {
        if (step == 300) CharacterInstance::rewind_clip(graph, c.animation_player, c.hit_chest_clip);
        graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
        Fnv pose;
        for (const NodeHandle bone : bones) {
          const torvu::Transform& t = graph.node(bone).base().local_transform();
          const glm::vec3 position = t.position().get(), scale = t.scale().get();
          const glm::quat rotation = t.rotation().get();
          pose.add(&position, sizeof position);
          pose.add(&rotation, sizeof rotation);
          pose.add(&scale, sizeof scale);
        }
        hash.add(&pose.value, sizeof pose.value);
        distinct_poses.insert(pose.value);
      }
    }
    EXPECT_EQ(step, 600u);
    // The bones move in every state but the last (a dead body's machine is off).
    EXPECT_GT(distinct_poses.size(), 540u);
    return hash.value;
  }
};

TEST_F(CharacterMachineGoldenTest, TheEngineNodeMakesTheFormerPosesToTheBit) {
  const u64 former = run(true);
  EXPECT_EQ(former, kGoldenPoseHash) << std::hex << "0x" << former;
  const u64 engine = run(false);
  EXPECT_EQ(engine, kGoldenPoseHash) << std::hex << "0x" << engine;
}

}  // namespace
}  // namespace character_machine_golden_test
