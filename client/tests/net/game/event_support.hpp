#pragma once

// A joined client for the match-event handlers: the local player (id 1, "Me", red) and remote
// players put straight into its records, messages handed to the handlers or sent as real
// datagrams from a socket that plays the server.
#include <gtest/gtest.h>

#include <string>

#include "client/net/network_client.hpp"
#include "net/net_test_support.hpp"
#include "snapshot_support.hpp"

namespace varlen::client::snapshot_test {

using ServerMsg = proto::ServerMessage;

struct EventGame : SnapshotGame {
  EventGame();
  proto::NetworkPlayer& remote(u32 id, game::Team team = game::Team::Blue,
                               glm::vec3 position = glm::vec3(0.0f), std::string name = {});
  std::string notice(usize i = 0) const { return std::get<1>(g.chat.chat_messages.at(i)); }
};

// The same over a real connection: what `send` sends arrives through the codec, the network
// client, the envelope rule and the boundary check.
struct WireEvents : EventGame {
  testing::Connected connected;
  app_test::HeadlessEngine e;

  WireEvents();
  ~WireEvents();
  void send(const ServerMsg& m);
  void receive();
  // The next message the client sent, skipping its Connect.
  std::optional<proto::ClientMessage> sent();
};

}  // namespace varlen::client::snapshot_test
