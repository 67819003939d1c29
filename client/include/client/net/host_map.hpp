#pragma once

// Local hosting: `--host-map` runs the game server on a thread of this process and the bot
// players as child processes of this executable.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::server {
class HostedServer;
}

namespace varlen::client {

// The bot client processes started by hosting; releasing it kills those still running.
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
  // Sends SIGKILL to every child still running and collects them all.
  void release();

 private:
  std::vector<pid_t> children_;
};

namespace host_map {

struct Hosted {
  Hosted();
  ~Hosted();
  Hosted(Hosted&&) noexcept;
  Hosted& operator=(Hosted&&) noexcept;

  game::u16 port = 0;
  BotSupervisor bots;
  // The embedded server, stopped when the process ends.
  std::unique_ptr<server::HostedServer> server;
};

// Starts the embedded server on `map` (a GLB under data/maps/) at `port` (27015 when absent).
// Every failure is fatal.
Hosted start(const std::filesystem::path& map, bool skip_bake, bool fast_bake,
             std::optional<game::usize> bake_workers, bool no_bake_gpu, std::optional<game::u16> port,
             game::u32 bots, bool observer, std::optional<game::u32> mr_rounds);

}  // namespace host_map
}  // namespace varlen::client
