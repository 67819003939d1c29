/*
 * Looks a scenario up by name and prepares the player that will run it. It fills in the map if
 * none was chosen, announces the scenario on standard output and holds scripted scenarios to a
 * minimum length. An unknown name comes back as an error text, whereas a badly declared scenario
 * panics.
 */
#include "client/scenario/scenario_start.hpp"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "client/scenario/test_scenarios.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace scenario_start_cpp {

constexpr const char* kTarget = "client::game_new";

void print_stdout(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The seed of a bot's personality: nanoseconds since the Unix epoch, 42 before it.
game::u64 bot_seed(std::chrono::system_clock::time_point now) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return nanos < 0 ? 42 : static_cast<game::u64>(nanos);
}

}  // namespace scenario_start_cpp

// map_path is both input and output: a path already set by the caller wins, and an empty one is
// replaced by the scenario's map. On an unknown name it is left untouched.
std::expected<TestInputPlayer, std::string> start_test_scenario(
    std::string_view name, std::span<const ScenarioEntry> registry, std::string& map_path,
    const std::function<std::chrono::system_clock::time_point()>& wall_clock) {
  using namespace scenario_start_cpp;
  std::optional<TestScenario> scenario = find_scenario(name, registry);
  if (!scenario)
    return std::unexpected(fmt::format(
        "[TEST] Unknown scenario: {}\n[TEST] Use --list-scenarios to see available scenarios\n", name));
  if (map_path.empty()) {
    map_path = std::string(scenario->map);
    VLOG_INFO(kTarget, "[TEST] Using map from scenario: {}", map_path);
  }
  print_stdout(fmt::format("[TEST] Loading scenario: {}\n[TEST] Description: {}\n[TEST] Map: {}\n",
                           scenario->name, scenario->description, scenario->map));
  // A bot reacts to the game instead of playing frames for a declared time, so the duration rules
  // below apply to scripted scenarios.
  if (scenario->is_bot) {
    print_stdout("[TEST] Mode: BOT AI (reactive input)\n");
  } else {
    const std::optional<game::u32> ticks = scenario->duration_ticks();
    if (!ticks)
      torvu::panic(fmt::format("scenario '{}' declares more ticks than 32 bits count", scenario->name));
    if (*ticks < kMinScenarioTicks) {
      torvu::panic(fmt::format(
          "scenario '{}' declares only {:.1f}s ({} ticks) — under the {:.1f}s minimum. Extend "
          "its frames (e.g. "
          "trailing idle) so the declared duration hits the floor; tests are not allowed to run "
          "shorter than the "
          "minimum.",
          scenario->name, scenario->duration_seconds(), *ticks,
          static_cast<game::f32>(kMinScenarioTicks) / static_cast<game::f32>(kTestTicksPerSecond)));
    }
    print_stdout(fmt::format("[TEST] Duration: {:.1f}s ({} ticks)\n", scenario->duration_seconds(), *ticks));
  }
  // The clock is read for bots alone; a scripted run gets seed 0. This must come before the next
  // line, which moves the scenario away.
  const game::u64 seed = scenario->is_bot ? bot_seed(wall_clock()) : 0;
  return TestInputPlayer::for_scenario(std::move(*scenario), seed);
}

}  // namespace varlen::client
