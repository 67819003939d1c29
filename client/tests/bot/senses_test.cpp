// What a bot senses through real ray casts: walls and ledges on small scenes built from text,
// sight through smoke, dangerous ground, the push away from fire and grenades, and the site
// sensor of a generated map.
#include <gtest/gtest.h>

#include <vector>

#include "bot/support/bot_maps.hpp"
#include "client/bot/senses.hpp"

namespace varlen::client::bot::senses_test {

using testing::SceneFromText;

// An upper floor ending 1.0 m ahead of the origin (+z) and a floor 1.0 m lower beyond it.
constexpr std::string_view kDropScene = R"(
map senses_drop
box material_concrete_upper size 8 1 8 at 0 -0.5 -3
box material_concrete_lower size 8 1 8 at 0 -1.5 5
)";

// The wall is 0.2 m thick around z = 3.1, so its near face stands at z = 3.0. It rises from the
// floor to y = 3 and reaches 3 m to each side of the origin.
constexpr std::string_view kWallScene = R"(
map senses_wall
box material_concrete_floor size 12 1 12 at 0 -0.5 0
box material_concrete_wall  size 6 3 0.2 at 0 1.5 3.1
)";

// The floor around the origin has its top at y = 0 in these scenes (centre at −0.5 plus half of
// the 1 m thickness), so these feet stand right on it.
constexpr glm::vec3 kFeet(0.0f, 0.0f, 0.0f);

// Probes direction 0 at yaw 0, which is +z, from feet at the origin: the way on which both scenes
// put their obstacle.
WallProbe ahead(const SceneFromText& scene) {
  const auto view = scene.nav_scene();
  return probe_wall(view, kFeet, eye_point(kFeet, 0.0f), probe_direction(0.0f, 0));
}

TEST(BotSenses, ProbeDirectionsTurnClockwiseFromTheFacing) {
  // The directions are 22.5° apart, so index 4 is a quarter turn and index 8 a half turn. With the
  // facing on +z the right-hand side is −x, a sign that the scenes and expectations below depend
  // on.
  const glm::vec3 facing = probe_direction(0.0f, 0), right = probe_direction(0.0f, 4),
                  behind = probe_direction(0.0f, 8);
  EXPECT_NEAR(facing.z, 1.0f, 1e-6f);
  EXPECT_NEAR(right.x, -1.0f, 1e-6f) << "yaw − 90°: the facing (sin, cos) turned clockwise";
  EXPECT_NEAR(behind.z, -1.0f, 1e-6f);
  EXPECT_NEAR(eye_point(kFeet, 1.0f).y, 1.1f, 1e-6f);
}

TEST(BotSenses, ALedgeOneMetreAheadBlocksAtTheFirstStepPastIt) {
  const SceneFromText scene(kDropScene);
  const WallProbe probe = ahead(scene);
  EXPECT_TRUE(probe.blocked);
  // Ends the test when there is no distance, since the next check dereferences the optional.
  ASSERT_TRUE(probe.distance);
  // The edge is at z = 1.0, yet the distance is 1.2: the ground is tested at steps along the way,
  // and the result is the first step past the edge, not the edge itself.
  EXPECT_FLOAT_EQ(*probe.distance, 1.2f);
  const auto view = scene.nav_scene();
  // The upper floor runs from z = −7 to z = 1, so the half turn has 7 m of level ground before it.
  const WallProbe back = probe_wall(view, kFeet, eye_point(kFeet, 0.0f), probe_direction(0.0f, 8));
  EXPECT_FALSE(back.blocked) << "flat floor behind";
}

TEST(BotSenses, AWallThreeMetresAheadOnFlatGround) {
  const SceneFromText scene(kWallScene);
  const WallProbe probe = ahead(scene);
  EXPECT_TRUE(probe.blocked);
  ASSERT_TRUE(probe.distance);
  // A wall's distance comes from a ray hit on the near face, 3.1 − 0.1 = 3.0, hence the tolerance.
  EXPECT_NEAR(*probe.distance, 3.0f, 1e-3f);
  const auto view = scene.nav_scene();
  // Direction 4 runs along −x, parallel to the wall, over 6 m of floor. A clear way leaves the
  // distance empty instead of giving the probe's length, so it has to be checked before use.
  const WallProbe side = probe_wall(view, kFeet, eye_point(kFeet, 0.0f), probe_direction(0.0f, 4));
  EXPECT_FALSE(side.blocked);
  EXPECT_FALSE(side.distance) << "the 1.0 m ray meets nothing to the side";
}

