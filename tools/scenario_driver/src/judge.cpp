/*
 * Turns the end of a scenario process into an outcome and a reason, from its captured output and
 * how it exited. A pass, failure or refusal counts only when the printed lines and the exit status
 * agree; any other mix becomes a crash that quotes the end of stderr. Runs judged by their lines
 * are instead checked for fragments in a given order. No state is kept between calls.
 */
#include "scenario_driver/judge.hpp"

#include <fmt/format.h>

namespace varlen::scenario_driver {

namespace {

// Calls `each` with every line of `text` (without its end) until it returns true.
template <class F>
bool any_line(std::string_view text, F each) {
  while (!text.empty()) {
    // On a last line without a newline, end is npos and substr takes the whole rest. Text that
    // ends in a newline yields no extra empty line.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (each(line)) return true;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

std::string_view run_outcome_name(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Passed: return "passed";
    case RunOutcome::Failed: return "failed";
    case RunOutcome::Refused: return "refused";
    case RunOutcome::TimedOut: return "no verdict";
    case RunOutcome::Crashed: return "crash";
  }
  return "crash";
}

std::string tail_lines(std::string_view text, game::usize max_lines) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::size_t start = text.size();
  game::usize lines = 0;
  while (start > 0 && lines < max_lines) {
    // Searching from start - 1 skips the newline found in the previous round. With "a\nb\nc" and
    // max_lines 2, start goes 5, 3, then 2, which returns "b\nc".
    const std::size_t nl = text.rfind('\n', start - 1);
    ++lines;
    if (nl == std::string_view::npos) {
      start = 0;
    } else if (lines == max_lines) {
      start = nl + 1;
    } else {
      start = nl;
      continue;
    }
    break;
  }
  return std::string(text.substr(start));
}

RunJudgement judge_run(std::string_view name, std::string_view out, std::string_view err, RunEnd end) {
  // Both early ends are settled before any output is read, so a verdict already printed does not
  // count.
  if (end.timed_out) return {RunOutcome::TimedOut, "no verdict within the limit; its processes were ended"};
  // A run without a verdict of its own (a bot) ends as one stopped at its limit, only sooner.
  if (end.stopped_when_done) return {RunOutcome::TimedOut, "stopped once its lines were seen"};
  const std::string passed = fmt::format("[TEST] {} PASSED", name);
  const std::string failed = fmt::format("[TEST] {} FAILED: ", name);
  const std::string refused = fmt::format("scenario '{}' declares only", name);
  const std::string lost = fmt::format("[TEST] {} CONNECTION ERROR", name);
  // A client judged through its grace period prints a verdict on every update: the last one stands.
  bool saw_pass = false;
  bool connection_lost = false;
  std::optional<std::string> failure;
  any_line(out, [&](std::string_view line) {
    if (line == passed) {
      saw_pass = true;
      failure.reset();
    } else if (line.starts_with(failed)) {
      saw_pass = false;
      failure = std::string(line.substr(failed.size()));
    } else if (line == lost) {
      saw_pass = false;
      failure = "CONNECTION ERROR: the server ended the connection";
      connection_lost = true;
    }
    // Returning false keeps the scan going to the end, so a later verdict can replace an earlier
    // one.
    return false;
  });
  std::optional<std::string> refusal;
  any_line(err, [&](std::string_view line) {
    const std::size_t at = line.find(refused);
    if (at != std::string_view::npos) refusal = std::string(line.substr(at));
    return refusal.has_value();
  });
  const std::optional<int> status = end.exit_status;
  // An empty status equals no number, so a process ended by a signal falls through to Crashed,
  // even after printing PASSED.
  if (status == 0 && saw_pass && !failure) return {RunOutcome::Passed, ""};
  if (status == 1 && failure && !saw_pass && !connection_lost) return {RunOutcome::Failed, *failure};
  // A client the server dropped says so and ends at once with status 3.
  if (status == 3 && connection_lost && !saw_pass) return {RunOutcome::Failed, *failure};
  if (status == 1 && refusal && !saw_pass && !failure) return {RunOutcome::Refused, *refusal};
  const std::string how = status ? fmt::format("exit status {}", *status) : std::string("ended by a signal");
  return {RunOutcome::Crashed, fmt::format("{}; stderr: {}", how, tail_lines(err, 8))};
}

bool lines_in_order(std::string_view out, std::span<const std::string_view> fragments) {
  game::usize next = 0;
  if (fragments.empty()) return true;
  return any_line(out, [&](std::string_view line) {
    // One line advances at most one fragment: if a single line holds both of two fragments, the
    // second still needs a later line.
    if (line.find(fragments[next]) != std::string_view::npos) ++next;
    return next == fragments.size();
  });
}

}  // namespace varlen::scenario_driver
