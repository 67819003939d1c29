#pragma once

// A datagram's message unpacked for a decoder that may refuse it from its first bytes.
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "game/protocol/network_socket.hpp"
#include "game/protocol/wire_error.hpp"

namespace varlen::game::protocol {

// The most room the unpacking buffer keeps between datagrams; snapshots fit many times over.
inline constexpr usize kKeptUnpackBytes = usize(64) << 10;

// What a decoder says of a message's first bytes: a refusal, or nothing when they do not settle it.
using EarlyRefusal = std::optional<WireError> (*)(std::span<const u8> head);

// The encoded message a datagram carries, as `decompress_wire_bytes` gives it, into `out` (emptied
// first). A message longer than `kDatagramPeekBytes` is unpacked that far first and shown to
// `refuse`, which may end it there.
std::expected<void, DatagramError> unpack_datagram(std::span<const u8> datagram, EarlyRefusal refuse,
                                                   std::vector<u8>& out);

// The message a datagram carries, unpacked into a buffer of the thread's, handed to `finish`; the
// result is what `finish` returns, or the refusal of the unpacking. `Decode` (a decoder of one
// message type) sees the first bytes of a long message. Decoding reads front to back and fails only
// at the end of its input for want of bytes, so any other refusal of the first bytes is the
// refusal of the whole message.
template <auto Decode, class Finish>
auto with_unpacked_message(std::span<const u8> datagram, Finish finish) -> decltype(finish(std::span<const u8>{})) {
  // The unpacked bytes live only until the message is decoded: one buffer per thread serves
  // every datagram (decoding never decodes another datagram inside).
  thread_local std::vector<u8> bytes;
  // A rare huge message, whole or refused, does not keep its room for good.
  struct Trim {
    ~Trim() {
      if (bytes.capacity() > kKeptUnpackBytes) std::vector<u8>().swap(bytes);
    }
  } trim_on_return;
  auto unpacked = unpack_datagram(
      datagram,
      [](std::span<const u8> head) -> std::optional<WireError> {
        auto early = Decode(head);
        if (early || early.error().kind == WireError::Kind::UnexpectedEnd) return std::nullopt;
        return std::move(early).error();
      },
      bytes);
  if (!unpacked) return std::unexpected(std::move(unpacked).error());
  return finish(std::span<const u8>(bytes));
}

// Unpacking and `Decode` in one.
template <auto Decode>
auto decode_datagram(std::span<const u8> datagram)
    -> std::expected<typename decltype(Decode(std::span<const u8>{}))::value_type, DatagramError> {
  using Result = std::expected<typename decltype(Decode(std::span<const u8>{}))::value_type, DatagramError>;
  return with_unpacked_message<Decode>(datagram, [](std::span<const u8> bytes) -> Result {
    auto message = Decode(bytes);
    if (!message)
      return std::unexpected(DatagramError{DatagramError::Stage::Decode, message.error().to_string(), bytes.size()});
    return std::move(*message);
  });
}

}  // namespace varlen::game::protocol
