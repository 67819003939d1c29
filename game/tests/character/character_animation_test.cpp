/*
 * Checks the animation machine of a spawned character, from clip timing and slot names to the
 * bones it moves. A locomotion layer covers the whole body and an upper-body layer masks out the
 * lower bones; weight parameters, one for each clip slot, decide how much each clip counts. State
 * changes restart clips or switch the machine off, while graph updates advance time and write
 * poses. The last test rebuilds the machine from a reduced clip map to see which clips it can do
 * without.
 */
#include "game/character/character_animation.hpp"

#include <gtest/gtest.h>

#include "support/character_fixture.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace character_animation_test {
namespace {

using namespace varlen::game;
using varlen::game::testing::CharacterTest;

TEST(CharacterClipRewind, ZeroWrapsIntoLoopingSlicesAndClampsIntoOthers) {
  struct Case {
    f32 start, end;
    bool looped;
    f32 expected;
  };
  const Case cases[] = {
      {0.0f, 2.0f, true, 0.0f},   {-1.0f, 1.0f, true, 0.0f}, {0.5f, 2.0f, true, 1.5f},
      {0.5f, 2.0f, false, 0.5f},  {-2.0f, -0.5f, false, -0.5f}, {3.0f, 4.0f, true, 4.0f - 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(rewound_time(c.start, c.end, c.looped), c.expected) << c.start << " " << c.end << " " << c.looped;
}

TEST(CharacterClipNames, SlotsNameTheirClipsAndWeights) {
  EXPECT_EQ(character_clip_name(0), "Idle_Loop");
  EXPECT_EQ(character_clip_weight(10), "LocoGroundFwdSprintW");
  EXPECT_EQ(character_clip_name(24), "Fixing_Kneeling");
  // A slot far out of range gets the same name as slot 24 instead of reading past the table.
  EXPECT_EQ(character_clip_name(300), "Fixing_Kneeling");
  EXPECT_EQ(upper_body_clip_name(0), "Pistol_Idle_Loop");
  EXPECT_EQ(upper_body_clip_weight(8), "HitReactW");
}

class CharacterAnimationTest : public CharacterTest {
 protected:
  CharacterInstance spawn() {
    auto c = CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), true);
    EXPECT_TRUE(c) << (c ? "" : c.error());
    return std::move(*c);
  }
  const CharacterMachine& machine(const CharacterInstance& c) {
    return *character_machine(scene.graph, c.absm);
  }
  // The silent access changes a clip's time without marking the animations as edited, as playback
  // itself does.
  torvu::NodeAnimation& clip(const CharacterInstance& c, ClipHandle h) {
    return *scene.graph.try_get_as_mut<torvu::AnimationPlayer>(c.animation_player)
                ->animations.get_value_mut_silent()
                .get_mut(h);
  }
};

TEST_F(CharacterAnimationTest, MachineHasTwoLayersOfBlendedClipsAndTheirWeights) {
  const CharacterInstance c = spawn();
  ASSERT_TRUE(c.absm.is_some());
  const CharacterMachine& m = machine(c);
  ASSERT_EQ(m.layers().size(), 2u);
  EXPECT_EQ(m.layers()[0].name(), "Locomotion");
  EXPECT_EQ(m.layers()[1].name(), "UpperBody");
  // Each layer holds one node for every clip slot plus one more, so the count changes with the
  // slot tables.
  EXPECT_EQ(m.layers()[0].nodes().alive_count(), kCharacterClipCount + 1);
  EXPECT_EQ(m.layers()[1].nodes().alive_count(), kUpperBodyClipCount + 1);
  EXPECT_TRUE(m.layers()[0].mask().excluded_bones.empty());
  // The legs (3 bones each), the hips and the two lowest spine bones.
  const auto& mask = m.layers()[1].mask();
  // Two legs of three bones, the hips and two spine bones make nine. The checks below pin the
  // border: spine.001 is left to locomotion and spine.002 takes the upper-body pose.
  EXPECT_EQ(mask.excluded_bones.size(), 9u);
  EXPECT_TRUE(mask.contains(*find_bone(scene.graph, c.root, "DEF-foot.R")));
  EXPECT_TRUE(mask.contains(*find_bone(scene.graph, c.root, "DEF-spine.001")));
  EXPECT_FALSE(mask.contains(*find_bone(scene.graph, c.root, "DEF-spine.002")));
  EXPECT_EQ(m.parameters().definitions().size(), kCharacterClipCount + kUpperBodyClipCount);
  // A fresh machine must start with one full weight in each layer, idle below and neutral aim
  // above.
  EXPECT_EQ(*m.parameters().get("LocoGroundIdleW")->as_weight(), 1.0f);
  EXPECT_EQ(*m.parameters().get("LocoCrouchFwdW")->as_weight(), 0.0f);
  EXPECT_EQ(*m.parameters().get("AimNeutralW")->as_weight(), 1.0f);
  EXPECT_EQ(*m.parameters().get("HitReactW")->as_weight(), 0.0f);
  // Locomotion weights come first in the definitions, so the upper-body ones start at this index.
  EXPECT_EQ(m.parameters().definitions()[kCharacterClipCount].name, "AimUpW");
}

TEST_F(CharacterAnimationTest, TheMachineDrivesTheBonesEachUpdate) {
  const CharacterInstance c = spawn();
  const NodeHandle thigh = *find_bone(scene.graph, c.root, "DEF-thigh.L");
  // Jogging forward: the stride moves the thigh away from the idle pose over a quarter stride.
  scene.graph.update(glm::vec2(1.0f), 0.0f, {});
  const glm::quat idle = scene.graph.node(thigh).base().local_transform().rotation().get();
  auto& params = character_machine(scene.graph, c.absm)->parameters_mut();
  params.set("LocoGroundIdleW", torvu::machine::Parameter::weight(0.0f));
  params.set("LocoGroundFwdW", torvu::machine::Parameter::weight(1.0f));
  // Forty steps of 1/192 second make about 0.21 seconds of jogging.
  for (int i = 0; i < 40; ++i) scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  const glm::quat jog = scene.graph.node(thigh).base().local_transform().rotation().get();
  // A dot product of 0.9999 means a turn of about 1.6 degrees, so the thigh must move by more than
  // that.
  EXPECT_GT(std::fabs(glm::dot(idle, jog)) < 0.9999f ? 1 : 0, 0);
}

TEST_F(CharacterAnimationTest, StatesSwitchTheMachineAndRestartOneShotClips) {
  CharacterInstance c = spawn();
  auto& reload = clip(c, c.reload_clip);
  // The clip is moved off its start first, so that a restart shows up as time 0.
  reload.set_time_position(0.4f);
  c.apply_state_to_absm(scene.graph, AnimationState::Reloading);
  EXPECT_EQ(clip(c, c.reload_clip).time_position, 0.0f);
  clip(c, c.reload_clip).set_time_position(0.4f);
  c.apply_state_to_absm(scene.graph, AnimationState::Reloading);  // no restart while it stays
  EXPECT_EQ(clip(c, c.reload_clip).time_position, 0.4f);

  // Death disables both the machine and the player; entering it again must not toggle them back,
  // and leaving it enables both.
  c.apply_state_to_absm(scene.graph, AnimationState::Dead);
  EXPECT_FALSE(scene.graph.node(c.absm).base().is_enabled());
  EXPECT_FALSE(scene.graph.node(c.animation_player).base().is_enabled());
  c.apply_state_to_absm(scene.graph, AnimationState::Dead);
  EXPECT_FALSE(scene.graph.node(c.absm).base().is_enabled());
  c.apply_state_to_absm(scene.graph, AnimationState::Idle);
  EXPECT_TRUE(scene.graph.node(c.absm).base().is_enabled());
  EXPECT_TRUE(scene.graph.node(c.animation_player).base().is_enabled());
  EXPECT_EQ(c.current_animation, AnimationState::Idle);

  // Without a machine only the state is recorded.
  c.absm = NodeHandle();
  c.apply_state_to_absm(scene.graph, AnimationState::Dead);
  EXPECT_EQ(c.current_animation, AnimationState::Dead);
  EXPECT_TRUE(scene.graph.node(c.animation_player).base().is_enabled());
}

TEST_F(CharacterAnimationTest, MissingClipsFallBackToIdleAndNoIdleMeansNoMachine) {
  const CharacterInstance c = spawn();
  ClipMap clips;
  const auto* player = scene.graph.try_get_as<torvu::AnimationPlayer>(c.animation_player);
  // Copies the soldier's clips by name, leaving the sprint out.
  for (auto [handle, animation] : player->animations.get().pool.iter_with_handles())
    if (animation.name.as_str() != "Sprint_Loop") clips[std::string(animation.name.as_str())] = handle;
  const auto without_sprint = build_character_machine(scene.graph, c.root, clips);
  ASSERT_TRUE(without_sprint);
  // The sprint slot keeps its node and its weight parameter, so code that sets weights by name
  // needs no special case for a missing clip.
  EXPECT_EQ(without_sprint->layers()[0].nodes().alive_count(), kCharacterClipCount + 1);
  EXPECT_TRUE(without_sprint->parameters().get("LocoGroundFwdSprintW"));
  clips.erase("Idle_Loop");
  EXPECT_FALSE(build_character_machine(scene.graph, c.root, clips));
}

}  // namespace
}  // namespace character_animation_test
