/*
 * Runs a scene of remote characters frame by frame and checks two debug aids: team-coloured
 * cylinders, and pose arrows that come with log lines for the body's twist and the gun's aim.
 * Options are set in the config before the frames that should show them, and the results are read
 * from maps in the figures state, keyed by player id. The tests then edit the remote players
 * directly, and the next frame has to bring the nodes into line. When a player dies or leaves,
 * both the map entry and the scene node must go.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "client/fx/remote_character.hpp"
#include "remote_char_support.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client::remote_char_test {
namespace debug_views {

// An arrow points along its own +y axis, so rotating that axis gives the direction it shows.
glm::vec3 arrow_direction(RemoteCharScene& s, NodeHandle arrow) {
  return s.graph()[arrow].base().local_transform().rotation().get() * glm::vec3(0.0f, 1.0f, 0.0f);
}

// A character standing still: its animation off, so that its pose stays as it is.
void freeze(RemoteCharScene& s, game::u32 id) {
  // Both nodes are switched off, since either one left running could change the pose and with it
  // the twist and aim being compared.
  for (const NodeHandle n : {s.character(id)->absm, s.character(id)->animation_player})
    s.graph()[n].base_mut().set_enabled(false);
}

TEST(RemoteDebugViews, NoneWithoutTheirOptions) {
  RemoteCharScene s;
  s.add(2);
  s.frames(3);
  EXPECT_TRUE(s.g.figures.debug_cylinders.empty());
  EXPECT_TRUE(s.g.figures.pose_gizmos.empty());
  EXPECT_EQ(s.count_lines(kRemoteChar, "POSE_TWIST"), 0u);
  EXPECT_EQ(s.count_lines(kRemoteChar, "GUN_AIM"), 0u);
}

TEST(RemoteDebugViews, CylindersInTeamColoursFollowTheirPlayersAndGoWithThem) {
  RemoteCharScene s;
  s.g.config.debug_cylinder_players = true;
  s.add(2, glm::vec3(1.0f, 0.0f, 0.0f), game::Team::Red);
  s.add(3, glm::vec3(-1.0f, 0.0f, 0.0f), game::Team::Blue);
  s.frame();
  const auto colour = [&](game::u32 id) {
    const auto& mesh = *s.graph().try_get_as<torvu::Mesh>(s.g.figures.debug_cylinders.at(PlayerId(id)));
    EXPECT_EQ(mesh.base.name().as_str(), "DebugPlayerCylinder");
    // The guard keeps the material locked while its property is read; the colour is returned as a
    // copy, so it outlives the lock.
    auto guard = mesh.surfaces.get().at(0).material.get().lock();
    const auto& m = static_cast<const torvu::Material&>(guard->state.as_ok()->data.get());
    return *m.property("diffuseColor")->as<torvu::Color>();
  };
  EXPECT_EQ(colour(2), (torvu::Color{220, 50, 50, 255}));
  EXPECT_EQ(colour(3), (torvu::Color{50, 80, 220, 255}));
  // Kept to show that the next frame moves this node and does not build another in its place.
  const NodeHandle cylinder = s.g.figures.debug_cylinders.at(PlayerId(2));
  s.g.remote.remote_players.at(PlayerId(2)).position = glm::vec3(2.0f, 0.0f, 0.0f);
  s.frame();
  EXPECT_EQ(s.g.figures.debug_cylinders.at(PlayerId(2)), cylinder);
  EXPECT_EQ(s.graph()[cylinder].base().local_transform().position().get(), glm::vec3(2.0f, 0.0f, 0.0f));

  // The two ways of going: player 2 is dead but still listed, player 3 is no longer listed at all.
  s.g.remote.remote_players.at(PlayerId(2)).is_alive = false;
  s.g.remote.remote_players.erase(PlayerId(3));
  const NodeHandle other = s.g.figures.debug_cylinders.at(PlayerId(3));
  s.frame();
  EXPECT_TRUE(s.g.figures.debug_cylinders.empty());
  EXPECT_FALSE(s.graph().try_get_node(cylinder));
  EXPECT_FALSE(s.graph().try_get_node(other));
}

TEST(RemoteDebugViews, TheGizmoLogsTwistAndAimOnlyWhenTheyMoveEnough) {
  RemoteCharScene s;
  s.g.config.debug_pose_gizmo = true;
  s.add(2, glm::vec3(0.0f, 0.0f, 4.0f)).current_weapon = game::weapon_index(game::WeaponType::Rifle);
  // The character's nodes have to exist before freeze() can reach them.
  s.frames(2);
  freeze(s, 2);
  s.frames(2);
  ASSERT_TRUE(s.g.figures.pose_gizmos.contains(PlayerId(2)));
  // The space after the id keeps a longer id that begins with 2 from being counted.
  const usize twists = s.count_lines(kRemoteChar, "POSE_TWIST id=2 ");
  const usize aims = s.count_lines(kRemoteChar, "GUN_AIM id=2 ");
  ASSERT_GE(twists, 1u);
  ASSERT_GE(aims, 1u);
  const f32 twist = s.g.figures.pose_twist_log.at(PlayerId(2));
  const f32 aim = s.g.figures.pose_gun_log.at(PlayerId(2));

  // The reference 1.9° (1° for the aim, just under) away: nothing; 2.1° (1.1°): one line each.
  s.g.figures.pose_twist_log[PlayerId(2)] = twist + 1.9f;
  s.g.figures.pose_gun_log[PlayerId(2)] = aim - 0.9f;
  s.frame();
  EXPECT_EQ(s.count_lines(kRemoteChar, "POSE_TWIST id=2 "), twists);
  EXPECT_EQ(s.count_lines(kRemoteChar, "GUN_AIM id=2 "), aims);
  s.g.figures.pose_twist_log[PlayerId(2)] = twist + 2.1f;
  s.g.figures.pose_gun_log[PlayerId(2)] = aim - 1.1f;
  s.frame();
  EXPECT_EQ(s.count_lines(kRemoteChar, "POSE_TWIST id=2 "), twists + 1);
  EXPECT_EQ(s.count_lines(kRemoteChar, "GUN_AIM id=2 "), aims + 1);
  // Logging also moves the reference back to the present twist, so the next line again needs a
  // full step from there.
  EXPECT_NEAR(s.g.figures.pose_twist_log.at(PlayerId(2)), twist, 0.01f);

  // Without its twist chain the body arrows follow the aim yaw, level, and no twist is logged.
  const glm::quat turned = glm::angleAxis(0.7f, glm::vec3(0.0f, 1.0f, 0.0f)) *
                           glm::angleAxis(0.3f, glm::vec3(1.0f, 0.0f, 0.0f));
  s.g.remote.remote_players.at(PlayerId(2)).rotation = turned;
  s.character(2)->aim_twist_chain.reset();
  const usize before = s.count_lines(kRemoteChar, "POSE_TWIST");
  s.frame();
  EXPECT_EQ(s.count_lines(kRemoteChar, "POSE_TWIST"), before);
  // A copy: the handles are still needed at the end, after the map's entry has been erased.
  const auto arrows = s.g.figures.pose_gizmos.at(PlayerId(2));
  const glm::vec3 aim_dir = aim_direction(turned);
  EXPECT_LT(glm::distance(arrow_direction(s, arrows[0]), aim_dir), 1e-4f);
  // The aim without its height, brought back to length 1. The first arrow keeps the pitch of 0.3
  // rad; the other two must not.
  const glm::vec3 level = glm::normalize(glm::vec3(aim_dir.x, 0.0f, aim_dir.z));
  for (const int i : {1, 2}) EXPECT_LT(glm::distance(arrow_direction(s, arrows[i]), level), 1e-4f) << i;
  EXPECT_EQ(s.graph()[arrows[0]].base().local_transform().position().get(), glm::vec3(0.0f, 1.4f, 4.0f));
  EXPECT_EQ(s.graph()[arrows[1]].base().local_transform().position().get(), glm::vec3(0.0f, 1.0f, 4.0f));

  s.g.remote.remote_players.at(PlayerId(2)).is_alive = false;
  s.frame();
  EXPECT_TRUE(s.g.figures.pose_gizmos.empty());
  for (const NodeHandle arrow : arrows) EXPECT_FALSE(s.graph().try_get_node(arrow));
}

}  // namespace debug_views
}  // namespace varlen::client::remote_char_test
