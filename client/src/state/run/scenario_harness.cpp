// The special members of the scenario harness's record, where the runner is whole.
#include "client/state/run/scenario_harness.hpp"

#include "client/scenario/test_input.hpp"

namespace varlen::client {

ScenarioHarness::ScenarioHarness() = default;
ScenarioHarness::ScenarioHarness(const ScenarioHarness&) = default;
ScenarioHarness::ScenarioHarness(ScenarioHarness&&) noexcept = default;
ScenarioHarness& ScenarioHarness::operator=(const ScenarioHarness&) = default;
ScenarioHarness& ScenarioHarness::operator=(ScenarioHarness&&) noexcept = default;
ScenarioHarness::~ScenarioHarness() = default;

}  // namespace varlen::client
