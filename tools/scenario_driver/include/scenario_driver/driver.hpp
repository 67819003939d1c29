#pragma once

// Plays manifest rows against a real server: the server library on a thread of the driver with
// the row's setup on port 0, one `varlen` process per participant in a folder of its own.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scenario_driver/child_process.hpp"
#include "scenario_driver/manifest.hpp"

namespace varlen::scenario_driver {

struct DriverOptions {
  std::filesystem::path varlen;    // the executable under test
  std::filesystem::path data_dir;  // the `data` folder every run folder links to
  std::filesystem::path out_dir;   // logs and screenshots, one folder per run
  std::string display;             // the X display the clients use
  std::string resolution;          // the window of a client that keeps pictures, WxH; empty: the client's own
  std::string plain_resolution;    // the window of one that keeps none; empty: `resolution`
  // Mesa's shader cache of every client; empty: `out_dir`/mesa_shader_cache.
  std::filesystem::path shader_cache_dir;
  game::u32 slots = 1;
};

// The window a row's client is started with: a client that keeps no pictures is judged on its
// simulation and network alone, and a smaller window leaves llvmpipe fewer pixels a frame, so
// that under load it still runs enough updates a second to keep its timed requests alive (the
// bomb's 0.2 s keep-alive). A row's own `--resolution` is kept by the caller.
std::string_view client_window(std::string_view name, std::span<const std::string_view> row_options,
                               const DriverOptions& options);

// One participant's result against its row.
struct ParticipantResult {
  const ManifestRow* row = nullptr;
  RunJudgement judged;
  bool matched = false;
  std::chrono::milliseconds wall{0};
};

// The rows to run for `names` (every row when empty), each run with its partners, in manifest
// order; unknown names are returned in `unknown`.
std::vector<std::vector<const ManifestRow*>> plan_runs(const std::vector<std::string>& names,
                                                       std::vector<std::string>& unknown);

// The `k`-th (from 0) of `n` parts of `runs`, the longest runs placed first each on the part with
// the least time so far, so that parts started side by side end about together; every run falls
// in exactly one part, and the order within a part is the manifest's.
std::vector<std::vector<const ManifestRow*>> shard_runs(const std::vector<std::vector<const ManifestRow*>>& runs,
                                                        game::u32 k, game::u32 n);

// The participants of one run, started together against one fresh server.
std::vector<ParticipantResult> play_run(const std::vector<const ManifestRow*>& run, const DriverOptions& options);

// Every run over `options.slots` parallel slots; `progress` hears each finished participant.
std::vector<ParticipantResult> play_all(const std::vector<std::vector<const ManifestRow*>>& runs,
                                        const DriverOptions& options,
                                        const std::function<void(const ParticipantResult&)>& progress);

}  // namespace varlen::scenario_driver
