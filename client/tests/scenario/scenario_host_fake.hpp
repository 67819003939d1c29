/*
 * Stands in for the game behind ScenarioHost, so a runner can be driven with no client or server.
 * What the runner sends or sets lands in public fields for a test to read; what it asks is
 * answered from fields the test fills beforehand. Sent messages pile up in call order, in one list
 * per channel, while a set value replaces the one before it, and an optional still empty means its
 * setter was not called.
 */
#pragma once

// A host that records what the runner asks of the game.
#include <optional>
#include <utility>
#include <vector>

#include "client/scenario/test_input.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client::scenario_test {

struct RecordingHost final : ScenarioHost {
  bool is_connected = true;
  ScriptPhase current_phase = ScriptPhase::Playing;
  std::vector<game::protocol::ClientMessage> unreliable;
  std::vector<game::protocol::ClientMessage> reliable;
  std::optional<game::Team> team;
  bool ready = false;
  bool consent = false;
  std::optional<std::pair<game::PlayerId, game::protocol::ReportReason>> report;
  std::optional<game::PlayerId> kick_vote;
  std::vector<game::PlayerId> remotes;
  bool peer_alive = false;

  bool connected() const override { return is_connected; }
  void send(const game::protocol::ClientMessage& m) override { unreliable.push_back(m); }
  void send_reliable(const game::protocol::ClientMessage& m) override { reliable.push_back(m); }
  ScriptPhase phase() const override { return current_phase; }
  void set_local_team(game::Team t) override { team = t; }
  bool is_ready() const override { return ready; }
  void set_ready(bool r) override { ready = r; }
  bool is_short_consent() const override { return consent; }
  void set_short_consent(bool c) override { consent = c; }
  void set_pending_report(game::PlayerId target, game::protocol::ReportReason reason) override {
    report = std::pair{target, reason};
  }
  void set_pending_kick_vote(game::PlayerId target) override { kick_vote = target; }
  bool remote_player_alive() const override { return peer_alive; }
  // The order of `remotes` does not matter: 7, 3, 9 gives 3, and an empty list gives nothing.
  std::optional<game::PlayerId> lowest_remote_player() const override {
    std::optional<game::PlayerId> lowest;
    for (const game::PlayerId id : remotes)
      if (!lowest || id.value < lowest->value) lowest = id;
    return lowest;
  }
};

inline test_input::InputFrame frame_of(u32 ticks) {
  test_input::InputFrame frame;
  frame.duration_ticks = ticks;
  return frame;
}

// Frames and checks are moved in, and the scenario's fields other than the name keep their
// defaults; leaving out the checks gives a script with none to judge.
inline TestInputPlayer runner_of(std::vector<test_input::InputFrame> frames,
                                 std::vector<TestAssertion> assertions = {}) {
  TestScenario scenario;
  scenario.name = "made_here";
  scenario.frames = std::move(frames);
  scenario.assertions = std::move(assertions);
  return TestInputPlayer::for_scenario(std::move(scenario), 1);
}

}  // namespace varlen::client::scenario_test
