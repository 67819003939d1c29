/*
 * Sends and receives datagrams over a non-blocking UDP socket that one object owns, and converts
 * messages to and from their wire form. That form is a four-byte little-endian length followed by
 * one LZ4 block. Socket calls retry when a signal interrupts them, and the reading calls treat an
 * empty queue as a normal result, not an error. Batched receives share per-thread buffers, so the
 * bytes they hand out last only for the callback. Unpacking can stop after the first bytes of a
 * large message if the caller's check refuses it.
 */
#include "game/protocol/network_socket.hpp"

#include <lz4.h>
#include <netdb.h>
#include <unistd.h>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "datagram.hpp"
#include "lz4_block.hpp"

namespace varlen::game::protocol {
namespace {

// "host:port" or "[v6]:port" split into its two texts.
bool split_host_port(std::string_view text, std::string& host, std::string& port) {
  // The last colon separates the port, since a v6 host has colons of its own: "[::1]:80" gives
  // "::1" and "80".
  const usize colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  std::string_view h = text.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty()) return false;
  host.assign(h);
  port.assign(text.substr(colon + 1));
  // Digits only, and at most five of them: both checks come before `std::stoul`, which would throw
  // on text without digits or on a value too large for it. The two outputs may already be filled
  // in when this returns false.
  for (char c : port)
    if (c < '0' || c > '9') return false;
  return port.size() <= 5 && std::stoul(port) <= 65535;
}

}  // namespace

// Tries the resolved addresses in order and keeps the first that binds. If none does, the error is
// that of the last one tried.
std::expected<NetworkSocket, NetError> NetworkSocket::bind(std::string_view address) {
  std::string host, port;
  if (!split_host_port(address, host, port))
    return std::unexpected(NetError::invalid_input("invalid socket address"));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  // For this status alone the cause is in `errno`, so it is read before another call can change
  // it.
  if (status == EAI_SYSTEM) return std::unexpected(NetError::os(errno));
  if (status != 0 || found == nullptr) {
    if (found) ::freeaddrinfo(found);
    if (status == EAI_NONAME || status == EAI_NODATA || status == 0)
      return std::unexpected(NetError::invalid_input("could not resolve to any addresses"));
    return std::unexpected(
        NetError::invalid_input(fmt::format("failed to look up address: {}", ::gai_strerror(status))));
  }
  NetError last = NetError::invalid_input("could not resolve to any addresses");
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    const int fd = ::socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      last = NetError::os(errno);
      continue;
    }
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0) {
      // `errno` is saved before `close`, which may overwrite it.
      last = NetError::os(errno);
      ::close(fd);
      continue;
    }
    ::freeaddrinfo(found);
    // The new object takes over the descriptor and closes it when destroyed.
    return NetworkSocket(fd);
  }
  ::freeaddrinfo(found);
  return std::unexpected(std::move(last));
}

