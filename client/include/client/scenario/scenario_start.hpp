#pragma once

// The start of a `--test-scenario` run: the scenario looked up, its map settled, the run's header
// printed and its script's length checked.
#include <chrono>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "client/scenario/test_input.hpp"

namespace varlen::client {

struct ScenarioEntry;

// The runner of the scenario named `name` in `registry`, the scenario's map written into `map_path`
// when none was given, and "[TEST] Loading scenario: ..." with the rest of the header on standard
// output. A script shorter than `kMinScenarioTicks` (or past 32 bits of ticks) stops the program;
// a bot's scenario is seeded from `wall_clock`. An unknown name gives the lines to print before the
// run ends with status 1.
std::expected<TestInputPlayer, std::string> start_test_scenario(
    std::string_view name, std::span<const ScenarioEntry> registry, std::string& map_path,
    const std::function<std::chrono::system_clock::time_point()>& wall_clock);

}  // namespace varlen::client
