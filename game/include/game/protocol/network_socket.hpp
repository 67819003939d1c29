#pragma once

// The one socket of the protocol: a bound, non-blocking UDP socket. Every datagram carries one
// message: the length of its encoding as 4 little-endian bytes, then the encoding compressed as
// one raw LZ4 block. The socket keeps no connection state (unless aimed at one peer); a peer is
// known by its address.
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/protocol/datagram_error.hpp"
#include "game/protocol/net_error.hpp"
#include "game/protocol/socket_address.hpp"
#include "torvu-core/function_ref.hpp"

namespace varlen::game::protocol {

struct ClientMessage;
struct ServerMessage;

// The most bytes one datagram is read with.
inline constexpr usize kMaxDatagramBytes = 65'535;
// The largest uncompressed message a datagram may announce; snapshots take a few kilobytes, so a
// larger prefix is refused before anything is allocated.
inline constexpr usize kMaxMessageBytes = usize(1) << 20;
// How much of a longer message is unpacked and decoded first: a message refused there (a list
// longer than it may hold) is refused before the rest is unpacked. A match's snapshot fits.
inline constexpr usize kDatagramPeekBytes = 4096;
// Datagrams read and sent per system call by the batched calls.
inline constexpr usize kRecvBatch = 16;
inline constexpr usize kSendBatch = 32;

struct Datagram {
  std::vector<u8> bytes;
  SocketAddress from;
};

class NetworkSocket {
 public:
  // "host:port": an IPv4 literal, a bracketed IPv6 literal ("[::1]:7777") or a host name. Each
  // address the text resolves to is tried in turn; the last error is returned when none binds,
  // "could not resolve to any addresses" when there was none.
  static std::expected<NetworkSocket, NetError> bind(std::string_view address);

  NetworkSocket(NetworkSocket&& other) noexcept;
  NetworkSocket& operator=(NetworkSocket&& other) noexcept;
  NetworkSocket(const NetworkSocket&) = delete;
  NetworkSocket& operator=(const NetworkSocket&) = delete;
  ~NetworkSocket();

  // The next waiting datagram, nothing when none is waiting (never blocks), or the error.
  std::expected<std::optional<Datagram>, NetError> recv_bytes() const;
  // The waiting datagrams, appended to `out` in arrival order, up to `kRecvBatch` per system
  // call and `max_count` in all; nothing appended when none is waiting (never blocks). An error
  // after some datagrams were read is kept for the next call.
  std::expected<void, NetError> recv_many(std::vector<Datagram>& out, usize max_count) const;
  // The same datagrams handed to `each` in arrival order where the system call put them, valid
  // during that call only: nothing copied, nothing allocated.
  std::expected<void, NetError> recv_each(
      usize max_count, torvu::FunctionRef<void(std::span<const u8>, const SocketAddress&)> each) const;
  // The sender of the next waiting datagram, left waiting; nothing when none waits or the socket
  // cannot tell (never blocks).
  std::optional<SocketAddress> peek_sender() const;
  // One datagram of exactly these bytes; never raises SIGPIPE.
  std::expected<void, NetError> send_bytes_to(std::span<const u8> bytes, const SocketAddress& to) const;
  // Aims the socket at one peer, for a sender that talks to no one else: `send_bytes` then goes
  // there without an address to look up each time, and the system discards datagrams from any
  // other address before they are read. A refusal the peer's host sends back is no failure of a
  // later read or send (as on a socket that is not aimed).
  std::expected<void, NetError> aim_at(const SocketAddress& peer) const;
  // One datagram to the peer the socket is aimed at.
  std::expected<void, NetError> send_bytes(std::span<const u8> bytes) const;
  // The same datagram to every address, in as few system calls as the system allows. An address
  // that fails is skipped and the rest still get it; the error returned is the last one.
  std::expected<void, NetError> send_bytes_to_many(std::span<const u8> bytes,
                                                    std::span<const SocketAddress> to) const;
  // `serialize_message` and one send.
  std::expected<void, NetError> send_to(const ClientMessage& message, const SocketAddress& to) const;
  std::expected<void, NetError> send_to(const ServerMessage& message, const SocketAddress& to) const;

  // The complete datagram of a message (prefix and block); an encoding error is an InvalidData
  // error carrying it.
  static std::expected<std::vector<u8>, NetError> serialize_message(const ClientMessage& message);
  static std::expected<std::vector<u8>, NetError> serialize_message(const ServerMessage& message);
  // The same through buffers the caller keeps (the encoding, then the datagram), so that a
  // sender of one message a tick does not allocate once they have grown.
  static std::expected<void, NetError> serialize_message_into(const ClientMessage& message,
                                                              std::vector<u8>& encoded,
                                                              std::vector<u8>& datagram);
  static std::expected<void, NetError> serialize_message_into(const ServerMessage& message,
                                                              std::vector<u8>& encoded,
                                                              std::vector<u8>& datagram);
  // The datagram of already encoded bytes.
  static std::vector<u8> frame_encoded(std::span<const u8> encoded);
  static void frame_encoded_into(std::span<const u8> encoded, std::vector<u8>& datagram);
  // The encoded message a datagram carries. Fails (InvalidData) for fewer than 5 bytes, a prefix
  // above `kMaxMessageBytes`, and a block that is malformed or produces more than the prefix
  // says; a block producing fewer bytes gives the shorter result.
  static std::expected<std::vector<u8>, NetError> decompress_wire_bytes(std::span<const u8> datagram);

  // The address the socket is bound to (its port when the system chose it).
  SocketAddress local_address() const;
  int native_handle() const { return fd_; }

 private:
  explicit NetworkSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace varlen::game::protocol
