/*
 * Checks the generator that tops up a map's authored spawn points when there are too few. Lambdas
 * take the place of ray casts into a world, so no map is loaded: one hits nothing and gives open
 * ground, the others act as a wall or a low ceiling. The first tests pin the number, place and
 * order of the generated points, and the last puts single candidates to try_make_spawn.
 */
#include "server/match/spawn_gen.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace varlen::server::match {
namespace {

using game::SpawnPoint;

const RayCast kOpen = [](glm::vec3, glm::vec3, f32) -> std::optional<f32> { return std::nullopt; };

TEST(SpawnGen, SeedOfThePath) { EXPECT_EQ(map_path_seed("abc"), 1677554u); }

TEST(SpawnGen, SegmentPointsFillTheGapFirst) {
  // The two authored points count towards the five wanted, so three are generated: a third, a half
  // and two thirds of the way along the 10 unit gap.
  const std::vector<SpawnPoint> authored = {{glm::vec3(0, 1, 0), 0.5f}, {glm::vec3(10, 1, 0), 1.5f}};
  const auto g = generate_fallback_spawns(kOpen, authored, 5, 7);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_NEAR(g[0].position.x, 3.3f, 1e-4);
  EXPECT_NEAR(g[1].position.x, 5.0f, 1e-4);
  EXPECT_NEAR(g[2].position.x, 6.7f, 1e-4);
  EXPECT_EQ(g[0].yaw, 0.5f);  // the nearer authored point's
  EXPECT_EQ(g[2].yaw, 1.5f);
  EXPECT_TRUE(generate_fallback_spawns(kOpen, authored, 2, 7).empty());
  EXPECT_TRUE(generate_fallback_spawns(kOpen, {}, 5, 7).empty());
}

TEST(SpawnGen, OnePointGetsRingsSpacedApart) {
  const std::vector<SpawnPoint> authored = {{glm::vec3(0, 0, 0), 0.0f}};
  const auto g = generate_fallback_spawns(kOpen, authored, 6, 0);
  ASSERT_EQ(g.size(), 5u);
  EXPECT_NEAR(std::hypot(g[0].position.x, g[0].position.z), 2.4f, 1e-4);
  // The authored point joins the list so that the spacing is checked against it as well as between
  // the generated ones.
  std::vector<SpawnPoint> all = authored;
  all.insert(all.end(), g.begin(), g.end());
  for (usize i = 0; i < all.size(); ++i)
    for (usize j = i + 1; j < all.size(); ++j)
      EXPECT_GE(std::hypot(all[i].position.x - all[j].position.x, all[i].position.z - all[j].position.z), 0.88f);
  EXPECT_EQ(g, generate_fallback_spawns(kOpen, authored, 6, 0));
  EXPECT_NE(g, generate_fallback_spawns(kOpen, authored, 6, 1));  // the next pool starts a degree on
}

TEST(SpawnGen, WallsAndLowCeilingsReject) {
  const std::vector<SpawnPoint> authored = {{glm::vec3(0, 0, 0), 0.0f}};
  const RayCast wall = [](glm::vec3, glm::vec3 d, f32) -> std::optional<f32> {
    return d.y == 0.0f && d.x < -0.5f ? std::optional<f32>(0.3f) : std::nullopt;
  };
  // The wall is 0.3 away on the -x side, which is too near for a spawn.
  EXPECT_FALSE(try_make_spawn(wall, glm::vec3(5, 0, 0), authored, authored));
  const RayCast ceiling = [](glm::vec3, glm::vec3 d, f32) -> std::optional<f32> {
    return d.y > 0.5f ? std::optional<f32>(1.7f) : std::nullopt;
  };
  EXPECT_FALSE(try_make_spawn(ceiling, glm::vec3(5, 0, 0), authored, authored));
  const auto ok = try_make_spawn(kOpen, glm::vec3(5, 3, 0), authored, authored);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->position.y, 0.0f);  // at the authored height
  EXPECT_FALSE(try_make_spawn(kOpen, glm::vec3(0.5f, 0, 0.5f), authored, authored));  // too close
}

}  // namespace
}  // namespace varlen::server::match
