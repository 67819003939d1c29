/*
 * Drives shell_eject::spawn and shell_eject::step in small box worlds and checks both the returned
 * casing and what is left in the scene graph. spawn turns a position, a fire direction, the view's
 * right, a weapon and a seed into either nothing or a casing, which the caller then passes to step
 * frame by frame. step fills contact on the frame it reports a hit, and returns false once the
 * casing's node is gone. Each case builds its own BoxWorld, so node counts and floors never carry
 * over.
 */
#include "client/fx/shell_eject.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "effects_support.hpp"

namespace varlen::client {
namespace shell_eject_test {

using namespace effects_test;
using game::WeaponType;

const glm::vec3 kForward(0.0f, 0.0f, 1.0f);
const glm::vec3 kRight(-1.0f, 0.0f, 0.0f);  // camera space: −X is the view's right

TEST(ShellEject, NoCasingForWeaponsWithoutOneOrDegenerateAxes) {
  struct Case {
    const char* what;
    WeaponType weapon;
    glm::vec3 direction, right;
  };
  // The last two cases break the axes instead of the weapon: a zero direction, and a direction
  // parallel to right, whose cross product is zero and so gives no up axis to throw along.
  for (const Case& k : std::initializer_list<Case>{{"knife", WeaponType::Knife, kForward, kRight},
                                                  {"grenade", WeaponType::HE, kForward, kRight},
                                                  {"bomb", WeaponType::Bomb, kForward, kRight},
                                                  {"no direction", WeaponType::Rifle, glm::vec3(0.0f), kRight},
                                                  {"along right", WeaponType::Rifle, kRight, kRight}}) {
    BoxWorld world;
    const usize before = world.graph.node_count();
    EXPECT_FALSE(shell_eject::spawn(world.graph, glm::vec3(0.0f), k.direction, k.right, k.weapon, 1, true)) << k.what;
    // A refused spawn must also leave no half-built node behind, hence the count taken before the
    // call.
    EXPECT_EQ(static_cast<usize>(world.graph.node_count()), before) << k.what;
  }
}

TEST(ShellEject, FiredStraightUpStillFliesToTheRight) {
  BoxWorld world;
  const auto shell = shell_eject::spawn(world.graph, glm::vec3(0.0f), {0.0f, 1.0f, 0.0f}, kRight, WeaponType::Rifle,
                                        5, false);
  ASSERT_TRUE(shell);
  // up = (0, 0, −1), side = (−1, 0, 0).
  EXPECT_LT(shell->velocity.x, -1.0f);
  EXPECT_LT(shell->velocity.z, 0.0f);
  // With those axes the start point reads as 0.035 along side, 0.02 along up and 0.22 back against
  // the fire direction, which here is +Y.
  EXPECT_NEAR(shell->position.x, -0.035f, 1e-6f);
  EXPECT_NEAR(shell->position.z, -0.02f, 1e-6f);
  EXPECT_NEAR(shell->position.y, -0.22f, 1e-6f);
  EXPECT_EQ(world.graph[shell->handle].base().name().as_str(), "ShellCasing");
  EXPECT_FALSE(world.graph[shell->handle].base().cast_shadows());
}

TEST(ShellEject, SeededThrowsRepeatAndPistolSideSpeedStaysInItsRange) {
  for (u32 seed = 0; seed < 64; ++seed) {
    BoxWorld world;
    const auto a = shell_eject::spawn(world.graph, glm::vec3(0.0f), kForward, kRight, WeaponType::Pistol, seed, true);
    const auto b = shell_eject::spawn(world.graph, glm::vec3(0.0f), kForward, kRight, WeaponType::Pistol, seed, true);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->velocity, b->velocity);
    EXPECT_EQ(a->angular, b->angular);
    const f32 side = -a->velocity.x;  // side is −X for this level shot
    EXPECT_GE(side, 1.19f) << seed;
    EXPECT_LE(side, 1.61f) << seed;
    for (int i = 0; i < 3; ++i) {
      // The spin range is half open: −8 can occur, 8 cannot.
      EXPECT_GE(a->angular[i], -8.0f);
      EXPECT_LT(a->angular[i], 8.0f);
    }
  }
}

TEST(ShellEject, ReportsItsFirstContactOnceAndGoesAfterASecond) {
  BoxWorld world;
  world.box({-5.0f, -1.0f, -5.0f}, {5.0f, 0.0f, 5.0f});
  auto shell = shell_eject::spawn(world.graph, {0.0f, 0.3f, 0.0f}, kForward, kRight, WeaponType::Shotgun, 3, true);
  ASSERT_TRUE(shell);
  // Copied before the loop so that the lookup after removal does not depend on what step leaves in
  // shell.
  const NodeHandle node = shell->handle;
  int contacts = 0;
  std::optional<ShellContact> contact;
  f32 age = 0.0f;
  while (shell_eject::step(world.graph, *shell, 1.0f / 64.0f, contact)) {
    age += 1.0f / 64.0f;
    if (contact) {
      ++contacts;
      EXPECT_NEAR(contact->point.y, 0.0f, 1e-3f);
      EXPECT_EQ(contact->weapon_type, WeaponType::Shotgun);
      EXPECT_TRUE(contact->is_local);
    }
  }
  EXPECT_EQ(contacts, 1);
  EXPECT_TRUE(shell->hit_surface);
  EXPECT_FALSE(world.lives(node));
  // The step that returns false is not added to age, so 63 of the 64 steps count: 63/64 s here
  // means removal on the step that reaches 1 s. A step of 1/64 is exact in binary, so the sum
  // carries no rounding error.
  EXPECT_NEAR(age, 1.0f - 1.0f / 64.0f, 1e-6f);
}

TEST(ShellEject, NoReportOverEmptySpaceOrWithinItsFirstMoment) {
  {
    BoxWorld world;
    auto shell = shell_eject::spawn(world.graph, {0.0f, 0.3f, 0.0f}, kForward, kRight, WeaponType::Rifle, 3, true);
    std::optional<ShellContact> contact;
    int steps = 0;
    while (shell_eject::step(world.graph, *shell, 0.01f, contact)) {
      EXPECT_FALSE(contact);
      ++steps;
    }
    // A hundred steps of 0.01 s make the one-second life, and the last returns false. The check is
    // a lower bound because the rounded sum may need one step more.
    EXPECT_GE(steps, 99);
  }
  {
    // A floor the casing crosses in its first frame of 0.015 s is never reported.
    BoxWorld world;
    auto shell = shell_eject::spawn(world.graph, {0.0f, 0.01f, 0.0f}, kForward, kRight, WeaponType::Rifle, 3, true);
    // At 8 m/s down, 0.015 s covers 0.12 m, enough to take the casing from just above the floor's
    // top at −0.03 to below it within one step.
    shell->velocity = {0.0f, -8.0f, 0.0f};
    world.box({-5.0f, -1.0f, -5.0f}, {5.0f, -0.03f, 5.0f});
    std::optional<ShellContact> contact;
    EXPECT_TRUE(shell_eject::step(world.graph, *shell, 0.015f, contact));
    EXPECT_FALSE(contact);
    EXPECT_FALSE(shell->hit_surface);
  }
}

}  // namespace shell_eject_test
}  // namespace varlen::client
