#include "net/game/event_support.hpp"

namespace varlen::client::snapshot_test {

EventGame::EventGame() {
  g.player.state.position = game::WorldPos(glm::vec3(0.0f));
  g.player.state.is_alive = true;
}

proto::NetworkPlayer& EventGame::remote(u32 id, game::Team team, glm::vec3 position, std::string name) {
  proto::NetworkPlayer p = net_player(id, position);
  p.team = team;
  if (!name.empty()) p.name = std::move(name);
  return g.remote.remote_players[PlayerId(id)] = p;
}

WireEvents::WireEvents() {
  // The game's clock starts where the connection's does: the watchdog reads the silence as the
  // one's time less the other's last datagram, which would otherwise be the machine's uptime.
  *clock.now = connected.clock.now();
  g.network = std::make_shared<NetworkClient>(std::move(*connected.client));
  g.game_state = GameState::Playing;
}

WireEvents::~WireEvents() = default;

void WireEvents::send(const ServerMsg& m) { connected.server.send(m); }

void WireEvents::receive() {
  ASSERT_TRUE(testing::readable(g.network->native_handle(), 2000ms));
  auto context = e.context();
  g.receive_and_process_server_messages(context);
}

std::optional<proto::ClientMessage> WireEvents::sent() {
  while (auto m = connected.server.next_message(500ms)) {
    if (std::holds_alternative<proto::ClientMessage::Connect>(m->value)) continue;
    if (auto* r = std::get_if<proto::ClientMessage::Reliable>(&m->value)) return *r->message;
    return m;
  }
  return std::nullopt;
}

}  // namespace varlen::client::snapshot_test
