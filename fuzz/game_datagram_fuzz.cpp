// Feeds arbitrary bytes to the protocol's decoders in both directions: straight to the client
// and server message decoders, and as a datagram through the LZ4 framing first. A message that
// decodes must encode again; a client message must come back to the same bytes. Read in one go,
// a datagram gives what the framing and the decoder give in turn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"
#include "torvu-core/log.hpp"

namespace {

using namespace varlen::game::protocol;

void client(std::span<const uint8_t> bytes) {
  auto message = decode_client_message(bytes);
  if (!message) return;
  auto encoded = encode_client_message(*message);
  if (!encoded) std::abort();
  auto again = decode_client_message(*encoded);
  if (!again) std::abort();
  // Bytes, not values: a NaN float is not equal to itself.
  if (encode_client_message(*again) != encoded) std::abort();
}

void server(std::span<const uint8_t> bytes) {
  auto message = decode_server_message(bytes);
  if (!message) return;
  auto encoded = encode_server_message(*message);
  if (!encoded) std::abort();
  if (!decode_server_message(*encoded)) std::abort();
}

// A datagram read in one go (a long message's head decoded first) gives what unpacking and then
// decoding give: the same message, or a refusal where they refuse.
template <class Decode, class DecodeDatagram, class Encode>
void one_go(std::span<const uint8_t> datagram, Decode decode, DecodeDatagram decode_datagram, Encode encode) {
  auto unpacked = NetworkSocket::decompress_wire_bytes(datagram);
  auto two_steps = unpacked ? decode(*unpacked) : decltype(decode(*unpacked))();
  const bool two_ok = unpacked && two_steps;
  auto at_once = decode_datagram(datagram);
  if (two_ok != at_once.has_value()) std::abort();
  if (two_ok && encode(*two_steps) != encode(*at_once)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Out-of-range quantised values are logged once per component; keep the run quiet.
  torvu::Log::set_level_enabled(torvu::LogLevel::Warning, false);
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  client(bytes);
  server(bytes);
  if (auto message = NetworkSocket::decompress_wire_bytes(bytes)) {
    client(*message);
    server(*message);
  }
  one_go(bytes, decode_client_message, decode_client_datagram, encode_client_message);
  one_go(bytes, decode_server_message, decode_server_datagram, encode_server_message);
  return 0;
}
