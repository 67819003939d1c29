#pragma once

// The authoritative game server: one record owned by the thread that runs it. `create` binds the
// UDP socket, loads the map headless and starts the statistics store; `run_iteration` is one pass
// of the main loop (receive and dispatch every waiting datagram, run the due ticks, report
// diagnostics) and `run` repeats it with short sleeps until asked to stop. `HostedServer` runs one
// on a thread of its own, as a hosting client does.
#include <expected>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "server/clock.hpp"
#include "server/server_config.hpp"

namespace varlen::server {

class ServerCore;

class GameServer {
 public:
  // Fails with "Failed to start server: {}" when the socket does not bind, or the text of an
  // invalid configuration, an unreadable map or statistics store.
  static std::expected<std::unique_ptr<GameServer>, std::string> create(ServerConfig config,
                                                                       ClockFn clock = system_clock());
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // One main-loop pass without its sleep.
  void run_iteration();
  // Passes until `stop` is requested, sleeping at most 500 µs between them; then the open match
  // is recorded void and every connected player's leave is recorded (the tick under way ends
  // first). The store writes them before the server's destruction returns.
  void run(std::stop_token stop);
  // One server tick, outside the tick clock (benchmarks, tests).
  void execute_tick();

  u16 port() const;
  u64 tick() const;
  // The record itself, for tests and the match logic living beside it.
  ServerCore& core() { return *core_; }

 private:
  explicit GameServer(std::unique_ptr<ServerCore> core);
  std::unique_ptr<ServerCore> core_;
};

// Builds the server, prints the banner and runs the main loop; never returns. A failing start
// ends the program with "Failed to start server: {}".
[[noreturn]] void run(ServerConfig config);

// A server on its own thread, stopped and joined when this goes.
class HostedServer {
 public:
  // The thread carries `thread_name` in fatal-error reports.
  static std::expected<std::unique_ptr<HostedServer>, std::string> start(ServerConfig config,
                                                                          std::string thread_name = "game-server");
  ~HostedServer();
  u16 port() const { return port_; }
  void stop();

 private:
  HostedServer() = default;
  std::jthread thread_;
  u16 port_ = 0;
};

}  // namespace varlen::server
