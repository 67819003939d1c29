// varlen_scenario_driver [-j N] [--varlen PATH] [--data DIR] [--out DIR] [--resolution WxH] [--smoke]
//                        [--shard K/N] [--setup NAME] [--limit S] [NAME...]
// Plays the named scenarios (each with its partners), the smoke set, or all of them, and prints
// a progress line per participant, a summary table and "scenarios: N matched, M mismatched".
// --setup and --limit put every run on another server setup and wall-clock limit than its row's.
#include <fmt/format.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/scenario/test_scenarios.hpp"
#include "scenario_driver/driver.hpp"

namespace fs = std::filesystem;
using namespace varlen;
using namespace varlen::scenario_driver;

namespace {

int usage(std::string_view why) {
  fmt::print(stderr, "varlen_scenario_driver: {}\nusage: varlen_scenario_driver [-j N] [--varlen PATH] [--data DIR] "
                     "[--out DIR] [--resolution WxH] [--smoke] [--shard K/N] [--setup NAME] [--limit S] [NAME...]\n",
             why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  DriverOptions options;
  options.slots = std::max(1u, std::thread::hardware_concurrency() / 2);
  options.varlen = "build/bin/varlen";
  options.data_dir = "build/data";
  options.out_dir = "build/scenarios";
  options.resolution = "480x270";
  // Under load the rows that keep no pictures need the cheaper frames most; a size given on the
  // command line is every client's.
  options.plain_resolution = "240x135";
  bool smoke = false;
  game::u32 shard = 0, shards = 1;
  std::vector<std::string> names;
  std::optional<ServerSetup> setup;
  std::optional<game::u32> limit_s;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "-j") {
      const auto v = value();
      unsigned n = 0;
      if (!v || std::from_chars(v->data(), v->data() + v->size(), n).ec != std::errc{} || n == 0)
        return usage("-j takes a positive number");
      options.slots = n;
    } else if (arg == "--varlen" || arg == "--data" || arg == "--out") {
      const auto v = value();
      if (!v) return usage(fmt::format("{} takes a path", arg));
      (arg == "--varlen" ? options.varlen : arg == "--data" ? options.data_dir : options.out_dir) = fs::path(*v);
    } else if (arg == "--resolution") {
      const auto v = value();
      unsigned w = 0, h = 0;
      const auto x = v ? v->find('x') : std::string_view::npos;
      if (x == std::string_view::npos || std::from_chars(v->data(), v->data() + x, w).ptr != v->data() + x ||
          std::from_chars(v->data() + x + 1, v->data() + v->size(), h).ptr != v->data() + v->size() || w == 0 ||
          h == 0)
        return usage("--resolution takes WxH");
      options.resolution = options.plain_resolution = std::string(*v);
    } else if (arg == "--shard") {
      // K of N, from 1: the part of the runs this driver plays while others play the rest.
      const auto v = value();
      const auto slash = v ? v->find('/') : std::string_view::npos;
      if (slash == std::string_view::npos ||
          std::from_chars(v->data(), v->data() + slash, shard).ptr != v->data() + slash ||
          std::from_chars(v->data() + slash + 1, v->data() + v->size(), shards).ptr != v->data() + v->size() ||
          shard == 0 || shard > shards)
        return usage("--shard takes K/N with 1 <= K <= N");
      --shard;
    } else if (arg == "--setup") {
      const auto v = value();
      setup = v ? server_setup_named(*v) : std::nullopt;
      if (!setup) return usage("--setup takes a server setup's name (warmup-kept, lone-live-round, ...)");
    } else if (arg == "--limit") {
      const auto v = value();
      game::u32 s = 0;
      if (!v || std::from_chars(v->data(), v->data() + v->size(), s).ptr != v->data() + v->size() || s == 0)
        return usage("--limit takes a positive number of seconds");
      limit_s = s;
    } else if (arg == "--smoke") {
      smoke = true;
    } else if (arg.starts_with("-")) {
      return usage(fmt::format("unknown option {}", arg));
    } else {
      names.emplace_back(arg);
    }
  }
  if (smoke)
    for (const ManifestRow& row : scenario_manifest())
      if (row.smoke) names.emplace_back(row.name);
  std::vector<std::string> unknown;
  auto runs = plan_runs(names, unknown);
  if (!unknown.empty()) return usage(fmt::format("unknown scenario {}", unknown.front()));
  if (shards > 1) runs = shard_runs(runs, shard, shards);
  // Rows changed for this driver only: the runs point at copies.
  std::deque<ManifestRow> changed;
  if (setup || limit_s)
    for (auto& run : runs)
      for (const ManifestRow*& row : run) {
        ManifestRow& copy = changed.emplace_back(*row);
        if (setup) copy.setup = *setup;
        if (limit_s) copy.limit_s = *limit_s;
        row = &copy;
      }
  options.varlen = fs::absolute(options.varlen);
  options.data_dir = fs::absolute(options.data_dir);
  options.out_dir = fs::absolute(options.out_dir);
  // Beside the data set, so that every driver of the build and every fresh output folder starts
  // from the shaders compiled before: a cold start under load outlasts the server's silence limit.
  options.shader_cache_dir = (options.data_dir.parent_path() / "mesa_shader_cache").lexically_normal();
  std::error_code ec;
  fs::create_directories(options.out_dir, ec);
  // The in-process server finds its map and resources under `data` in the working folder.
  fs::current_path(options.data_dir.parent_path(), ec);
  if (ec) return usage(fmt::format("cannot enter {}: {}", options.data_dir.parent_path().string(), ec.message()));

  pid_t xvfb = -1;
  if (const char* given = std::getenv("DISPLAY"); given && *given) {
    options.display = given;
  } else {
    xvfb = start_own_xvfb(options.display);
    if (xvfb < 0) return usage("Xvfb did not start");
  }
  const auto started = std::chrono::steady_clock::now();
  const auto results = play_all(runs, options, [](const ParticipantResult& r) {
    fmt::print("{} {} ({} expected, got {}, {:.1f} s)\n", r.matched ? "ok  " : "MISS", r.row->name,
               expectation_name(r.row->expect.kind),
               run_outcome_name(r.judged.outcome), std::chrono::duration<double>(r.wall).count());
    std::fflush(stdout);
  });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (xvfb > 0) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  }

  std::size_t matched = 0;
  double declared = 0.0;
  fmt::print("\n{:<36} {:<12} {:<8} {:>7}  {}\n", "name", "expected", "got", "seconds", "reason");
  for (const ParticipantResult& r : results) {
    matched += r.matched ? 1 : 0;
    const client::TestScenario scenario = *client::find_scenario(r.row->name);
    declared += scenario.is_bot ? r.row->limit_s : scenario.duration_seconds();
    fmt::print("{:<36} {:<12} {:<8} {:>7.1f}  {}\n", r.row->name,
               expectation_name(r.row->expect.kind),
               run_outcome_name(r.judged.outcome), std::chrono::duration<double>(r.wall).count(),
               r.matched ? std::string(r.row->expect.reason) : r.judged.reason);
  }
  // Fewer runs than slots leave the rest idle: the declared time spreads over the busy ones.
  const game::usize busy = std::clamp<game::usize>(runs.size(), 1, options.slots);
  fmt::print("wall time {:.1f} s against {:.1f} s declared over {} slots ({:.2f}x)\n", wall, declared / busy,
             busy, declared > 0 ? wall / (declared / busy) : 0.0);
  fmt::print("scenarios: {} matched, {} mismatched\n", matched, results.size() - matched);
  return matched == results.size() ? 0 : 1;
}
