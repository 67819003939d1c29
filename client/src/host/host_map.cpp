/*
 * Turns a host request into a running embedded server and, if asked for, a set of bot client
 * processes. try_start passes the request through fixed stages: roster, map preparation, placement
 * under data/maps, server start and bots; the first failure comes back as text and stops the later
 * stages. The roster ties the two halves together, since it sets the server's team size, the bot
 * ids the server is told about and the number of processes spawned. start wraps this for callers
 * that cannot continue without a host and panics on an error.
 */
#include "client/host/host_map.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "client/export/blender_export.hpp"
#include "client/host/bot_processes.hpp"
#include "client/net/loading_screen.hpp"
#include "game/log.hpp"
#include "game/tuning.hpp"
#include "server/connection_banner.hpp"
#include "server/game_server.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client::host_map {

namespace fs = std::filesystem;

// A failed lookup is stored instead of reported, because the path is needed only for exporting a
// .blend and for spawning bots. Hosting a finished GLB without bots works without it.
HostSetup HostSetup::from_process() {
  HostSetup setup;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    setup.executable = std::unexpected(ec.message());
  } else {
    setup.executable = exe;
  }
  return setup;
}

// Sizes two equal teams and adds a bot when the number playing is odd. Four bots and the hosting
// player make 5 playing, so teams of 3, one extra and 5 bots in all. With no bots and no observer
// the default roster is returned untouched.
std::expected<Roster, std::string> compute_roster(u64 requested_bots, bool observer) {
  Roster roster;
  if (requested_bots == 0 && !observer) return roster;
  // An observer takes no place in a team, so only the bots count, with at least one assumed;
  // otherwise the hosting player adds one.
  const u64 playing = observer ? std::max<u64>(requested_bots, 1) : requested_bots + 1;
  const u64 team_size = std::max<u64>((playing + 1) / 2, 1);
  if (team_size > server::kMaxTeamSize)
    return std::unexpected(fmt::format(
        "--host-bots {}: {} playing needs teams of {}, but a server holds at most {} a side ({} players)",
        requested_bots, playing, team_size, server::kMaxTeamSize, 2 * server::kMaxTeamSize));
  // One when the number playing is odd, otherwise zero, because team_size is half of it rounded
  // up.
  const u64 extra = 2 * team_size - playing;
  roster.playing = static_cast<u32>(playing);
  roster.team_size = static_cast<u32>(team_size);
  roster.extra = static_cast<u32>(extra);
  roster.bots = static_cast<u32>(requested_bots + extra);
  return roster;
}

std::optional<std::string> odd_roster_line(const Roster& roster) {
  if (roster.extra == 0) return std::nullopt;
  return fmt::format(
      "[HOST-MAP] {} playing is odd — comp needs an even roster for {}v{}; spawning {} extra bot to fill it",
      roster.playing, roster.team_size, roster.team_size, roster.extra);
}

