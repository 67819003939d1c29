#pragma once

// What one client run of a scenario came to, read from its report and its exit status alone.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::scenario_driver {

enum class RunOutcome : game::u8 { Passed, Failed, Refused, TimedOut, Crashed };
std::string_view run_outcome_name(RunOutcome outcome);

struct RunJudgement {
  RunOutcome outcome = RunOutcome::Crashed;
  std::string reason;  // the failure text, the refusal, or the stderr tail of a crash
  friend bool operator==(const RunJudgement&, const RunJudgement&) = default;
};

// How the process ended: an exit status, or none when a signal ended it; `timed_out` when the
// driver stopped it at the row's limit, `stopped_when_done` when it stopped it earlier.
struct RunEnd {
  std::optional<int> exit_status;
  bool timed_out = false;
  bool stopped_when_done = false;  // stopped by the driver once its output held what counts
  bool never_joined = false;       // stopped as it had not joined in time (`timed_out` too)
};

// A verdict needs its line on standard output and the matching status: a PASSED line and 0, its
// FAILED line and 1, the minimum-duration refusal on standard error and 1. Lines on standard
// error never count as a verdict, and a status without its line is a crash.
RunJudgement judge_run(std::string_view name, std::string_view out, std::string_view err, RunEnd end);

// Whether every line fragment appears on standard output, each on a later line than the one
// before (a bot run is judged by these, as it reaches no verdict).
bool lines_in_order(std::string_view out, std::span<const std::string_view> fragments);

// The last `max_lines` lines of a text, for reports.
std::string tail_lines(std::string_view text, game::usize max_lines);

}  // namespace varlen::scenario_driver
