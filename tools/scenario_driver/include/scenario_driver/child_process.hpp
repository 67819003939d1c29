#pragma once

// One child process of a run, in a process group of its own, its output collected, stopped at
// its limit: SIGTERM to the whole group, SIGKILL 5 s later, and no member left behind.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scenario_driver/judge.hpp"

namespace varlen::scenario_driver {

struct ChildRun {
  std::string out;
  std::string err;
  RunEnd end;
  std::chrono::milliseconds wall{0};
};

struct ChildSpec {
  std::vector<std::string> argv;                           // argv[0] is the program's path
  std::vector<std::pair<std::string, std::string>> env;  // set on top of the driver's own
  std::filesystem::path cwd;                               // empty: the driver's own
  std::chrono::milliseconds limit{60'000};
  std::chrono::milliseconds kill_grace{5'000};             // between SIGTERM and SIGKILL
  // The child may dump core (its soft limit raised to the hard one), into `cwd` where the
  // system's core pattern is a plain name: a crash seen once leaves its memory to read.
  bool keep_core = false;
  // When set, the child is stopped (as at the limit) once its standard output makes this true.
  std::function<bool(std::string_view out)> done;
  // When set, told of the standard error so far after each read from it.
  std::function<void(std::string_view err)> on_err;
  // When set, the child's standard error must make this true within `join_within`, or the child
  // is stopped (as at the limit) and reported as never joined.
  std::function<bool(std::string_view err)> joined;
  std::chrono::milliseconds join_within{0};
};

// Starts an X server without TCP on a display it picks itself (`-displayfd`), so that drivers side
// by side never reach for the same one; `display` gets ":N". -1 when it did not start within 20 s.
pid_t start_own_xvfb(std::string& display);

// An X server of its own (start_own_xvfb) for as long as the object lives; `display()` is empty
// when it did not start.
class OwnXServer {
 public:
  OwnXServer();
  ~OwnXServer();
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Runs the child to its end or its limit. A program that cannot start ends with status 127 and
// the reason on its standard error.
ChildRun run_child(const ChildSpec& spec);

}  // namespace varlen::scenario_driver
