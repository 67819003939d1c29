#include "scenario_driver/child_process.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "torvu-test/scratch_folder.hpp"

namespace varlen::scenario_driver {
namespace child_process_test {

constexpr const char* kModeVariable = "VARLEN_FAKE_VARLEN_MODE";

// The test binary stands in for `varlen` when started with the mode variable set: it prints the
// chosen lines, exits with the chosen status, hangs or crashes, before any test runs.
[[noreturn]] void act_as_fake_varlen(std::string_view mode) {
  const auto line = [](std::FILE* to, const char* text) {
    std::fputs(text, to);
    std::fflush(to);
  };
  if (mode == "pass") {
    line(stdout, "[TEST] Loading scenario: reload_weapon\n\n[TEST] reload_weapon PASSED\n");
    std::_Exit(0);
  }
  if (mode == "fail") {
    line(stdout, "[TEST] reload_weapon FAILED: HasAmmo: magazine empty\n");
    std::_Exit(1);
  }
  if (mode == "refuse") {
    line(stderr, "[PANIC] thread=main loc=x:1:1 msg=scenario 'reload_weapon' declares only 1.5s (288 ticks)\n");
    std::_Exit(1);
  }
  if (mode == "forge") {
    line(stderr, "[TEST] reload_weapon PASSED\n");
    std::_Exit(0);
  }
  if (mode == "crash") {
    line(stderr, "about to fall over\n");
    std::abort();
  }
  if (mode == "hang") {
    // A grandchild that ignores SIGTERM, as a stuck renderer might: only the group kill ends it.
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGTERM, SIG_IGN);
      for (;;) ::pause();
    }
    if (const char* pid_file = std::getenv("VARLEN_FAKE_PID_FILE")) std::ofstream(pid_file) << child << "\n";
    ::signal(SIGTERM, SIG_IGN);
    line(stdout, "[TEST] Loading scenario: reload_weapon\n");
    for (;;) ::pause();
  }
  std::_Exit(2);
}

const bool kActsAsFake = [] {
  if (const char* mode = std::getenv(kModeVariable)) act_as_fake_varlen(mode);
  return false;
}();

ChildSpec fake(std::string mode, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  ChildSpec spec;
  spec.argv = {"/proc/self/exe", "--server", "127.0.0.1:1", "--test-scenario", "reload_weapon"};
  spec.env = {{kModeVariable, std::move(mode)}};
  spec.limit = limit;
  return spec;
}

