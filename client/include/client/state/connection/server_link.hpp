#pragma once

// The way the subsystems send to the server: the connection's network client behind its sends,
// so that the tick, the fire path and voice see neither its sockets nor its resend state. The app
// binds it to the connection's client; unbound (no connection) it sends nothing. A send goes out
// at once, in its place among the tick's other sends (the input frames last).
#include <optional>

#include "client/net/net_stats_snapshot.hpp"

namespace varlen::game::protocol {
struct ClientMessage;
}

namespace varlen::client {

class NetworkClient;

class ServerLink {
 public:
  ServerLink() = default;
  ServerLink(NetworkClient* network) : network_(network) {}  // NOLINT: a connection, or none, is a link

  bool connected() const { return network_ != nullptr; }
  explicit operator bool() const { return connected(); }

  void send(const game::protocol::ClientMessage& message) const;
  void send_reliable(const game::protocol::ClientMessage& message) const;
  // The last second's traffic; none when unbound.
  std::optional<NetStatsSnapshot> stats() const;

 private:
  NetworkClient* network_ = nullptr;
};

}  // namespace varlen::client