// Compares the whole extension without regard to ASCII case: "map.BLEND" matches, "map.blend1"
// does not. A name whose only dot comes first, such as ".blend", has no extension and is refused.
bool is_blend_file(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return false;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  return std::ranges::equal(ext, std::string_view("blend"),
                            [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

server::ServerConfig make_server_config(std::string map, u16 port, const Roster& roster,
                                        std::optional<u32> mr_rounds,
                                        std::vector<std::string> bot_client_ids) {
  // Every value explicit: the server's own defaults make a casual public server.
  server::ServerConfig config;
  config.map = std::move(map);
  config.server_name = "Host-Map";
  config.port = port;
  config.team_size = roster.team_size;
  // An unset option means 12 here, so the server's own default does not apply.
  config.mr_rounds = mr_rounds.value_or(12);
  config.casual = false;
  config.warmup_secs = 15.0f;
  config.buy_secs = 15.0f;
  config.round_secs = 100.0f;
  config.round_end_secs = 5.0f;
  config.min_players_to_start = 2;
  config.per_round_money = 800;
  // True for the default roster, where neither bots nor an observer were requested.
  config.practice_lobby = roster.bots == 0;
  config.allow_empty_team_rounds = false;
  config.allow_buy_anytime = false;
  config.admin_stdin = false;
  config.net_sim_profile.reset();
  config.net_sim_loss.reset();
  config.net_latency_ms.reset();
  config.net_sim_seed.reset();
  config.stats_db_path.reset();
  config.ranked = false;
  // These must be the ids that the bot processes pass as --client-id; both sides derive them from
  // bot_client_id with numbers starting at 1.
  config.bot_client_ids = std::move(bot_client_ids);
  return config;
}

namespace {

// Sizes are compared first, so files of different length are never read. A failed file_size
// returns the largest value: one failure shows up as a size difference, and two leave ec set, so
// both cases yield false.
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Copies `from` to `to` unless the same bytes are there already; a different file stays.
std::expected<void, std::string> copy_once(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(to, ec)) {
    if (same_bytes(from, to)) return {};
    return std::unexpected(fmt::format(
        "--host-map: {} already exists and differs from {}; it is not overwritten (move one of them away)",
        path_text(to), path_text(from)));
  }
  // Without copy options this fails on an existing target, so a file that appears after the check
  // above is not overwritten either.
  fs::copy_file(from, to, ec);
  if (ec)
    return std::unexpected(
        fmt::format("--host-map: cannot copy {} to {}: {}", path_text(from), path_text(to), ec.message()));
  VLOG_INFO("client::host_map", "[HOST-MAP] Copied {} to {}", path_text(from), path_text(to));
  return {};
}

// Compares whole path components, so "maps-old/a.glb" is not inside "maps", which a plain text
// prefix would claim. The folder itself does not count as inside. Both paths must already be
// canonical, since ".." and links are not resolved here.
bool inside(const fs::path& path, const fs::path& folder) {
  const auto [end, rest] = std::ranges::mismatch(folder, path);
  return end == folder.end() && rest != path.end();
}

}  // namespace

// Returns the path to host. A map already below data/maps is used where it is; another one is
// copied to a folder named after its stem, so "arena.glb" becomes "data/maps/arena/arena.glb".
// Hosting the same unchanged file again succeeds, while a different file of that name is an error.
std::expected<fs::path, std::string> place_under_maps(const fs::path& glb, const fs::path& data_root) {
  std::error_code ec;
  // The weak form accepts a path whose last parts do not exist yet, as when data/maps has not been
  // created.
  const fs::path maps = fs::weakly_canonical(data_root / "data" / "maps", ec);
  const fs::path source = fs::weakly_canonical(glb, ec);
  if (ec) return std::unexpected(fmt::format("--host-map: {}: {}", path_text(glb), ec.message()));
  if (inside(source, maps)) return glb;
  // A folder, a device or a pipe can never be copied: said before a map folder is made for it.
  if (!fs::is_regular_file(glb, ec))
    return std::unexpected(fmt::format("--host-map: {} is not a regular file", path_text(glb)));
  const fs::path folder = data_root / "data" / "maps" / glb.stem();
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("failed to create {}: {}", path_text(folder), ec.message()));
  const fs::path target = folder / glb.filename();
  if (auto copied = copy_once(glb, target); !copied) return std::unexpected(copied.error());
  // Loading images are optional: a candidate that is no regular file is skipped, but one that
  // exists and cannot be copied stops the hosting.
  for (const fs::path& image : loading_image_candidates(glb)) {
    if (!fs::is_regular_file(image, ec)) continue;
    if (auto copied = copy_once(image, folder / image.filename()); !copied)
      return std::unexpected(copied.error());
  }
  return target;
}

Hosted::Hosted() = default;
// Destroying a Hosted also ends its bots, because their supervisor kills and reaps its child
// processes in its destructor. The caller must therefore keep the object for as long as the match
// should run.
Hosted::~Hosted() = default;
Hosted::Hosted(Hosted&&) noexcept = default;
Hosted& Hosted::operator=(Hosted&&) noexcept = default;

namespace {

std::expected<fs::path, std::string> executable_dir(const HostSetup& setup) {
  if (!setup.executable)
    return std::unexpected(fmt::format("can't resolve current_exe: {}", setup.executable.error()));
  if (!setup.executable->has_parent_path()) return std::unexpected(std::string("exe path has no parent"));
  return setup.executable->parent_path();
}

// The GLB to host: the given one, or the export of a .blend.
std::expected<fs::path, std::string> prepare_map(const HostRequest& request, const HostSetup& setup) {
  std::error_code ec;
  if (!is_blend_file(request.map)) {
    if (!fs::exists(request.map, ec))
      return std::unexpected(fmt::format("--host-map: {} does not exist", path_text(request.map)));
    return request.map;
  }
  // The builder is the map's own script and runs with the user's rights.
  if (auto built = maybe_rerun_builder(request.map); !built) return std::unexpected(built.error());
  // Checked after the builder, so a .blend that the builder has just written is accepted.
  if (!fs::exists(request.map, ec))
    return std::unexpected(fmt::format("--host-map: {} does not exist", path_text(request.map)));
  auto exe_dir = executable_dir(setup);
  if (!exe_dir) return std::unexpected(exe_dir.error());
  const BakeOptions bake{request.skip_bake, request.fast_bake, request.bake_workers, request.no_bake_gpu};
  return export_blend_to_glb(request.map, bake, *exe_dir);
}

void log_banner(u16 port, const std::vector<std::string>& probe_targets) {
  if (const auto lan = server::primary_lan_ip(probe_targets)) {
    VLOG_INFO("client::host_map",
              "[HOST-MAP] Embedded server bound to 0.0.0.0:{} — friends on your LAN connect to {}:{}", port,
              lan->to_string(), port);
  } else {
    VLOG_INFO("client::host_map",
              "[HOST-MAP] Embedded server bound to 0.0.0.0:{} (no active network interface found)", port);
  }
}

}  // namespace

// Must run on the main thread when the roster has bots, because spawn_bots refuses other threads.
// On success the returned Hosted owns the server and the bots; an error after the server started
// destroys the local one on the way out.
std::expected<Hosted, std::string> try_start(const HostRequest& request, const HostSetup& setup) {
  // The roster first: a refused one starts nothing, not even Blender.
  auto roster = compute_roster(request.bots, request.observer);
  if (!roster) return std::unexpected(roster.error());
  auto glb = prepare_map(request, setup);
  if (!glb) return std::unexpected(glb.error());
  auto placed = place_under_maps(*glb, setup.data_root);
  if (!placed) return std::unexpected(placed.error());
  if (const auto line = odd_roster_line(*roster)) VLOG_INFO("client::host_map", "{}", *line);

  server::ServerConfig config = make_server_config(path_text(*placed), request.port.value_or(kDefaultPort),
                                                   *roster, request.mr_rounds, bot_client_ids(roster->bots));
  config.data_root = path_text(setup.data_root);
  config.lookups.lan_probe_targets = setup.lan_probe_targets;
  // The hosting player may change the developer tunables of its own server.
  game::client_apply("sv_developer", 1.0f);

  // Binding, the map and the statistics store are ready before the thread runs: a taken port
  // stops hosting before any bot exists.
  auto server = server::HostedServer::start(std::move(config), "host-map-server");
  if (!server)
    return std::unexpected(fmt::format("failed to spawn embedded server thread: {}", server.error()));
  Hosted hosted;
  // Read back from the server, so that the banner and the bots use the port it reports rather than
  // the one requested.
  hosted.port = (*server)->port();
  hosted.server = std::move(*server);
  log_banner(hosted.port, setup.lan_probe_targets);

  if (roster->bots > 0) {
    if (!setup.executable)
      return std::unexpected(
          fmt::format("can't resolve current_exe for bot spawn: {}", setup.executable.error()));
    std::this_thread::sleep_for(setup.bot_start_pause);
    // If one bot fails to start, spawn_bots drops its supervisor, which kills the bots already
    // running, so no partial roster remains.
    auto bots = spawn_bots(roster->bots, hosted.port, *setup.executable);
    if (!bots) return std::unexpected(bots.error());
    hosted.bots = std::move(*bots);
  }
  return hosted;
}

Hosted start(const fs::path& map, bool skip_bake, bool fast_bake, std::optional<usize> bake_workers,
             bool no_bake_gpu, std::optional<u16> port, u32 bots, bool observer,
             std::optional<u32> mr_rounds) {
  // Filled by position: the order must follow the fields of HostRequest, and two swapped bools
  // would still compile.
  const HostRequest request{map,  skip_bake, fast_bake, bake_workers, no_bake_gpu,
                            port, bots,      observer,  mr_rounds};
  auto hosted = try_start(request, HostSetup::from_process());
  // The dereference below relies on panic not returning, since an expected that holds an error has
  // no value to move.
  if (!hosted) torvu::panic(hosted.error());
  return std::move(*hosted);
}

}  // namespace varlen::client::host_map
