/*
 * Feeds fixed strings to the functions that turn a finished client's output into a verdict, so no
 * process is started here. judge_run weighs stdout, stderr and the way the process ended against
 * each other, and both the outcome and the exact reason text are compared. lines_in_order covers
 * bot runs, which are judged by the lines they print, and tail_lines covers the cutting of long
 * output to its end.
 */
#include "scenario_driver/judge.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace varlen::scenario_driver {
namespace judge_test {

// The refused case expects the reason to start at "scenario '", so the panic's thread and location
// are dropped. That text has to stay in this constant: without it find gives npos and substr
// throws while the table is built.
constexpr std::string_view kRefusal =
    "[PANIC] thread=main loc=game_new.cpp:150:7 msg=scenario 'reload_weapon' declares only 1.5s (288 ticks) — "
    "under the 10.0s minimum.";

TEST(JudgeRun, ALineAndItsStatusMakeTheVerdict) {
  struct Case {
    const char* name;
    std::string out;
    std::string err;
    // The exit status comes first and is nullopt when the process did not exit by itself; the
    // second value says whether the time limit ended it.
    RunEnd end;
    RunOutcome outcome;
    // Compared whole, so with an empty stderr the expected text still ends in the space after
    // "stderr:".
    std::string reason;
  };
  // The last verdict line on stdout counts, and the status must agree with it: 0 with PASSED, 1
  // with FAILED, 3 with CONNECTION ERROR. A FAILED followed by PASSED therefore passes with status
  // 0 but is Crashed with status 1.
  const Case cases[] = {
      {"passed", "[TEST] Loading scenario: reload_weapon\n\n[TEST] reload_weapon PASSED\n", "", {0, false},
       RunOutcome::Passed, ""},
      {"failed", "[ASSERT:FAIL] HasAmmo\n[TEST] reload_weapon FAILED: HasAmmo: magazine empty\n", "", {1, false},
       RunOutcome::Failed, "HasAmmo: magazine empty"},
      {"refused", "[TEST] Loading scenario: reload_weapon\n", std::string(kRefusal) + "\n", {1, false},
       RunOutcome::Refused, std::string(kRefusal.substr(kRefusal.find("scenario '")))},
      {"timed out", "[TEST] Loading scenario: reload_weapon\n", "", {std::nullopt, true}, RunOutcome::TimedOut,
       "no verdict within the limit; its processes were ended"},
      // A boot install or --exit-after also ends with 0, without a verdict line.
      {"status alone", "[UPDATE] installed\n", "", {0, false}, RunOutcome::Crashed, "exit status 0; stderr: "},
      {"forged on stderr", "", "[TEST] reload_weapon PASSED\n", {0, false}, RunOutcome::Crashed,
       "exit status 0; stderr: [TEST] reload_weapon PASSED"},
      {"another scenario's line", "[TEST] reload_weapon_x PASSED\n", "", {0, false}, RunOutcome::Crashed,
       "exit status 0; stderr: "},
      {"passed but status 1", "[TEST] reload_weapon PASSED\n", "", {1, false}, RunOutcome::Crashed,
       "exit status 1; stderr: "},
      {"signal", "[TEST] reload_weapon PASSED", "Segmentation fault\n", {std::nullopt, false}, RunOutcome::Crashed,
       "ended by a signal; stderr: Segmentation fault"},
      {"carriage returns", "[TEST] reload_weapon PASSED\r\n", "", {0, false}, RunOutcome::Passed, ""},
      // Judged through the grace period: a verdict on every update, and the exit status of the last.
      {"failed, then passed", "[TEST] reload_weapon FAILED: HasAmmo: empty\n[TEST] reload_weapon PASSED\n", "",
       {0, false}, RunOutcome::Passed, ""},
      {"passed, then failed", "[TEST] reload_weapon PASSED\n[TEST] reload_weapon FAILED: IsAlive: dead\n", "",
       {1, false}, RunOutcome::Failed, "IsAlive: dead"},
      {"connection lost", "[TEST] reload_weapon FAILED: HasAmmo: empty\n\n[TEST] reload_weapon CONNECTION ERROR\n", "",
       {3, false}, RunOutcome::Failed, "CONNECTION ERROR: the server ended the connection"},
      {"connection lost, status 1", "[TEST] reload_weapon CONNECTION ERROR\n", "", {1, false}, RunOutcome::Crashed,
       "exit status 1; stderr: "},
      {"status 3 without its line", "[TEST] reload_weapon FAILED: HasAmmo: empty\n", "", {3, false},
       RunOutcome::Crashed, "exit status 3; stderr: "},
      {"a last pass with status 1", "[TEST] reload_weapon FAILED: HasAmmo: empty\n[TEST] reload_weapon PASSED\n",
       "", {1, false}, RunOutcome::Crashed, "exit status 1; stderr: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunJudgement judged = judge_run("reload_weapon", c.out, c.err, c.end);
    // Compared by name so that a mismatch prints readable words.
    EXPECT_EQ(run_outcome_name(judged.outcome), run_outcome_name(c.outcome));
    EXPECT_EQ(judged.reason, c.reason);
  }
}

TEST(JudgeRun, BotLinesCountInOrder) {
  const std::string out =
      "[TICK:10] Connected to server\n[PATH] gate 0 'through_doorway' reached at tick 400\n"
      "[PATH] gate 1 'stair_top' reached at tick 900\n";
  // The gate 0 line lies between these two, so gaps are allowed.
  constexpr std::array<std::string_view, 2> in_order = {"Connected to server", "gate 1 'stair_top'"};
  // Both texts occur, but nothing after the gate 1 line holds the second one.
  constexpr std::array<std::string_view, 2> reversed = {"gate 1 'stair_top'", "Connected to server"};
  constexpr std::array<std::string_view, 2> missing = {"Connected to server", "gate 2"};
  EXPECT_TRUE(lines_in_order(out, in_order));
  EXPECT_FALSE(lines_in_order(out, reversed));
  EXPECT_FALSE(lines_in_order(out, missing));
  // An empty list asks for nothing and so holds.
  EXPECT_TRUE(lines_in_order(out, {}));
}

TEST(JudgeRun, TheTailKeepsTheLastLines) {
  // The final newline ends "c" instead of opening an empty fourth line, and it is not returned.
  EXPECT_EQ(tail_lines("a\nb\nc\n", 2), "b\nc");
  EXPECT_EQ(tail_lines("a\nb\nc", 5), "a\nb\nc");
  EXPECT_EQ(tail_lines("", 3), "");
  EXPECT_EQ(tail_lines("a\nb", 0), "");
}

}  // namespace judge_test
}  // namespace varlen::scenario_driver
