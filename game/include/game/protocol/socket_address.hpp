#pragma once

// An IPv4 or IPv6 socket address: what a datagram came from or goes to.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstring>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

class SocketAddress {
 public:
  SocketAddress() = default;
  // From a system address; families other than IPv4 and IPv6 give the empty address.
  SocketAddress(const sockaddr* address, socklen_t length);

  // An IP literal with a port: "127.0.0.1:7777" or "[::1]:7777" (no name lookup).
  static std::expected<SocketAddress, std::string> parse(std::string_view text);

  bool is_ipv4() const { return storage_.ss_family == AF_INET; }
  bool is_ipv6() const { return storage_.ss_family == AF_INET6; }
  bool is_empty() const { return storage_.ss_family == AF_UNSPEC; }
  u16 port() const;
  // 127.0.0.0/8, ::1 or an IPv4-mapped 127.x address: a peer on this machine.
  bool is_loopback() const;

  const sockaddr* raw() const { return reinterpret_cast<const sockaddr*>(&storage_); }
  socklen_t raw_length() const { return length_; }

  // "127.0.0.1:7777", "[::1]:7777"
  std::string to_string() const;

  // Addresses of different ports are told apart inline (servers look senders up among all their
  // clients for every datagram); the rest of the comparison is out of line.
  friend bool operator==(const SocketAddress& a, const SocketAddress& b) {
    return a.port_bytes() == b.port_bytes() && same_host(a, b);
  }
  usize hash() const;

 private:
  // The port as the system address holds it: both families keep it at the same place, and the
  // empty address holds zeros there.
  u16 port_bytes() const {
    static_assert(offsetof(sockaddr_in, sin_port) == offsetof(sockaddr_in6, sin6_port));
    u16 port = 0;
    std::memcpy(&port, reinterpret_cast<const u8*>(&storage_) + offsetof(sockaddr_in, sin_port), sizeof port);
    return port;
  }
  static bool same_host(const SocketAddress& a, const SocketAddress& b);

  sockaddr_storage storage_{};
  socklen_t length_ = 0;
};

}  // namespace varlen::game::protocol

template <>
struct std::hash<varlen::game::protocol::SocketAddress> {
  std::size_t operator()(const varlen::game::protocol::SocketAddress& a) const noexcept { return a.hash(); }
};
