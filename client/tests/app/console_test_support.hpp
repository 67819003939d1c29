#pragma once

// What the console and object tests share: a UDP socket on loopback standing in for the server,
// which reads the client's datagrams with the project's decoder, and the tunables put back to
// their defaults around each test.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/net/network_client.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/tuning.hpp"

namespace varlen::client::app_test {

namespace proto = game::protocol;

class StandInServer {
 public:
  StandInServer() : socket_(*proto::NetworkSocket::bind("127.0.0.1:0")) {}

  std::string address() const { return socket_.local_address().to_string(); }

  // A client connected to it (its `Connect` is waiting here).
  std::shared_ptr<NetworkClient> client() {
    auto connected = NetworkClient::connect(address(), "Dev", game::Team::Spectator,
                                            "0123456789abcdef-0123456789abcdef", "", false);
    EXPECT_TRUE(connected.has_value());
    return std::make_shared<NetworkClient>(std::move(*connected));
  }

  // Every message that arrives within `wait` (and what is already waiting), envelopes opened.
  std::vector<proto::ClientMessage> receive(std::chrono::milliseconds wait = std::chrono::milliseconds(200)) {
    std::vector<proto::ClientMessage> out;
    pollfd p{socket_.native_handle(), POLLIN, 0};
    while (::poll(&p, 1, static_cast<int>(wait.count())) > 0) {
      auto got = socket_.recv_bytes();
      if (!got || !*got) break;
      auto bytes = proto::NetworkSocket::decompress_wire_bytes((*got)->bytes);
      if (!bytes) continue;
      auto message = proto::decode_client_message(*bytes);
      if (!message) continue;
      if (auto* envelope = std::get_if<proto::ClientMessage::Reliable>(&message->value))
        out.push_back(std::move(*envelope->message));
      else
        out.push_back(std::move(*message));
      wait = std::chrono::milliseconds(20);
    }
    return out;
  }

 private:
  proto::NetworkSocket socket_;
};

// Tunables are process-wide: every test starts and ends with the defaults.
class TunableReset {
 public:
  TunableReset() { game::reset_tunables_to_defaults(); }
  ~TunableReset() { game::reset_tunables_to_defaults(); }
};

inline void set_dev_mode(bool on) { (void)game::server_apply("sv_developer", on ? 1.0f : 0.0f); }

}  // namespace varlen::client::app_test