// A process that is gone or only a zombie waiting for its reaper.
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST(ChildProcess, EveryEndIsJudgedByItsLineAndStatus) {
  struct Case {
    const char* mode;
    RunOutcome outcome;
  };
  const Case cases[] = {{"pass", RunOutcome::Passed},   {"fail", RunOutcome::Failed},
                        {"refuse", RunOutcome::Refused}, {"forge", RunOutcome::Crashed},
                        {"crash", RunOutcome::Crashed}, {"unknown", RunOutcome::Crashed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ChildRun run = run_child(fake(c.mode));
    EXPECT_FALSE(run.end.timed_out);
    const RunJudgement judged = judge_run("reload_weapon", run.out, run.err, run.end);
    EXPECT_EQ(run_outcome_name(judged.outcome), run_outcome_name(c.outcome)) << judged.reason;
  }
  const ChildRun crashed = run_child(fake("crash"));
  EXPECT_FALSE(crashed.end.exit_status);
  EXPECT_NE(judge_run("reload_weapon", crashed.out, crashed.err, crashed.end).reason.find("about to fall over"),
            std::string::npos);
}

TEST(ChildProcess, TheLimitLeavesNoProcessBehind) {
  const torvu::test::ScratchFolder folder("varlen-grandchild");
  const std::string pid_file = (folder.path() / "grandchild.pid").string();
  ChildSpec spec = fake("hang", std::chrono::milliseconds(300));
  spec.env.emplace_back("VARLEN_FAKE_PID_FILE", pid_file);
  spec.kill_grace = std::chrono::milliseconds(200);
  const ChildRun run = run_child(spec);
  EXPECT_TRUE(run.end.timed_out);
  EXPECT_FALSE(run.end.exit_status);  // it ignored SIGTERM and was killed
  EXPECT_LT(run.wall, std::chrono::seconds(5));
  EXPECT_EQ(judge_run("reload_weapon", run.out, run.err, run.end).outcome, RunOutcome::TimedOut);
  pid_t grandchild = 0;
  std::ifstream(pid_file) >> grandchild;
  ASSERT_GT(grandchild, 0);
  for (int i = 0; i < 100 && !gone(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone(grandchild));
}

// A client that has not joined in time is stopped long before its limit and said so; one that
// has goes on to its own end.
TEST(ChildProcess, AChildThatDoesNotJoinInTimeIsStoppedAndSaidSo) {
  struct Case {
    const char* mode;
    bool never_joined;
  };
  for (const Case c : {Case{"hang", true}, Case{"crash", false}}) {
    SCOPED_TRACE(c.mode);
    ChildSpec spec = fake(c.mode);
    spec.kill_grace = std::chrono::milliseconds(200);
    spec.joined = [](std::string_view err) { return err.find("about to fall over") != std::string_view::npos; };
    spec.join_within = std::chrono::milliseconds(300);
    const ChildRun run = run_child(spec);
    EXPECT_EQ(run.end.never_joined, c.never_joined);
    EXPECT_EQ(run.end.timed_out, c.never_joined);
    EXPECT_LT(run.wall, std::chrono::seconds(5));
  }
}

// A bot run is stopped as soon as its output holds its lines, long before its limit.
TEST(ChildProcess, ARunIsStoppedOnceItsOutputIsEnough) {
  ChildSpec spec = fake("hang");
  spec.kill_grace = std::chrono::milliseconds(200);
  spec.done = [](std::string_view out) { return out.find("Loading scenario") != std::string_view::npos; };
  const ChildRun run = run_child(spec);
  EXPECT_TRUE(run.end.stopped_when_done);
  EXPECT_FALSE(run.end.timed_out);
  EXPECT_LT(run.wall, std::chrono::seconds(5));
  const RunJudgement judged = judge_run("reload_weapon", run.out, run.err, run.end);
  EXPECT_EQ(judged.outcome, RunOutcome::TimedOut);
  EXPECT_EQ(judged.reason, "stopped once its lines were seen");
}

// Two drivers side by side each get an X server of their own, on displays the servers chose.
TEST(ChildProcess, OwnXServersStartedTogetherTakeDifferentDisplays) {
  std::string first, second;
  pid_t a = -1, b = -1;
  std::thread other([&] { b = start_own_xvfb(second); });
  a = start_own_xvfb(first);
  other.join();
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_TRUE(first.starts_with(":")) << first;
  EXPECT_NE(first, second);
  for (const std::string& display : {first, second})
    EXPECT_TRUE(std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1))) << display;
  for (const pid_t pid : {a, b}) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
}

// A child that keeps its core may dump up to the hard limit; any other keeps the driver's own.
TEST(ChildProcess, AChildThatKeepsItsCoreMayDumpUpToTheHardLimit) {
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &own), 0);
  const rlimit lowered{0, own.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &lowered), 0);
  const auto shell = [](const char* command, bool keep_core) {
    ChildSpec spec;
    spec.argv = {"/bin/sh", "-c", command};
    spec.keep_core = keep_core;
    return run_child(spec).out;
  };
  const std::string hard = shell("ulimit -Hc", false);
  EXPECT_EQ(shell("ulimit -c", false), "0\n");
  EXPECT_EQ(shell("ulimit -c", true), hard);
  EXPECT_FALSE(hard.empty());
  ::setrlimit(RLIMIT_CORE, &own);
}

TEST(ChildProcess, AProgramThatCannotStartIsReported) {
  ChildSpec spec;
  spec.argv = {"/nonexistent/varlen"};
  const ChildRun run = run_child(spec);
  EXPECT_EQ(run.end.exit_status, 127);
  EXPECT_NE(run.err.find("cannot start /nonexistent/varlen"), std::string::npos);
}

}  // namespace child_process_test
}  // namespace varlen::scenario_driver
