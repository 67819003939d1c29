#pragma once

// The programs hosting starts, played by this test binary itself: run under the name `blender`
// it is a fake Blender; run with a bot's command line it is a bot that records what it got and
// waits; run with --fake-host it is a host that starts bots and waits to be killed. Each mode is
// chosen before main (see host_fakes.cpp) and never returns to the tests.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "torvu-test/scoped_env.hpp"

namespace varlen::client::host_fakes {

namespace fs = std::filesystem;

// The fake Blender reads its plan from $FAKE_BLENDER_DIR/plan-<script file name>.txt, one step a
// line: "print <text>", "printcr <text>" (ends in CR LF), "touch <path>", "wait-for <path>",
// "exit <code>", "signal <number>". Each run writes call-<n>.txt there: "cwd=", "env=" (its
// PYTHONUNBUFFERED or "unset") and one "arg=" line per argument.
inline constexpr const char* kBlenderDirVariable = "FAKE_BLENDER_DIR";
// Fake bots write bot-<pid>.txt into $FAKE_BOT_DIR: "arg=" lines, "env=" lines for the
// VARLEN_HOSTED_BOT, LP_NUM_THREADS and VARLEN_LOG entries, "stdin=" and "stdout=" and where
// they point, then "ready"; "SIGTERM" when it gets
// one (and exits 43).
inline constexpr const char* kBotDirVariable = "FAKE_BOT_DIR";
inline constexpr int kBotTermExit = 43;
// `--fake-host <count> <pause ms>`: spawns that many bots of this binary with that pause before
// their parent-death request, writing "forking" to $FAKE_BOT_DIR/host.txt before and the pids
// after.
inline constexpr const char* kFakeHostFlag = "--fake-host";

inline fs::path self_executable() { return fs::read_symlink("/proc/self/exe"); }

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

// Polls until `done` holds, at most `timeout`.
template <class F>
bool eventually(F done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

using torvu::test::ScopedEnv;

}  // namespace varlen::client::host_fakes
