#pragma once

// The registry of scripted test scenarios, by name.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "client/scenario/test_input.hpp"

namespace varlen::client {

// One row: the name and the builder that makes a new scenario of that name.
struct ScenarioEntry {
  std::string_view name;
  TestScenario (*build)();
};

inline constexpr game::usize kScenarioCount = 284;

// The rows in their fixed order, the order of `--list-scenarios`.
extern const std::array<ScenarioEntry, kScenarioCount> SCENARIO_REGISTRY;

// Every registered scenario's name, in registry order.
std::vector<std::string_view> list_scenarios();

// The scenario of the first row named exactly `name` (same bytes, same case), newly built.
std::optional<TestScenario> find_scenario(std::string_view name,
                                          std::span<const ScenarioEntry> registry = SCENARIO_REGISTRY);

}  // namespace varlen::client
