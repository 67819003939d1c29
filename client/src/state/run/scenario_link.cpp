/*
 * Passes events, requests and measurements from the game to a scenario's test runner, and reads
 * the scenario name and the bot's vote state back. The methods share one pointer, taken from the
 * harness when the link is built. When it is null they do nothing or return an empty optional, so
 * callers need no check of their own. The link does not own the runner and must not be used after
 * it is gone.
 */
#include "client/state/run/scenario_link.hpp"

#include <algorithm>
#include <utility>

#include "client/scenario/test_input.hpp"
#include "client/state/run/scenario_harness.hpp"

namespace varlen::client {

ScenarioLink::ScenarioLink(ScenarioHarness& harness) : runner_(harness.test_player.get()) {}

std::optional<std::string> ScenarioLink::scenario_name() const {
  if (runner_ == nullptr || !runner_->scenario || runner_->scenario->name.empty()) return std::nullopt;
  return std::string(runner_->scenario->name);
}

bool is_bot_scenario(const ScenarioHarness& harness) { return harness.test_player && harness.test_player->bot_brain; }

void ScenarioLink::record(TestEvent event) const {
  if (runner_ != nullptr) runner_->record_event(std::move(event));
}

void ScenarioLink::see_zoom(bool zoomed) const {
  // Compared with the runner's own flag, so a zoom that stays the same records no event.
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

std::optional<game::u64> ScenarioLink::bot_ballot_seed() const {
  // No runner, no bot and a vote already cast all give the same empty answer;
  // set_bot_ballot_cast(false) makes the seed available again.
  if (runner_ == nullptr || !runner_->bot_brain || runner_->bot_brain->map_vote_cast_this_match) return std::nullopt;
  return runner_->bot_brain->personality_seed;
}

void ScenarioLink::set_bot_ballot_cast(bool cast) const {
  if (runner_ != nullptr && runner_->bot_brain) runner_->bot_brain->map_vote_cast_this_match = cast;
}

void ScenarioLink::measure_local_player(bool crouching, bool grounded, game::u32 ammo) const {
  if (runner_ == nullptr) return;
  runner_->is_crouching = crouching;
  runner_->has_ammo = ammo > 0;
  runner_->is_grounded = grounded;
  runner_->current_ammo = ammo;
  // The first measurement alone fixes the starting count: 12 and then 9 leaves starting_ammo at 12
  // and current_ammo at 9.
  if (!runner_->ammo_initialized) {
    runner_->starting_ammo = ammo;
    runner_->ammo_initialized = true;
  }
}

void ScenarioLink::measure_mix(game::f32 tinnitus, std::optional<game::f32> limiter_reduction_db) const {
  if (runner_ == nullptr) return;
  runner_->max_tinnitus_observed = std::max(runner_->max_tinnitus_observed, tinnitus);
  runner_->last_tinnitus_observed = tinnitus;
  if (limiter_reduction_db)
    runner_->max_limiter_reduction_db_observed =
        std::max(runner_->max_limiter_reduction_db_observed, *limiter_reduction_db);
}

void ScenarioLink::measure_ambient_gain(const std::string& stem, game::f32 gain) const {
  if (runner_ == nullptr) return;
  // Indexing inserts a stem at zero on its first measurement, so even a silent stem gets an entry.
  game::f32& seen = runner_->max_ambient_gain_per_stem[stem];
  seen = std::max(seen, gain);
}

}  // namespace varlen::client
