#pragma once

// The way the subsystems tell a scripted scenario's runner what happened: the events its checks
// count, the screenshot a shot asks for, and what a bot's brain learns from the server, without
// the runner's type. Bound to the harness's runner; unbound (no scenario) it does nothing. Each
// call reaches the runner at once, so its lines keep their place among the frame's other output.
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "client/scenario/test_events.hpp"
#include "game/scalars.hpp"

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
  // The running scenario's name; none without a scenario or a name.
  std::optional<std::string> scenario_name() const;
  // A round the local team won, counted and printed.
  void count_round_won() const;
  // A bot's brain starts a new life, or learns who hit it from where.
  void bot_new_life() const;
  void bot_hit_from(glm::vec3 attacker) const;
  // A bot's ballot of a map vote: its brain's seed while the ballot of this match is not cast,
  // none otherwise (and for every client that is not a bot).
  std::optional<game::u64> bot_ballot_seed() const;
  // The bot's ballot of this match cast, or open again once the vote ended.
  void set_bot_ballot_cast(bool cast) const;

  // The measurements the runner folds into its figures: the local player of a scripted tick (its
  // crouch, its ground and the ammunition of the weapon in hand), the mix of a frame (the ring's
  // level and the limiter's largest reduction, when there is a limiter) and an ambience stem's gain.
  void measure_local_player(bool crouching, bool grounded, game::u32 ammo) const;
  void measure_mix(game::f32 tinnitus, std::optional<game::f32> limiter_reduction_db) const;
  void measure_ambient_gain(const std::string& stem, game::f32 gain) const;

 private:
  TestInputPlayer* runner_ = nullptr;
};

// Whether the harness runs a bot's scenario.
bool is_bot_scenario(const ScenarioHarness& harness);

}  // namespace varlen::client
