#include "client/scenario/test_scenarios.hpp"
#include "client/scenario/test_input.hpp"

#include <gtest/gtest.h>

#include <set>

namespace varlen::client {
namespace test_scenarios_test {

TEST(ScenarioRegistry, EveryRowBuildsAScenarioOfItsOwnNameOnce) {
  std::set<std::string_view> names;
  for (const ScenarioEntry& entry : SCENARIO_REGISTRY) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    const TestScenario scenario = entry.build();
    EXPECT_EQ(scenario.name, entry.name);
    EXPECT_FALSE(scenario.map.empty()) << entry.name;
  }
  EXPECT_EQ(names.size(), 284u);
  EXPECT_EQ(list_scenarios().front(), "step_up_0375");
  EXPECT_EQ(list_scenarios().back(), "spec_hud_freeroam_killer");
}

TEST(ScenarioRegistry, NamesMatchExactly) {
  EXPECT_EQ(find_scenario("shoot_target")->name, "shoot_target");
  for (const char* other : {"Shoot_Target", "shoot_target ", "shoot_targe", ""})
    EXPECT_FALSE(find_scenario(other)) << other;
}

TEST(ScenarioRegistry, TheDurationIsTheTickSumOver192) {
  TestScenario s;
  EXPECT_EQ(s.duration_seconds(), 0.0f);
  EXPECT_EQ(s.duration_ticks(), 0u);
  for (const u32 ticks : {441u, 144u}) {
    test_input::InputFrame frame;
    frame.duration_ticks = ticks;
    s.frames.push_back(frame);
  }
  EXPECT_EQ(s.duration_ticks(), 585u);
  EXPECT_EQ(s.duration_seconds(), 3.046875f);
  s.frames[0].duration_ticks = 0xFFFF'FFFFu;
  EXPECT_EQ(s.duration_ticks(), std::nullopt);
}

TEST(ScenarioRegistry, TheKillPairAndTheBotsAreWritten) {
  const TestScenario shooter = *find_scenario("shoot_target");
  EXPECT_EQ(shooter.duration_ticks(), 1920u);
  EXPECT_EQ(shooter.description, "Both run toward each other, shooter fires");
  EXPECT_EQ(shooter.map, "data/maps/_tests/test_deterministic/map_baked.glb");
  ASSERT_EQ(shooter.frames.size(), 4u);
  EXPECT_TRUE(shooter.frames[1].input.forward);
  EXPECT_TRUE(shooter.frames[2].input.fire);
  EXPECT_EQ(find_scenario("target_stand_still")->duration_ticks(), 1920u);
  EXPECT_EQ(find_scenario("cannot_fire_empty")->duration_ticks(), 288u);
  for (const char* name : {"bot_ai", "bot_plant_bomb", "bot_defuse_bomb", "nav_gauntlet"}) {
    const TestScenario bot = *find_scenario(name);
    EXPECT_TRUE(bot.is_bot) << name;
    EXPECT_TRUE(bot.frames.empty()) << name;
  }
  const TestScenario gauntlet = *find_scenario("nav_gauntlet");
  ASSERT_EQ(gauntlet.assertions.size(), 2u);
  const auto& gates = std::get<assertion::TraversedWaypoints>(gauntlet.assertions[1]).gates;
  ASSERT_EQ(gates.size(), 3u);
  EXPECT_EQ(gates[1], (Waypoint{"stair_top", {18.0f, 1.26f, 0.4f}, 1.6f}));
}

// The printed lines carry fixed decimals, whatever the size of the figure.
TEST(ScenarioEvents, PrintedFiguresKeepTheirDecimals) {
  const std::pair<TestEvent, std::string_view> cases[] = {
      {DamageTaken{32.5f}, "[TICK:7] Took damage 32.5\n"},
      {DamageTaken{100.0f, true}, "[TICK:7] Player collision damage 100.0\n"},
      {Flashed{0.9f}, "[TICK:7] Flashed (intensity 0.90)\n"},
      {BombEvent{glm::vec3(12.3f, 0.0f, -140.5f)}, "[TICK:7] BOMB PLANTED at (12.3, 0.0, -140.5)\n"},
      {CollisionDamage{7.0f}, "[TICK:7] Collision damage: 7.0\n"},
  };
  for (const auto& [event, line] : cases) {
    TestInputPlayer player;
    player.tick = 7;
    testing::internal::CaptureStdout();
    player.record_event(event);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
  }
}

}  // namespace test_scenarios_test
}  // namespace varlen::client