// The source is left with -1, which the destructor skips, so a descriptor is closed once.
NetworkSocket::NetworkSocket(NetworkSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

NetworkSocket& NetworkSocket::operator=(NetworkSocket&& other) noexcept {
  // Assigning an object to itself would otherwise close the descriptor it goes on holding.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

NetworkSocket::~NetworkSocket() {
  if (fd_ >= 0) ::close(fd_);
}

// An empty optional means nothing is waiting; an error means the read itself failed.
std::expected<std::optional<Datagram>, NetError> NetworkSocket::recv_bytes() const {
  u8 buffer[kMaxDatagramBytes];
  sockaddr_storage from{};
  for (;;) {
    // The call overwrites this with the length of the address it stored, so it is set again for
    // each try.
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Zero is a valid result: a UDP datagram may carry no bytes, and its sender is still reported.
    if (n >= 0) {
      return Datagram{std::vector<u8>(buffer, buffer + n),
                      SocketAddress(reinterpret_cast<const sockaddr*>(&from), length)};
    }
    // A refusal reported to an aimed socket is no datagram and no failure of the read.
    if (errno == EINTR || errno == ECONNREFUSED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Datagram>();
    return std::unexpected(NetError::os(errno));
  }
}

// Looks at the next datagram's sender and leaves the datagram queued for a later receive. One byte
// of room is enough, because only the address is wanted. An empty queue and a failed read both
// give `nullopt`.
std::optional<SocketAddress> NetworkSocket::peek_sender() const {
  sockaddr_storage from{};
  for (;;) {
    socklen_t length = sizeof from;
    u8 byte = 0;
    const ssize_t n =
        ::recvfrom(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
    if (n >= 0) return SocketAddress(reinterpret_cast<const sockaddr*>(&from), length);
    if (errno == EINTR) continue;
    return std::nullopt;
  }
}

namespace {

// A full-size slot per datagram, so that none is ever cut short.
struct RecvSlots {
  std::array<std::array<u8, kMaxDatagramBytes>, kRecvBatch> bytes;
  std::array<sockaddr_storage, kRecvBatch> from;
  std::array<iovec, kRecvBatch> io;
  std::array<mmsghdr, kRecvBatch> headers;
};

// One set per thread, made on first use (the server's thread and a client's). A receive made
// while the datagrams of another are being handed out gets a set of its own for that call.
class SlotsInUse {
 public:
  SlotsInUse() {
    thread_local std::unique_ptr<RecvSlots> kept;
    // The depth counts the receives under way on this thread. Above zero, an outer `recv_each` is
    // still reading the kept slots, and sharing them would overwrite the datagrams it has yet to
    // hand out.
    if (depth_++ > 0) {
      nested_ = std::make_unique<RecvSlots>();
      slots_ = nested_.get();
      return;
    }
    if (!kept) kept = std::make_unique<RecvSlots>();
    slots_ = kept.get();
  }
  ~SlotsInUse() { --depth_; }
  SlotsInUse(const SlotsInUse&) = delete;
  SlotsInUse& operator=(const SlotsInUse&) = delete;
  RecvSlots& operator*() const { return *slots_; }

 private:
  static thread_local int depth_;
  std::unique_ptr<RecvSlots> nested_;
  RecvSlots* slots_ = nullptr;
};
thread_local int SlotsInUse::depth_ = 0;

}  // namespace

// Appends to `out` without clearing it, and copies the bytes because the slots are reused by the
// next batch.
std::expected<void, NetError> NetworkSocket::recv_many(std::vector<Datagram>& out, usize max_count) const {
  return recv_each(max_count, [&](std::span<const u8> bytes, const SocketAddress& from) {
    out.push_back(Datagram{std::vector<u8>(bytes.begin(), bytes.end()), from});
  });
}

// Hands out up to `max_count` datagrams in batches. The span given to `each` must not be kept
// after the callback returns. An error ends the call, but datagrams already handed out stay handed
// out.
std::expected<void, NetError> NetworkSocket::recv_each(
    usize max_count, torvu::FunctionRef<void(std::span<const u8>, const SocketAddress&)> each) const {
  const SlotsInUse slots;
  RecvSlots& s = *slots;
  while (max_count > 0) {
    const usize want = std::min(max_count, kRecvBatch);
    // The headers are rebuilt for each batch, since the kernel writes the address length and the
    // flags back into them.
    for (usize i = 0; i < want; ++i) {
      s.io[i] = iovec{s.bytes[i].data(), s.bytes[i].size()};
      s.headers[i] = mmsghdr{};
      s.headers[i].msg_hdr.msg_name = &s.from[i];
      s.headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
      s.headers[i].msg_hdr.msg_iov = &s.io[i];
      s.headers[i].msg_hdr.msg_iovlen = 1;
    }
    const int n = ::recvmmsg(fd_, s.headers.data(), static_cast<unsigned>(want), MSG_DONTWAIT, nullptr);
    if (n < 0) {
      if (errno == EINTR || errno == ECONNREFUSED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
      return std::unexpected(NetError::os(errno));
    }
    for (int i = 0; i < n; ++i) {
      const mmsghdr& h = s.headers[static_cast<usize>(i)];
      each(std::span<const u8>(s.bytes[static_cast<usize>(i)].data(), h.msg_len),
           SocketAddress(reinterpret_cast<const sockaddr*>(&s.from[static_cast<usize>(i)]), h.msg_hdr.msg_namelen));
    }
    // Fewer datagrams than asked for is taken as an emptied queue, which saves a further call just
    // to be told so.
    max_count -= static_cast<usize>(n);
    if (static_cast<usize>(n) < want) return {};
  }
  return {};
}

// Sends the same bytes to every address, and one failing address does not stop the others. The
// result is the last error met, or success if there was none.
std::expected<void, NetError> NetworkSocket::send_bytes_to_many(std::span<const u8> bytes,
                                                                std::span<const SocketAddress> to) const {
  // One buffer description serves all headers, as the payload is the same. The cast is needed
  // because `iovec` has no const form; sending only reads the bytes.
  std::array<iovec, 1> io{iovec{const_cast<u8*>(bytes.data()), bytes.size()}};
  std::array<mmsghdr, kSendBatch> headers;
  std::expected<void, NetError> result;
  while (!to.empty()) {
    const usize count = std::min(to.size(), kSendBatch);
    for (usize i = 0; i < count; ++i) {
      headers[i] = mmsghdr{};
      headers[i].msg_hdr.msg_name = const_cast<sockaddr*>(to[i].raw());
      headers[i].msg_hdr.msg_namelen = to[i].raw_length();
      headers[i].msg_hdr.msg_iov = io.data();
      headers[i].msg_hdr.msg_iovlen = 1;
    }
    // An error is returned only when the first message of the batch fails; a later failure
    // shortens the count instead. With five addresses and the third failing, the first call sends
    // two, the next returns -1 and skips one, and the last sends the remaining two.
    const int n = ::sendmmsg(fd_, headers.data(), static_cast<unsigned>(count), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The first address of the batch failed: skip it and go on with the rest.
      result = std::unexpected(NetError::os(errno));
      to = to.subspan(1);
      continue;
    }
    // Advancing by at least one keeps the loop moving towards its end.
    to = to.subspan(std::max<usize>(static_cast<usize>(n), 1));
  }
  return result;
}

// Names the destination per call, so the socket need not be aimed first. A full send queue comes
// back as an error, since the socket does not block.
std::expected<void, NetError> NetworkSocket::send_bytes_to(std::span<const u8> bytes,
                                                           const SocketAddress& to) const {
  for (;;) {
    const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, to.raw(), to.raw_length());
    if (n >= 0) return {};
    if (errno == EINTR) continue;
    return std::unexpected(NetError::os(errno));
  }
}

// Connecting a UDP socket sends nothing: it sets the destination `send_bytes` relies on, limits
// what is received to that peer, and lets the system report refusals from it.
std::expected<void, NetError> NetworkSocket::aim_at(const SocketAddress& peer) const {
  if (::connect(fd_, peer.raw(), peer.raw_length()) != 0) return std::unexpected(NetError::os(errno));
  return {};
}

std::expected<void, NetError> NetworkSocket::send_bytes(std::span<const u8> bytes) const {
  // An aimed socket reports a refusal that came back for an earlier datagram on the next call,
  // which then sends nothing: the error is cleared by being reported, so the send is made again.
  bool refusal_cleared = false;
  for (;;) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return {};
    if (errno == EINTR) continue;
    // `exchange` yields the old flag, so the first refusal is retried and a second one is
    // returned, which keeps a peer that refuses everything from holding the loop.
    if (errno == ECONNREFUSED && !std::exchange(refusal_cleared, true)) continue;
    return std::unexpected(NetError::os(errno));
  }
}

// Gives the port the system chose when the socket was bound to port 0. A failed query gives a
// default address.
SocketAddress NetworkSocket::local_address() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return SocketAddress(reinterpret_cast<const sockaddr*>(&address), length);
}

std::vector<u8> NetworkSocket::frame_encoded(std::span<const u8> encoded) {
  std::vector<u8> datagram;
  frame_encoded_into(encoded, datagram);
  return datagram;
}

// Replaces the contents of `datagram`, whose storage a caller can reuse from message to message.
// `encoded` must not point into it, because it is resized and written over while `encoded` is
// still being read.
void NetworkSocket::frame_encoded_into(std::span<const u8> encoded, std::vector<u8>& datagram) {
  const int n = static_cast<int>(encoded.size());
  // Room for the worst case, in which the data does not shrink; the last resize trims it to what
  // was written.
  datagram.resize(4 + static_cast<usize>(LZ4_compressBound(n)));
  // The uncompressed length, lowest byte first: 300 is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i)
    datagram[static_cast<usize>(i)] = static_cast<u8>(static_cast<u32>(n) >> (8 * i));
  // One compression state per thread, kept: a fresh one is 16 KiB to clear for a datagram of a
  // few hundred bytes. The fast reset drops the previous block, so each block still decodes alone.
  // Made on first use, like the receive slots.
  thread_local std::unique_ptr<LZ4_stream_t> stream;
  if (!stream) {
    stream = std::make_unique<LZ4_stream_t>();
    LZ4_initStream(stream.get(), sizeof(LZ4_stream_t));
  }
  LZ4_resetStream_fast(stream.get());
  const int written = LZ4_compress_fast_continue(stream.get(), reinterpret_cast<const char*>(encoded.data()),
                                                 reinterpret_cast<char*>(datagram.data() + 4), n,
                                                 static_cast<int>(datagram.size() - 4), 1);
  datagram.resize(4 + static_cast<usize>(written > 0 ? written : 0));
}

namespace {

// The length a datagram's prefix declares, within `kMaxMessageBytes`.
std::expected<usize, NetError> declared_length(std::span<const u8> datagram) {
  if (datagram.size() < 4)
    return std::unexpected(
        NetError::invalid_data("LZ4 decompression failed: the datagram ended before its length prefix"));
  // Each byte is widened before its shift; as a plain `int`, a high byte of 0x80 or more would not
  // fit when shifted by 24. 2C 01 00 00 reads back as 300.
  const usize declared = usize(datagram[0]) | (usize(datagram[1]) << 8) | (usize(datagram[2]) << 16) |
                         (usize(datagram[3]) << 24);
  // Checked before any unpacking, so an oversized claim costs no output memory.
  if (declared > kMaxMessageBytes)
    return std::unexpected(NetError::invalid_data(
        fmt::format("LZ4 decompression failed: declared length {} exceeds the {}-byte limit", declared,
                    kMaxMessageBytes)));
  return declared;
}

NetError unpack_error(std::string cause) { return NetError::invalid_data("LZ4 decompression failed: " + cause); }

}  // namespace

// Unpacks the whole message into a new vector. The declared length is an upper limit: a block that
// yields more is an error.
std::expected<std::vector<u8>, NetError> NetworkSocket::decompress_wire_bytes(std::span<const u8> datagram) {
  const auto declared = declared_length(datagram);
  if (!declared) return std::unexpected(declared.error());
  auto bytes = decompress_lz4_block(datagram.subspan(4), *declared);
  if (!bytes) return std::unexpected(unpack_error(std::move(bytes).error()));
  return std::move(*bytes);
}

// Unpacks into `out` in two steps, with the caller's check between them. After an error `out` may
// hold part of the message; the error carries the number of bytes unpacked and whether unpacking
// or the check ended it.
std::expected<void, DatagramError> unpack_datagram(std::span<const u8> datagram, EarlyRefusal refuse,
                                                   std::vector<u8>& out) {
  out.clear();
  const auto declared = declared_length(datagram);
  if (!declared) return std::unexpected(DatagramError{DatagramError::Stage::Unpack, declared.error().to_string(), 0});
  Lz4BlockUnpacker unpacker(datagram.subspan(4), *declared, out);
  const auto failed = [&](std::string cause) {
    return std::unexpected(
        DatagramError{DatagramError::Stage::Unpack, unpack_error(std::move(cause)).to_string(), unpacker.bytes().size()});
  };
  // A message declared no longer than the peek is unpacked in one go, and `refuse` is not called
  // for it.
  if (*declared > kDatagramPeekBytes) {
    if (auto head = unpacker.unpack_to(kDatagramPeekBytes); !head) return failed(std::move(head).error());
    // If the block already ended there is nothing left to save, so the check is skipped.
    if (!unpacker.finished()) {
      // The bytes shown are a prefix of the message and can run somewhat past the peek size. They
      // may move when the rest is unpacked, so the check must not keep the span.
      if (auto refused = refuse(unpacker.bytes()))
        return std::unexpected(
            DatagramError{DatagramError::Stage::Decode, refused->to_string(), unpacker.bytes().size()});
    }
  }
  // Carries on from where the peek stopped, without redoing it.
  if (auto rest = unpacker.unpack_to(*declared); !rest) return failed(std::move(rest).error());
  return {};
}

}  // namespace varlen::game::protocol
