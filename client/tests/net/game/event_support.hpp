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
  EventGame() {
    g.player.state.position = game::WorldPos(glm::vec3(0.0f));
    g.player.state.is_alive = true;
  }
  proto::NetworkPlayer& remote(u32 id, game::Team team = game::Team::Blue,
                               glm::vec3 position = glm::vec3(0.0f), std::string name = {}) {
    proto::NetworkPlayer p = net_player(id, position);
    p.team = team;
    if (!name.empty()) p.name = std::move(name);
    return g.remote_players[PlayerId(id)] = p;
  }
  std::string notice(usize i = 0) const { return std::get<1>(g.chat_messages.at(i)); }
};

// The same over a real connection: what `send` sends arrives through the codec, the network
// client, the envelope rule and the boundary check.
struct WireEvents : EventGame {
  testing::Connected connected;
  app_test::HeadlessEngine e;

  WireEvents() {
    g.network = std::make_shared<NetworkClient>(std::move(*connected.client));
    g.game_state = GameState::Playing;
  }
  void send(const ServerMsg& m) { connected.server.send(m); }
  void receive() {
    ASSERT_TRUE(testing::readable(g.network->native_handle(), 2000ms));
    auto context = e.context();
    g.receive_and_process_server_messages(context);
  }
  // The next message the client sent, skipping its Connect.
  std::optional<proto::ClientMessage> sent() {
    while (auto m = connected.server.next_message(500ms)) {
      if (std::holds_alternative<proto::ClientMessage::Connect>(m->value)) continue;
      if (auto* r = std::get_if<proto::ClientMessage::Reliable>(&m->value)) return *r->message;
      return m;
    }
    return std::nullopt;
  }
};

}  // namespace varlen::client::snapshot_test
