/*
 * Builds the scenarios in which a bot plays instead of a script. They go through one helper that
 * leaves the frames empty, so the outcome rests on the bot's own decisions and is judged by
 * assertions alone.
 */
#include "builders.hpp"

namespace varlen::client {
namespace bots_cpp {

using namespace scenario_builders;

// Map and description are both string views, so swapping them at a call still compiles.
TestScenario bot(std::string_view name, std::optional<TestRole> role, std::string_view map,
                 std::string_view description, std::vector<TestAssertion> assertions) {
  // The fields are filled by position, in a different order from the parameters; the empty braces
  // are the script.
  return TestScenario{name, description, {}, std::move(assertions), role, map, true};
}

TestScenario bot_ai() { return bot("bot_ai", kNoRole, kDeterministicMap, "AI-controlled bot player", {}); }
TestScenario bot_plant_bomb() {
  return bot("bot_plant_bomb", kShooter, kDeterministicMap, "Bot (Red carrier) navigates to bomb_zone_blue and plants",
             {a::Connected{}, a::BombPlanted{}});
}
TestScenario bot_defuse_bomb() {
  return bot("bot_defuse_bomb", kTarget, kDeterministicMap,
             "Bot (Blue defender) navigates to planted bomb and defuses", {a::Connected{}, a::BombDefused{}});
}
// The middle coordinate of the waypoints climbs from 0 through 1.26 to 2.2, following the route up
// to the platform.
TestScenario nav_gauntlet() {
  return bot("nav_gauntlet", kShooter, kNavGauntletMap,
             "Solo bot routes corridor+doorway+stairs+crate-jump and plants on the high platform",
             {a::Connected{}, a::TraversedWaypoints{{{"through_doorway", {8.0f, 0.0f, 0.4f}, 1.5f},
                                                     {"stair_top", {18.0f, 1.26f, 0.4f}, 1.6f},
                                                     {"high_platform", {22.5f, 2.2f, 0.0f}, 1.8f}}}});
}

constexpr NamedBuilder kBots[] = {
    {"bot_ai", &bot_ai},
    {"bot_plant_bomb", &bot_plant_bomb},
    {"bot_defuse_bomb", &bot_defuse_bomb},
    {"nav_gauntlet", &nav_gauntlet},
};

}  // namespace bots_cpp

std::span<const NamedBuilder> bot_scenarios() { return bots_cpp::kBots; }

}  // namespace varlen::client
