/*
 * Drives one spawned character through weapon, off-hand and back-bomb changes and reads the scene
 * graph after each call. The fixture loads the models and spawns a new body for every test, so no
 * test inherits another's weapon. Handles are copied before a change because the body's own fields
 * are overwritten; the copy then shows whether the old node survived. The last two tests leave
 * that body alone and check the muzzle search and a failing load.
 */
#include "game/character/character_weapons.hpp"

#include <gtest/gtest.h>

#include "game/character/character_instance.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace character_weapons_test {
namespace {

using namespace varlen::game;
using varlen::game::testing::CharacterTest;

class CharacterWeaponsTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    auto loaded = CharacterWeaponModels::load(*resources);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on models or a body
    // that were never filled in.
    ASSERT_TRUE(loaded) << loaded.error();
    models = std::move(*loaded);
    auto c = CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), false);
    ASSERT_TRUE(c) << c.error();
    body = std::move(*c);
  }
  // Relative to the parent bone, so the expected offsets and scales hold in whatever pose the
  // skeleton stands.
  const torvu::Transform& local(NodeHandle h) { return scene.graph.node(h).base().local_transform(); }

  CharacterWeaponModels models;
  CharacterInstance body;
};

TEST_F(CharacterWeaponsTest, RightHandShowsModelsByTypeAndChangesOnlyOnAChange) {
  const NodeHandle placeholder = body.weapon;
  body.update_weapon(scene, static_cast<u8>(WeaponType::Rifle), models);
  EXPECT_FALSE(scene.graph.try_get_node(placeholder));
  const NodeHandle rifle = body.weapon;
  EXPECT_EQ(body.current_weapon_type, WeaponType::Rifle);
  EXPECT_EQ(scene.graph.node(rifle).parent(), body.hand_bone);
  EXPECT_EQ(local(rifle).position().get(), glm::vec3(0.0f, 0.2f, 0.0f));
  EXPECT_EQ(local(rifle).scale().get(), glm::vec3(0.25f));
  EXPECT_TRUE(body.muzzle_marker.is_some());
  // The same type again must keep the very same node; a rebuild would give a new handle.
  body.update_weapon(scene, static_cast<u8>(WeaponType::Rifle), models);
  EXPECT_EQ(body.weapon, rifle);

  body.update_weapon(scene, static_cast<u8>(WeaponType::Pistol), models);
  EXPECT_FALSE(scene.graph.try_get_node(rifle));
  EXPECT_EQ(local(body.weapon).position().get(), glm::vec3(0.0f, 0.15f, 0.0f));

  // The right hand turns the raw value 200 into the knife, while the left hand empties on the same
  // value.
  body.update_weapon(scene, 200, models);
  EXPECT_EQ(body.current_weapon_type, WeaponType::Knife);
  EXPECT_EQ(local(body.weapon).scale().get(), glm::vec3(0.008f));

  body.update_weapon(scene, static_cast<u8>(WeaponType::Bomb), models);
  const auto* box = scene.graph.try_get_as<torvu::Mesh>(body.weapon);
  ASSERT_TRUE(box);
  // The bomb box has no muzzle, so the marker left by the earlier gun must be cleared, not kept
  // pointing into a removed node.
  EXPECT_TRUE(body.muzzle_marker.is_none());
  EXPECT_EQ(local(body.weapon).position().get(), glm::vec3(0.0f, 0.15f, 0.0f));

  body.update_weapon(scene, static_cast<u8>(WeaponType::Smoke), models);
  EXPECT_EQ(local(body.weapon).scale().get(), glm::vec3(0.04f, 0.06f, 0.4f));
}

TEST_F(CharacterWeaponsTest, LeftHandShowsASecondWeaponOrNothing) {
  body.update_offhand_weapon(scene, 255, models);
  EXPECT_TRUE(body.weapon_l.is_none());
  body.update_offhand_weapon(scene, static_cast<u8>(WeaponType::Pistol), models);
  EXPECT_EQ(body.current_offhand_type, WeaponType::Pistol);
  EXPECT_EQ(scene.graph.node(body.weapon_l).parent(), body.hand_bone_l);
  // The left hand has no bomb box: the grey placeholder.
  body.update_offhand_weapon(scene, static_cast<u8>(WeaponType::Bomb), models);
  EXPECT_EQ(local(body.weapon_l).scale().get(), glm::vec3(0.04f, 0.06f, 0.4f));
  const NodeHandle left = body.weapon_l;
  // Both the type and the node must go: a type left behind would disagree with the empty hand.
  body.update_offhand_weapon(scene, 200, models);
  EXPECT_FALSE(body.current_offhand_type);
  EXPECT_FALSE(scene.graph.try_get_node(left));
}

TEST_F(CharacterWeaponsTest, BackBombAppearsOnceAndGoes) {
  body.update_back_bomb(scene.graph, true);
  const NodeHandle bomb = body.back_bomb;
  ASSERT_TRUE(bomb.is_some());
  // Asking again while the bomb is shown must not add a second one.
  body.update_back_bomb(scene.graph, true);
  EXPECT_EQ(body.back_bomb, bomb);
  EXPECT_EQ(scene.graph.node(bomb).parent(), body.back_bomb_bone);
  body.update_back_bomb(scene.graph, false);
  EXPECT_TRUE(body.back_bomb.is_none());
  EXPECT_FALSE(scene.graph.try_get_node(bomb));
  // Without a bone to hang from, the request is ignored and the handle stays none.
  body.back_bomb_bone = NodeHandle();
  body.update_back_bomb(scene.graph, true);
  EXPECT_TRUE(body.back_bomb.is_none());
}

TEST_F(CharacterWeaponsTest, MuzzleSearchIgnoresLetterCase) {
  const NodeHandle node = CharacterInstance::create_weapon(scene.graph);
  EXPECT_FALSE(find_muzzle_in_subtree(scene.graph, node));
  // The name matches in the middle and in capitals, and the search covers the starting node
  // itself, not just its descendants.
  scene.graph.node_mut(node).base_mut().set_name("Gun_MUZZLE_tip");
  EXPECT_EQ(find_muzzle_in_subtree(scene.graph, node), node);
}

TEST_F(CharacterWeaponsTest, AMissingWeaponFileFailsTheLoadNamingIt) {
  std::filesystem::rename("data/weapons/sniper_1.glb", "data/weapons/sniper_1.glb.away");
  const auto loaded = CharacterWeaponModels::load(*resources);
  // Renamed back before the assertions, since a failed ASSERT returns at once and would leave the
  // file missing for later tests.
  std::filesystem::rename("data/weapons/sniper_1.glb.away", "data/weapons/sniper_1.glb");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(),
            "third-person weapon model missing: Sniper expects data/weapons/sniper_1.glb — file not found");
}

}  // namespace
}  // namespace character_weapons_test
