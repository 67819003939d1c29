#pragma once

// What the network client's tests drive it with: a clock that moves only when told, and a test
// server, a real UDP socket on loopback that reads the client's datagrams with the project's
// decoder and answers with the project's encoder.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/net/network_client.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client::testing {

namespace proto = game::protocol;
using namespace std::chrono_literals;

class ManualNetClock {
 public:
  ManualNetClock() : now_(std::make_shared<NetClock::time_point>(NetClock::time_point{} + 1h)) {}
  NetClock::time_point now() const { return *now_; }
  void advance(NetClock::duration by) { *now_ += by; }
  NetClockFn fn() const {
    return [now = now_] { return *now; };
  }

 private:
  std::shared_ptr<NetClock::time_point> now_;
};

// Whether a datagram is waiting on the descriptor within `timeout`.
inline bool readable(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

class TestServer {
 public:
  explicit TestServer(std::string_view bind = "127.0.0.1:0") {
    auto bound = proto::NetworkSocket::bind(bind);
    if (!bound) {
      error = bound.error().to_string();
      return;
    }
    socket.emplace(std::move(*bound));
  }
  bool ok() const { return socket.has_value(); }

  // The address a client connects to: "127.0.0.1:{port}", "[::1]:{port}".
  std::string address() const { return socket->local_address().to_string(); }

  // The next datagram, waiting up to `timeout` for it.
  std::optional<proto::Datagram> next(std::chrono::milliseconds timeout = 2000ms) {
    if (!readable(socket->native_handle(), timeout)) return std::nullopt;
    auto got = socket->recv_bytes();
    if (!got || !*got) return std::nullopt;
    client = (*got)->from;
    return std::move(**got);
  }
  // Every datagram waiting now.
  std::vector<proto::Datagram> drain() {
    std::vector<proto::Datagram> out;
    while (auto d = next(0ms)) out.push_back(std::move(*d));
    return out;
  }
  // The next client message, decoded as the server would.
  std::optional<proto::ClientMessage> next_message(std::chrono::milliseconds timeout = 2000ms) {
    auto d = next(timeout);
    if (!d) return std::nullopt;
    return decode(d->bytes);
  }
  static std::optional<proto::ClientMessage> decode(const std::vector<u8>& datagram) {
    auto bytes = proto::NetworkSocket::decompress_wire_bytes(datagram);
    if (!bytes) return std::nullopt;
    auto m = proto::decode_client_message(*bytes);
    if (!m) return std::nullopt;
    return std::move(*m);
  }

  // To the address the last datagram came from.
  void send(const proto::ServerMessage& m) {
    auto datagram = proto::NetworkSocket::serialize_message(m);
    ASSERT_TRUE(datagram) << datagram.error().to_string();
    send_raw(*datagram);
  }
  void send_raw(std::span<const u8> bytes) {
    ASSERT_FALSE(client.is_empty()) << "no datagram from the client yet";
    ASSERT_TRUE(socket->send_bytes_to(bytes, client));
  }

  std::optional<proto::NetworkSocket> socket;
  proto::SocketAddress client;
  std::string error;
};

// A client of the test server (its Connect already taken), on the manual clock.
struct Connected {
  TestServer server;
  ManualNetClock clock;
  std::optional<NetworkClient> client;

  explicit Connected(std::optional<ConditionerSettings> conditioner = {}) {
    auto made = NetworkClient::connect(server.address(), "Tester", game::Team::Red, "client-1", "", false,
                                       std::move(conditioner), clock.fn());
    if (!made) {
      ADD_FAILURE() << made.error().to_string();
      return;
    }
    client.emplace(std::move(*made));
    auto connect = server.next_message();
    EXPECT_TRUE(connect && std::holds_alternative<proto::ClientMessage::Connect>(connect->value));
  }
  // Waits until the client's socket has something to read (loopback delivers in order, so a
  // test that waits for the last datagram it sent has them all).
  bool client_readable() { return readable(client->native_handle(), 2000ms); }
};

}  // namespace varlen::client::testing
