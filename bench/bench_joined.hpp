/*
 * Builds a connected client without a full server: the constructor connects to the bound socket,
 * takes the client's address from its first packet, and sets the player id and playing state
 * directly, after which send() delivers raw bytes to that address.
 */
#pragma once

// A joined client (player 1) whose connection reads a real socket on loopback that plays the
// server, for the client's network benchmarks.
#include <poll.h>

#include <memory>
#include <vector>

#include "bench_headless.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "game/protocol/network_socket.hpp"

namespace bench_support {

struct JoinedClient {
  Headless headless;
  // Port 0 lets the system pick a free port, so the constructor reads the real one back through
  // local_address().
  varlen::game::protocol::NetworkSocket server =
      varlen::game::protocol::NetworkSocket::bind("127.0.0.1:0").value();
  varlen::game::protocol::SocketAddress client_addr;
  varlen::client::Game game;

  JoinedClient() {
    namespace client = varlen::client;
    auto made = client::NetworkClient::connect(server.local_address().to_string(), "Bench",
                                               varlen::game::Team::Red, "client-1", "", false, std::nullopt,
                                               [] { return client::NetClock::now(); });
    game.network = std::make_shared<client::NetworkClient>(std::move(made.value()));
    // Waits up to 2000 ms for the client's first packet, whose sender address send() needs.
    pollfd p{server.native_handle(), POLLIN, 0};
    (void)::poll(&p, 1, 2000);
    client_addr = (*server.recv_bytes().value()).from;
    game.connection.my_player_id = varlen::game::PlayerId(1);
    game.game_state = client::GameState::Playing;
  }
  void send(const std::vector<torvu::u8>& bytes) { (void)server.send_bytes_to(bytes, client_addr); }
};

}  // namespace bench_support
