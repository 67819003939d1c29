#pragma once

// The way the subsystems tell a scripted scenario's runner what happened: the events its checks
// count, the screenshot a shot asks for, and what a bot's brain learns from the server, without
// the runner's type. Bound to the harness's runner; unbound (no scenario) it does nothing. Each
// call reaches the runner at once, so its lines keep their place among the frame's other output.
#include <string>

#include <glm/vec3.hpp>

#include "client/scenario/test_events.hpp"

namespace varlen::client {

struct ScenarioHarness;
struct TestInputPlayer;

class ScenarioLink {
 public:
  ScenarioLink() = default;
  ScenarioLink(TestInputPlayer* runner) : runner_(runner) {}  // NOLINT: a runner, or none, is a link
  explicit ScenarioLink(ScenarioHarness& harness);

  // Whether a scenario runs.
  explicit operator bool() const { return runner_ != nullptr; }

  // The event's effect applied and its line printed.
  void record(TestEvent event) const;
  // A ZoomChanged when `zoomed` is not the zoom the runner last saw.
  void see_zoom(bool zoomed) const;
  // A screenshot labelled `label` by the next frame.
  void request_screenshot(std::string label) const;
  // A round the local team won, counted and printed.
  void count_round_won() const;
  // A bot's brain starts a new life, or learns who hit it from where.
  void bot_new_life() const;
  void bot_hit_from(glm::vec3 attacker) const;

 private:
  TestInputPlayer* runner_ = nullptr;
};

// Whether the harness runs a bot's scenario.
bool is_bot_scenario(const ScenarioHarness& harness);

}  // namespace varlen::client