TEST(BotSenses, SightThroughSmokeAndWalls) {
  const SceneFromText open(R"(
map senses_open
box material_concrete_floor size 40 1 40 at 0 -0.5 0
)");
  const auto view = open.nav_scene();
  // Eye, target and smoke centres share a height of 1.7 m, so the distances in the table are
  // purely horizontal.
  const glm::vec3 eye(0.0f, 1.7f, 0.0f), chest(0.0f, 1.7f, 20.0f);
  struct Case {
    std::string_view what;
    std::vector<glm::vec3> smoke;
    bool visible;
  };
  // The rows bracket the reach of a smoke between 5 m and 6.5 m. The last centre, at z = 25, is
  // past the target at z = 20 and still hides it, so a smoke need not lie between the two.
  const Case cases[] = {
      {"no smoke", {}, true},
      {"a raised smoke centre 5 m from the line", {{5.0f, 1.7f, 10.0f}}, false},
      {"6.5 m from the line", {{6.5f, 1.7f, 10.0f}}, true},
      {"beyond the target's end, 5 m from it", {{0.0f, 1.7f, 25.0f}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(line_of_sight(view, eye, chest, c.smoke), c.visible) << c.what;
  const SceneFromText walled(kWallScene);
  const auto wall_view = walled.nav_scene();
  // The line falls from 1.7 m to 1.2 m over 6 m and meets the wall at about 1.45 m, well below its
  // top at 3 m.
  EXPECT_FALSE(line_of_sight(wall_view, eye, {0.0f, 1.2f, 6.0f}, {})) << "behind the wall";
  // A line of zero length has no direction to cast along, and it has to count as visible.
  EXPECT_TRUE(line_of_sight(wall_view, eye, eye, {})) << "a point at the eye";
}

TEST(BotSenses, DangerousGroundAStepAndAHalfOut) {
  const SceneFromText scene(kDropScene);
  const auto view = scene.nav_scene();
  const glm::vec3 forward = probe_direction(0.0f, 0), back = probe_direction(0.0f, 8);
  // The tested point is 1.5 m out, at z = −1.5 going back, so this fire is 3.5 m from it though 5
  // m from the feet.
  const std::vector<glm::vec3> no_fire, fire_behind = {{0.0f, 0.0f, -5.0f}};
  struct Case {
    std::string_view what;
    glm::vec3 dir;
    const std::vector<glm::vec3>& fires;
    FlowHint flow;
    bool danger;
  };
  const Case cases[] = {
      {"solid floor behind", back, no_fire, {}, false},
      {"a fire 3.5 m from the point behind", back, fire_behind, {}, true},
      // The lower floor is 1 m down: within the 2.5 m ray, so the drop is no danger.
      {"the lower floor ahead is within reach", forward, no_fire, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(probe_hazard(view, kFeet, c.dir, c.fires, c.flow), c.danger) << c.what;

  // The same upper floor without the lower one: the point 1.5 m ahead is 0.5 m past the edge, and
  // a ray down from it hits nothing.
  const SceneFromText cliff(R"(
map senses_cliff
box material_concrete_upper size 8 1 8 at 0 -0.5 -3
)");
  const auto cliff_view = cliff.nav_scene();
  EXPECT_TRUE(probe_hazard(cliff_view, kFeet, forward, no_fire, {})) << "nothing below the point";
  // The drop is excused when both parts of the hint agree: a nonzero second value and a direction
  // close to the probed one, here about 11° off. The two checks after this one each break one
  // part.
  EXPECT_FALSE(probe_hazard(cliff_view, kFeet, forward, no_fire, {glm::vec3(0.2f, 0.0f, 1.0f), 1}))
      << "the flow drops down that way";
  EXPECT_TRUE(probe_hazard(cliff_view, kFeet, forward, no_fire, {glm::vec3(0.0f, 0.0f, 1.0f), 0}))
      << "a plain walk does not excuse the drop";
  EXPECT_TRUE(probe_hazard(cliff_view, kFeet, forward, no_fire, {glm::vec3(1.0f, 0.0f, 0.0f), 2}))
      << "the flow leaves at 90°";
}

TEST(BotSenses, PushAwayFromFireAndGrenades) {
  const glm::vec3 player(0.0f);
  const std::vector<glm::vec3> at_reach = {{-6.8f, 0.0f, 0.0f}}, on_top = {{0.0f, 0.0f, 0.0f}},
                               too_high = {{-1.0f, 3.0f, 0.0f}}, none;
  const HazardPush edge = hazard_push(player, at_reach, none);
  EXPECT_FLOAT_EQ(edge.level, 0.0f);
  EXPECT_NEAR(edge.push.x, 0.1f, 1e-6f) << "weight 0 still pushes with 0.1";
  // The push is not zero at level 0, so whether to act on it has to be read from valid, not from
  // the push.
  EXPECT_FALSE(edge.valid);
  const HazardPush under = hazard_push(player, on_top, none);
  EXPECT_TRUE(under.valid);
  // A zero offset has no direction to normalise, so a fixed axis takes its place.
  EXPECT_EQ(under.push, glm::vec2(1.0f, 0.0f)) << "a fire right on the player pushes along +x";
  EXPECT_FALSE(hazard_push(player, too_high, none).valid) << "3 m above";
  const std::vector<glm::vec3> he = {{0.0f, 0.0f, 4.0f}};
  const HazardPush grenade = hazard_push(player, none, he);
  EXPECT_TRUE(grenade.valid);
  // Level 0.5 at 4 m fits a linear fall to 0 at 8 m, farther than the 6.8 m at which a fire's
  // level is 0.
  EXPECT_FLOAT_EQ(grenade.level, 0.5f);
  // push.y is the world's z axis: a grenade at z = 4 pushes toward −z, at full length although the
  // level is only 0.5.
  EXPECT_NEAR(grenade.push.y, -1.0f, 1e-6f);
}

TEST(BotSenses, TheBlueSiteSensorOfTheDeterministicMap) {
  const testing::LoadedMap& map = testing::generated_map("_tests/test_deterministic");
  ASSERT_FALSE(map.markers.bomb_zone_blue_positions.empty());
  const auto view = map.nav_scene();
  const glm::vec3 site = map.markers.bomb_zone_blue_positions.front();
  const torvu::Handle<torvu::Node> blue = map.handles.bomb_zone_blue_collider;
  EXPECT_TRUE(stands_in_site(view, blue, site));
  EXPECT_FALSE(stands_in_site(view, blue, site + glm::vec3(30.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(stands_in_site(view, {}, site)) << "no collider";
}

// The gauntlet's site lies on a platform 2.2 m up: the sensor holds feet anywhere on its top (the
// site's box once sank 0.7 m into the platform, below the sensor ray's reach) and none on the
// steps before it.
TEST(BotSenses, TheGauntletsBlueSiteHoldsABotStandingOnTheHighPlatform) {
  const testing::LoadedMap& map = testing::generated_map("_tests/nav_gauntlet");
  const auto view = map.nav_scene();
  const torvu::Handle<torvu::Node> blue = map.handles.bomb_zone_blue_collider;
  // The nearest miss is the crate, 0.47 m lower than the platform and 0.9 m west of the west edge
  // row, so a sensor grown by about that much fails here.
  const struct {
    glm::vec3 feet;
    bool inside;
  } cases[] = {
      {{22.5f, 2.2f, 0.0f}, true},     // the gate on the platform
      {{21.0f, 2.2f, -1.7f}, true},    // its west edge
      {{24.8f, 2.2f, 1.8f}, true},     // its far corner
      {{20.1f, 1.73f, 0.4f}, false},   // the crate before it
      {{18.75f, 1.26f, 0.4f}, false},  // the landing
      {{22.5f, 0.0f, 4.0f}, false},    // the room's floor beside it
  };
  for (const auto& c : cases)
    EXPECT_EQ(stands_in_site(view, blue, c.feet), c.inside) << c.feet.x << ", " << c.feet.y << ", " << c.feet.z;
}

}  // namespace varlen::client::bot::senses_test
