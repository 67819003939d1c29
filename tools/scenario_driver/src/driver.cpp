#include "scenario_driver/driver.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <future>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "client/scenario/test_scenarios.hpp"
#include "game/client_id.hpp"
#include "server/game_server.hpp"
#include "server/server_config.hpp"

namespace varlen::scenario_driver {

namespace fs = std::filesystem;

namespace {

std::string_view team_option(game::Team team) {
  switch (team) {
    case game::Team::Red: return "red";
    case game::Team::Blue: return "blue";
    default: return "spec";
  }
}

// The client's line once the server has taken it in, with its team.
constexpr std::string_view kAdmittedLine = "ConnectAccepted!";
constexpr auto kAdmissionWait = std::chrono::seconds(20);
// A client is admitted within a second or two of its start, before it loads the map. One alone
// on its server that has not been by then is stuck before its run began (seen under heavy load:
// no player ever reached the server): it is started once more, which changes nothing it checks.
constexpr auto kLoneJoinWithin = std::chrono::seconds(45);

void write_file(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// The server of a run, through the server library: swapped for another host by changing this.
std::expected<std::unique_ptr<server::HostedServer>, std::string> start_server(
    const ManifestRow& first, const fs::path& run_dir, std::vector<std::string> bot_client_ids) {
  server::ServerConfig config = server_config_for(first.setup, first.map);
  // The server flags a bot by the ids its host lists, as a hosted match does.
  config.bot_client_ids = std::move(bot_client_ids);
  // The server's resources resolve against the working folder, which holds `data`.
  config.data_root = ".";
  config.stats_db_path = (run_dir / "stats.db").string();
  prepare_run_folder(first, run_dir, config);
  return server::HostedServer::start(std::move(config), "scenario-server");
}

// A client of the run in `dir`, a folder of its own with its own `data` link and HOME, so that
// no two clients share settings.
ChildSpec client_spec(std::string_view name, game::Team team, std::span<const std::string_view> row_options,
                      const fs::path& dir, game::u16 port, const DriverOptions& options,
                      std::span<const std::string_view> extra_options = {}, std::string_view display = {}) {
  std::error_code dir_ec;
  fs::create_directories(dir, dir_ec);
  fs::create_directory_symlink(fs::absolute(options.data_dir), dir / "data", dir_ec);
  ChildSpec spec;
  spec.argv = {options.varlen.string(), "--server", fmt::format("127.0.0.1:{}", port), "--test-scenario",
               std::string(name), "--team", std::string(team_option(team)), "--update-url",
               "https://127.0.0.1:1", "--no-sound"};
  // A small window keeps llvmpipe's share of the cores low; a row may ask for its own size.
  if (const std::string_view window = client_window(name, row_options, options);
      !window.empty() && std::ranges::find(row_options, "--resolution") == row_options.end())
    spec.argv.insert(spec.argv.end(), {"--resolution", std::string(window)});
  for (const std::string_view option : row_options) spec.argv.emplace_back(option);
  for (const std::string_view option : extra_options) spec.argv.emplace_back(option);
  // The machine may have no sound card: each client plays into a file of its folder through
  // an ALSA configuration of its own, so the mixer runs and the audio checks have a signal.
  write_file(dir / "asound.conf", fmt::format("pcm.!default {{\n  type file\n  slave.pcm \"null\"\n"
                                              "  file \"{}\"\n  format \"raw\"\n}}\npcm.null {{\n  type null\n}}\n",
                                              (dir / "sound.raw").string()));
  // One shader cache for every client, outside the per-run homes: on a loaded machine llvmpipe
  // compiling a map's shaders cold held a client's first frame for 6-7 s, past the server's 5 s
  // silence limit, and the server dropped it; from the cache it takes 2-3 s.
  const fs::path cache = options.shader_cache_dir.empty() ? options.out_dir / "mesa_shader_cache" : options.shader_cache_dir;
  spec.env = {{"HOME", dir.string()},
              {"DISPLAY", display.empty() ? options.display : std::string(display)},
              {"LIBGL_ALWAYS_SOFTWARE", "1"},
              {"MESA_SHADER_CACHE_DIR", cache.string()},
              {"ALSA_CONFIG_PATH", (dir / "asound.conf").string()}};
  spec.cwd = dir;
  spec.keep_core = true;
  return spec;
}

}  // namespace

std::string_view client_window(std::string_view name, std::span<const std::string_view> row_options,
                               const DriverOptions& options) {
  if (options.plain_resolution.empty() || keeps_pictures(name, row_options)) return options.resolution;
  return options.plain_resolution;
}

std::vector<std::vector<const ManifestRow*>> plan_runs(const std::vector<std::string>& names,
                                                       std::vector<std::string>& unknown) {
  std::set<std::string_view> wanted;
  for (const std::string& name : names) {
    const ManifestRow* row = find_row(name);
    if (!row) {
      unknown.push_back(name);
      continue;
    }
    wanted.insert(row->name);
    wanted.insert(row->partners.begin(), row->partners.end());
  }
  std::vector<std::vector<const ManifestRow*>> runs;
  std::set<std::string_view> placed;
  for (const ManifestRow& row : scenario_manifest()) {
    if ((!names.empty() && !wanted.contains(row.name)) || placed.contains(row.name)) continue;
    std::vector<const ManifestRow*> run = {&row};
    placed.insert(row.name);
    for (const std::string_view partner : row.partners) {
      if (const ManifestRow* other = find_row(partner); other && !placed.contains(partner)) {
        run.push_back(other);
        placed.insert(partner);
      }
    }
    // Red joins first: a casual server hands the first joiner Red whatever it asks for. Within a
    // team, spawns go by join order.
    std::ranges::stable_sort(run, {}, [](const ManifestRow* r) {
      return std::pair{r->team == game::Team::Red ? 0 : 1, r->joins_last};
    });
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<std::vector<const ManifestRow*>> shard_runs(const std::vector<std::vector<const ManifestRow*>>& runs,
                                                        game::u32 k, game::u32 n) {
  // A run lasts about as long as its longest participant: a script its length and the joining, a
  // bot with partners its limit, a lone one (stopped once its lines are seen) a part of it.
  const auto seconds = [](const std::vector<const ManifestRow*>& run) {
    game::f64 longest = 0.0;
    for (const ManifestRow* row : run) {
      const client::TestScenario scenario = *client::find_scenario(row->name);
      const game::f64 bot = game::f64(row->limit_s) / (run.size() == 1 ? 4.0 : 1.0);
      longest = std::max(longest, scenario.is_bot ? bot : scenario.duration_seconds() + 10.0);
    }
    return longest;
  };
  std::vector<std::size_t> order(runs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<game::f64> weight(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) weight[i] = seconds(runs[i]);
  std::ranges::stable_sort(order, std::greater{}, [&](std::size_t i) { return weight[i]; });
  std::vector<game::f64> load(std::max<game::u32>(n, 1), 0.0);
  std::vector<game::u32> part(runs.size());
  for (const std::size_t i : order) {
    const auto lightest = static_cast<game::u32>(std::ranges::min_element(load) - load.begin());
    part[i] = lightest;
    load[lightest] += weight[i];
  }
  std::vector<std::vector<const ManifestRow*>> mine;
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (part[i] == k) mine.push_back(runs[i]);
  return mine;
}

std::vector<ParticipantResult> play_run(const std::vector<const ManifestRow*>& run, const DriverOptions& options) {
  // The run's rows (a row of several copies joins as that many clients), then the first row's
  // guests; a name that comes twice gets a folder each.
  struct Participant {
    const ManifestRow* row;
    const Guest* guest;
    std::string folder;
    // A bot's id, listed to the server; empty for a player and for a row that names its own.
    std::string bot_client_id;
  };
  std::vector<Participant> participants;
  std::map<std::string_view, int> seen;
  const auto add = [&](const ManifestRow* row, const Guest* guest) {
    const int n = seen[row->name]++;
    participants.push_back(
        {row, guest, n == 0 ? std::string(row->name) : fmt::format("{}.{}", row->name, n + 1), std::string()});
  };
  for (const ManifestRow* row : run)
    for (game::u32 copy = 0; copy < std::max<game::u32>(row->copies, 1); ++copy) add(row, nullptr);
  for (const Guest& guest : run.front()->guests)
    if (const ManifestRow* row = find_row(guest.name)) add(row, &guest);
  std::vector<std::string> bot_ids;
  for (Participant& p : participants) {
    if (!client::find_scenario(p.row->name)->is_bot || std::ranges::find(p.row->options, "--client-id") != p.row->options.end())
      continue;
    p.bot_client_id = game::bot_client_id(static_cast<game::u32>(bot_ids.size() + 1));
    bot_ids.push_back(p.bot_client_id);
  }
  std::vector<ParticipantResult> results(participants.size());
  const fs::path run_dir = options.out_dir / run.front()->name;
  std::error_code ec;
  fs::remove_all(run_dir, ec);
  fs::create_directories(run_dir, ec);
  auto server = start_server(*run.front(), run_dir, std::move(bot_ids));
  if (!server) {
    for (std::size_t i = 0; i < participants.size(); ++i)
      results[i] = {participants[i].row, {RunOutcome::Crashed, "server did not start: " + server.error()}, false, {}};
    return results;
  }
  const auto port = (*server)->port();
  // A client that had to play and leave before the participants join, to its end.
  for (const ManifestRow* row : run) {
    if (!row->prelude) continue;
    const Prelude& before = *row->prelude;
    const fs::path dir = run_dir / fmt::format("before_{}", row->name);
    ChildSpec spec = client_spec(before.name, before.team, before.options, dir, port, options);
    spec.argv.emplace_back("--exit-on-complete");
    spec.limit = std::chrono::seconds(row->limit_s);
    const ChildRun child = run_child(spec);
    write_file(dir / "stdout.log", child.out);
    write_file(dir / "stderr.log", child.err);
  }
  // A casual server gives each joiner the lighter team, not the one it asks for: the participants
  // join in the manifest's order, each once the one before was admitted (or has ended), so that
  // the first takes Red.
  std::vector<std::promise<void>> admitted(participants.size());
  std::vector<std::promise<void>> ended(participants.size());
  std::vector<std::shared_future<void>> ended_seen;
  for (std::promise<void>& e : ended) ended_seen.push_back(e.get_future().share());
  std::vector<std::thread> players;
  for (std::size_t i = 0; i < participants.size(); ++i) {
    players.emplace_back([&, i] {
      const ManifestRow& row = *participants[i].row;
      const Guest* guest = participants[i].guest;
      bool told = false;
      const auto tell_admitted = [&] {
        if (!std::exchange(told, true)) admitted[i].set_value();
      };
      if (i > 0 && !row.starts_with_previous) admitted[i - 1].get_future().wait_for(kAdmissionWait);
      if (row.joins_after_previous_left && i > 0) ended_seen[i - 1].wait();
      if (guest != nullptr && guest->after_previous && i > 0) ended_seen[i - 1].wait();
      const fs::path dir = run_dir / participants[i].folder;
      std::vector<std::string_view> extra;
      if (guest != nullptr) extra.assign(guest->options.begin(), guest->options.end());
      if (!participants[i].bot_client_id.empty()) extra.insert(extra.end(), {"--client-id", participants[i].bot_client_id});
      // Its pictures are read off the screen (`import -window`): on the shared display another
      // client's window, centred like its own, could lie above it and came out as a black block
      // in the middle of the picture. Alone on a display, nothing covers it.
      std::optional<OwnXServer> own_display;
      if (keeps_pictures(row.name, row.options)) {
        own_display.emplace();
        if (own_display->display().empty())
          fmt::print(stderr, "{}: Xvfb did not start; its pictures share the display\n", participants[i].folder);
      }
      ChildSpec spec = client_spec(row.name, row.team, row.options, dir, port, options, extra,
                                   own_display ? std::string_view(own_display->display()) : std::string_view());
      spec.limit = std::chrono::seconds(row.limit_s);
      // A lone bot reaches no verdict: once its lines are there, waiting for the limit adds
      // nothing. With partners it stays, as they may still need it in the match, unless its row
      // has it leave them the match.
      if (row.expect.kind == Expectation::Kind::Lines && (participants.size() == 1 || row.leaves_when_done))
        spec.done = [&row](std::string_view out) { return lines_in_order(out, row.expect.lines); };
      if (row.start_offset_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(row.start_offset_ms));
      spec.on_err = [&](std::string_view err) {
        if (err.find(kAdmittedLine) != std::string_view::npos) tell_admitted();
      };
      const bool lone = participants.size() == 1 && !row.prelude;
      if (lone) {
        spec.joined = [](std::string_view err) { return err.find(kAdmittedLine) != std::string_view::npos; };
        spec.join_within = kLoneJoinWithin;
      }
      ChildRun child = run_child(spec);
      if (child.end.never_joined) {
        write_file(dir / "stdout.not_joined.log", child.out);
        write_file(dir / "stderr.not_joined.log", child.err);
        spec.joined = nullptr;
        const std::chrono::milliseconds lost = child.wall;
        child = run_child(spec);
        child.wall += lost;
      }
      tell_admitted();
      ended[i].set_value();
      write_file(dir / "stdout.log", child.out);
      write_file(dir / "stderr.log", child.err);
      ParticipantResult& result = results[i];
      result.row = &row;
      result.judged = judge_run(row.name, child.out, child.err, child.end);
      result.matched = run_matches(row, result.judged, child.out);
      result.wall = child.wall;
    });
  }
  for (std::thread& player : players) player.join();
  (*server)->stop();
  return results;
}

std::vector<ParticipantResult> play_all(const std::vector<std::vector<const ManifestRow*>>& runs,
                                        const DriverOptions& options,
                                        const std::function<void(const ParticipantResult&)>& progress) {
  std::vector<ParticipantResult> all;
  std::mutex lock;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> slots;
  for (game::u32 s = 0; s < std::max<game::u32>(options.slots, 1); ++s) {
    slots.emplace_back([&] {
      for (std::size_t i = next++; i < runs.size(); i = next++) {
        std::vector<ParticipantResult> results = play_run(runs[i], options);
        const std::scoped_lock guard(lock);
        for (ParticipantResult& result : results) {
          progress(result);
          all.push_back(std::move(result));
        }
      }
    });
  }
  for (std::thread& slot : slots) slot.join();
  return all;
}

}  // namespace varlen::scenario_driver
