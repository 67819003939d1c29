/*
 * Holds the scenario registry against several views of itself: its rows, the name listing, lookup
 * by name, the script builders and a golden text file. Rows are built one by one, so a builder
 * that returns another name or an empty map fails under its own row's name. Order counts as well
 * as content, since the golden list is compared by position. Durations are summed in ticks and
 * turned into seconds at 192 ticks a second.
 */
#include "client/scenario/test_scenarios.hpp"
#include "client/scenario/scenario_frames.hpp"
#include "client/scenario/test_input.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include "torvu-test/source_dir.hpp"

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
  // Wrong case, a trailing space and a missing last letter find nothing, so lookup neither folds,
  // trims nor matches prefixes.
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
  // 0xFFFFFFFF plus the other frame's 144 ticks does not fit in a u32; the sum must come back as
  // no value, not wrapped round to 143.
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
  // The fatal size check comes first because the next line indexes entry 1; std::get throws if
  // that assertion is of another type.
  ASSERT_EQ(gauntlet.assertions.size(), 2u);
  const auto& gates = std::get<assertion::TraversedWaypoints>(gauntlet.assertions[1]).gates;
  ASSERT_EQ(gates.size(), 3u);
  EXPECT_EQ(gates[1], (Waypoint{"stair_top", {18.0f, 1.26f, 0.4f}, 1.6f}));
}

// The registry's names, in order, as the listing prints them.
TEST(ScenarioRegistry, TheNamesAreTheGoldenListInOrder) {
  std::ifstream golden(torvu::test::source_dir() / "client/tests/scenario/data/scenario_names.txt");
  ASSERT_TRUE(golden);
  std::vector<std::string> expected;
  // getline drops the newline, so a final newline in the file adds no name, but a blank line would
  // count as one.
  for (std::string line; std::getline(golden, line);) expected.push_back(line);
  const std::vector<std::string_view> names = list_scenarios();
  ASSERT_EQ(names.size(), expected.size());
  for (game::usize i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], expected[i]) << i;
}

// Rows without a written script build an empty non-bot scenario, refused at start as too short.
TEST(ScenarioRegistry, UnwrittenRowsAreEmptyScriptedScenarios) {
  std::set<std::string_view> written;
  // Gathers the names that have a script; the loop below skips them and checks the remaining rows.
  for (const ScenarioFamily& family : scenario_families())
    for (const NamedBuilder& builder : family.builders()) written.insert(builder.name);
  for (const ScenarioEntry& entry : SCENARIO_REGISTRY) {
    if (written.contains(entry.name)) continue;
    const TestScenario unwritten = entry.build();
    EXPECT_FALSE(unwritten.is_bot) << entry.name;
    EXPECT_EQ(unwritten.duration_ticks(), 0u) << entry.name;
    EXPECT_EQ(unwritten.description, "") << entry.name;
  }
  EXPECT_FALSE(find_scenario("Walk_Forward"));
}

}  // namespace test_scenarios_test
}  // namespace varlen::client
