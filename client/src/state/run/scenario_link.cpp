#include "client/state/run/scenario_link.hpp"

#include <utility>

#include "client/scenario/test_input.hpp"
#include "client/state/run/scenario_harness.hpp"

namespace varlen::client {

ScenarioLink::ScenarioLink(ScenarioHarness& harness) : runner_(harness.test_player.get()) {}

bool is_bot_scenario(const ScenarioHarness& harness) { return harness.test_player && harness.test_player->bot_brain; }

void ScenarioLink::record(TestEvent event) const {
  if (runner_ != nullptr) runner_->record_event(std::move(event));
}

void ScenarioLink::see_zoom(bool zoomed) const {
  if (runner_ != nullptr && runner_->is_zoomed != zoomed) runner_->record_event(ZoomChanged{zoomed});
}

void ScenarioLink::request_screenshot(std::string label) const {
  if (runner_ == nullptr) return;
  runner_->request_screenshot = true;
  runner_->screenshot_label = std::move(label);
}

void ScenarioLink::count_round_won() const {
  if (runner_ != nullptr) runner_->count_round_won();
}

void ScenarioLink::bot_new_life() const {
  if (runner_ != nullptr && runner_->bot_brain) runner_->bot_brain->reset_for_new_life();
}

void ScenarioLink::bot_hit_from(glm::vec3 attacker) const {
  if (runner_ != nullptr && runner_->bot_brain) runner_->bot_brain->register_hit(attacker);
}

}  // namespace varlen::client
