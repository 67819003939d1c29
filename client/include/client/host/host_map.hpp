#pragma once

// Local hosting: `--host-map` runs the game server on a thread of this process and the bot
// players as child processes of this executable.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/scalars.hpp"
#include "server/server_config.hpp"

namespace varlen::server {
class HostedServer;
}

namespace varlen::client {

// The bot client processes started by hosting, in start order; releasing it kills those still
// running and collects every one.
class BotSupervisor {
 public:
  BotSupervisor() = default;
  explicit BotSupervisor(std::vector<pid_t> children) : children_(std::move(children)) {}
  ~BotSupervisor();
  BotSupervisor(BotSupervisor&& other) noexcept : children_(std::exchange(other.children_, {})) {}
  BotSupervisor& operator=(BotSupervisor&& other) noexcept;
  BotSupervisor(const BotSupervisor&) = delete;
  BotSupervisor& operator=(const BotSupervisor&) = delete;

  const std::vector<pid_t>& children() const { return children_; }
  void add(pid_t child) { children_.push_back(child); }
  // Sends SIGKILL to every child still running and collects them all.
  void release();

 private:
  std::vector<pid_t> children_;
};

namespace host_map {

using game::u16;
using game::u32;
using game::u64;
using game::usize;

inline constexpr u16 kDefaultPort = 27015;

// What the command line asks of hosting.
struct HostRequest {
  std::filesystem::path map;  // a .blend or .glb file
  bool skip_bake = false;
  bool fast_bake = false;
  std::optional<usize> bake_workers{};
  bool no_bake_gpu = false;
  std::optional<u16> port{};  // none: 27015; 0: the system's choice
  u64 bots = 0;
  bool observer = false;
  std::optional<u32> mr_rounds{};
};

// What hosting takes from the machine, replaceable in tests.
struct HostSetup {
  // This executable, resolved once (its directory holds the export script and data/maps when
  // installed there; bots run it); the system's error when it cannot be told.
  std::expected<std::filesystem::path, std::string> executable = std::unexpected(std::string("not resolved"));
  // The working data root (the folder holding data/).
  std::filesystem::path data_root = ".";
  // Where the LAN banner's address is probed towards; empty: no LAN line.
  std::vector<std::string> lan_probe_targets = server::AddressLookups{}.lan_probe_targets;
  // Time the server thread gets to settle before bots connect.
  std::chrono::milliseconds bot_start_pause{100};

  // /proc/self/exe, the working directory, the default probe targets.
  static HostSetup from_process();
};

// The players of a hosted match: the bots to start and the per-team size.
struct Roster {
  u32 bots = 0;
  u32 team_size = 1;
  u32 playing = 0;  // N: the players in teams, host included when it plays
  u32 extra = 0;    // bots added to make N even
};
// Refuses a roster whose teams would exceed the server's 127 players a side, before anything
// starts; the counts are computed in 64 bits, so no request overflows.
std::expected<Roster, std::string> compute_roster(u64 requested_bots, bool observer);
// The line hosting logs when it adds the extra bot; none for an even roster.
std::optional<std::string> odd_roster_line(const Roster& roster);

// A file whose extension (after the last '.' of the name, the name not starting there) is
// "blend" in any ASCII case.
bool is_blend_file(const std::filesystem::path& path);

// The server's settings for a hosted match; `bot_client_ids` are the ids of the bots it starts.
server::ServerConfig make_server_config(std::string map, u16 port, const Roster& roster,
                                        std::optional<u32> mr_rounds,
                                        std::vector<std::string> bot_client_ids);

// Clients accept only maps under data/maps/: a GLB elsewhere is copied, with its loading-screen
// images, into data/maps/<stem>/ under `data_root`. Gives the path to host; refuses to overwrite
// a different file already there.
std::expected<std::filesystem::path, std::string> place_under_maps(const std::filesystem::path& glb,
                                                                   const std::filesystem::path& data_root);

struct Hosted {
  Hosted();
  ~Hosted();
  Hosted(Hosted&&) noexcept;
  Hosted& operator=(Hosted&&) noexcept;

  u16 port = 0;
  BotSupervisor bots;
  // The embedded server; the start-up stops and joins it after the bots went.
  std::unique_ptr<server::HostedServer> server;
};

// Prepares the map (exporting a .blend through Blender), starts the server on the thread
// "host-map-server" and the bots; the message of the first failure.
std::expected<Hosted, std::string> try_start(const HostRequest& request, const HostSetup& setup);

// The same from the start-up, on the main thread: every failure is fatal.
Hosted start(const std::filesystem::path& map, bool skip_bake, bool fast_bake,
             std::optional<usize> bake_workers, bool no_bake_gpu, std::optional<u16> port, u32 bots,
             bool observer, std::optional<u32> mr_rounds);

}  // namespace host_map
}  // namespace varlen::client
