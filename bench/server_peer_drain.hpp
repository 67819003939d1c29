#pragma once

// A benchmark's loopback peer reads what a server sent it: every datagram waiting now,
// decompressed and decoded, handed to `take` one message at a time; what does not decode is
// skipped.
#include <utility>

#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"

namespace bench_peer {

template <class Take>
void drain_server_messages(varlen::game::protocol::NetworkSocket& socket, Take&& take) {
  namespace proto = varlen::game::protocol;
  while (true) {
    auto got = socket.recv_bytes();
    if (!got || !*got) return;
    auto bytes = proto::NetworkSocket::decompress_wire_bytes((*got)->bytes);
    if (!bytes) continue;
    auto m = proto::decode_server_message(*bytes);
    if (!m) continue;
    take(*m);
  }
}

}  // namespace bench_peer
