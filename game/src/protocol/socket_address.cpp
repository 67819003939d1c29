#include "game/protocol/socket_address.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

#include <fmt/format.h>

namespace varlen::game::protocol {

SocketAddress::SocketAddress(const sockaddr* address, socklen_t length) {
  if (address == nullptr) return;
  // The length is checked against the family's struct before copying, so a truncated address is
  // not read past its end; it is ignored, like an unknown family.
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    std::memcpy(&storage_, address, sizeof(sockaddr_in));
    length_ = sizeof(sockaddr_in);
  } else if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    std::memcpy(&storage_, address, sizeof(sockaddr_in6));
    length_ = sizeof(sockaddr_in6);
  }
}

std::expected<SocketAddress, std::string> SocketAddress::parse(std::string_view text) {
  // The last colon splits host from port, because an IPv6 host contains colons itself.
  const usize colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::unexpected("invalid socket address syntax");
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  u16 port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The whole port text must be used up: an empty port, "80x" and "65536", which overflows u16,
  // are all refused.
  if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size())
    return std::unexpected("invalid socket address syntax");
  // IPv6 is recognised by its brackets alone; without them the host is tried as IPv4 and refused
  // there.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    // Copied into a string because inet_pton needs a terminating null, which a string_view does
    // not promise.
    const std::string inner(host.substr(1, host.size() - 2));
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    if (::inet_pton(AF_INET6, inner.c_str(), &a.sin6_addr) != 1)
      return std::unexpected("invalid socket address syntax");
    return SocketAddress(reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  const std::string inner(host);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, inner.c_str(), &a.sin_addr) != 1)
    return std::unexpected("invalid socket address syntax");
  return SocketAddress(reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

u16 SocketAddress::port() const {
  if (is_ipv4()) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
  if (is_ipv6()) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_port);
  return 0;
}

bool SocketAddress::is_loopback() const {
  // The whole block whose first byte is 127 counts, so the value is put into host order and only
  // its top byte compared.
  if (is_ipv4()) return (ntohl(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr.s_addr) >> 24) == 127;
  if (!is_ipv6()) return false;
  const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr;
  if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
  // An IPv4 address mapped into IPv6 keeps its four bytes at 12 to 15, so byte 12 is the one to
  // test.
  return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
}

std::string SocketAddress::to_string() const {
  // Sized for the longest IPv6 text, which leaves room for IPv4 too.
  char buffer[INET6_ADDRSTRLEN] = {};
  if (is_ipv4()) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr, buffer, sizeof buffer);
    return fmt::format("{}:{}", buffer, port());
  }
  if (is_ipv6()) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr, buffer,
                sizeof buffer);
    return fmt::format("[{}]:{}", buffer, port());
  }
  return "<none>";
}

// The family, the address and the scope, once the ports are found equal.
bool SocketAddress::same_host(const SocketAddress& a, const SocketAddress& b) {
  if (a.storage_.ss_family != b.storage_.ss_family) return false;
  if (a.is_ipv4()) {
    const auto& x = *reinterpret_cast<const sockaddr_in*>(&a.storage_);
    const auto& y = *reinterpret_cast<const sockaddr_in*>(&b.storage_);
    return x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.is_ipv6()) {
    const auto& x = *reinterpret_cast<const sockaddr_in6*>(&a.storage_);
    const auto& y = *reinterpret_cast<const sockaddr_in6*>(&b.storage_);
    // The scope matters because the same link-local address can exist on several interfaces.
    return std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0 && x.sin6_scope_id == y.sin6_scope_id;
  }
  return true;
}

// The IPv6 scope is left out, so addresses differing only there collide, but equal ones still hash
// alike.
usize SocketAddress::hash() const {
  // FNV-1a over the family, the port and the address bytes.
  usize h = 1469598103934665603ull;
  auto mix = [&](const void* data, usize n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (usize i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  // Mixes chosen fields instead of the whole storage, so bytes that equality ignores cannot alter
  // the hash.
  mix(&storage_.ss_family, sizeof storage_.ss_family);
  if (is_ipv4()) {
    const auto& x = *reinterpret_cast<const sockaddr_in*>(&storage_);
    mix(&x.sin_port, sizeof x.sin_port);
    mix(&x.sin_addr, sizeof x.sin_addr);
  } else if (is_ipv6()) {
    const auto& x = *reinterpret_cast<const sockaddr_in6*>(&storage_);
    mix(&x.sin6_port, sizeof x.sin6_port);
    mix(&x.sin6_addr, sizeof x.sin6_addr);
  }
  return h;
}

}  // namespace varlen::game::protocol
