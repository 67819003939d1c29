/*
 * Finds the address this machine uses on its local network and writes the banner that tells
 * players how to connect. Addresses of both families are held in one value type, which converts
 * from and to text and can be compared. The local address comes from asking the system which
 * source address it would use towards a list of targets. The banner then weighs that address, the
 * public one and the externally seen port, and picks one message for the local network and one for
 * the internet.
 */
#include "server/connection_banner.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "game/protocol/socket_address.hpp"

namespace varlen::server {

// Tries IPv4 first, then IPv6; anything else, host names included, gives nothing. The copy is
// needed because inet_pton wants a terminated string, which a view does not promise.
std::optional<IpAddress> IpAddress::parse(std::string_view text) {
  const std::string s(text);
  IpAddress a;
  if (::inet_pton(AF_INET, s.c_str(), &a.v4) == 1) return a;
  a.v6 = true;
  if (::inet_pton(AF_INET6, s.c_str(), &a.v6_addr) == 1) return a;
  return std::nullopt;
}

std::string IpAddress::to_string() const {
  // Large enough for either family, and zeroed so that a failed conversion yields an empty string.
  char buf[INET6_ADDRSTRLEN] = {};
  if (v6)
    ::inet_ntop(AF_INET6, &v6_addr, buf, sizeof buf);
  else
    ::inet_ntop(AF_INET, &v4, buf, sizeof buf);
  return buf;
}

bool operator==(const IpAddress& a, const IpAddress& b) {
  // The family is compared first, so an IPv4 address never equals its IPv6-mapped form.
  if (a.v6 != b.v6) return false;
  return a.v6 ? std::memcmp(&a.v6_addr, &b.v6_addr, sizeof a.v6_addr) == 0 : a.v4.s_addr == b.v4.s_addr;
}

namespace connection_banner_detail {

std::optional<IpAddress> banner_lan_probe(const std::string& target) {
  auto addr = game::protocol::SocketAddress::parse(target);
  if (!addr) return std::nullopt;
  const int family = addr->is_ipv6() ? AF_INET6 : AF_INET;
  const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<IpAddress> result;
  int rc;
  do {
    // Connecting a UDP socket sends nothing; it only makes the system choose a route and with it
    // the local address, which getsockname then reads.
    rc = ::connect(fd, addr->raw(), addr->raw_length());
  } while (rc != 0 && errno == EINTR);
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  if (rc == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
    IpAddress ip;
    if (local.ss_family == AF_INET) {
      ip.v4 = reinterpret_cast<const sockaddr_in*>(&local)->sin_addr;
      // In host order the top byte is the first number of the address, so the shift finds the
      // whole 127 loopback block. Unset and loopback addresses are of no use to other machines.
      const game::u32 host = ntohl(ip.v4.s_addr);
      if (host != 0 && (host >> 24) != 127) result = ip;
    } else if (local.ss_family == AF_INET6) {
      ip.v6 = true;
      ip.v6_addr = reinterpret_cast<const sockaddr_in6*>(&local)->sin6_addr;
      if (!IN6_IS_ADDR_UNSPECIFIED(&ip.v6_addr) && !IN6_IS_ADDR_LOOPBACK(&ip.v6_addr)) result = ip;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace connection_banner_detail

using namespace connection_banner_detail;

// The targets are tried in order and the first usable answer wins, so a later one matters only
// when those before it fail.
std::optional<IpAddress> primary_lan_ip(const std::vector<std::string>& targets) {
  for (const std::string& t : targets)
    if (auto ip = banner_lan_probe(t)) return ip;
  return std::nullopt;
}

std::vector<std::string> connection_banner(const std::optional<IpAddress>& lan,
                                           const std::optional<IpAddress>& public_ip,
                                           std::optional<game::u16> external_port, game::u16 game_port) {
  const std::string rule(53, '=');
  std::vector<std::string> lines{rule, " HOW PEOPLE CAN CONNECT:"};
  lines.push_back(lan ? fmt::format(" Same WiFi: {}:{}", lan->to_string(), game_port)
                      : std::string(" Same WiFi: not available — no network connection"));
  if (!public_ip) {
    lines.emplace_back(" Internet: not available — this PC seems offline");
  } else {
    // IPv6 has no such number, so it is set to 0 and the range tests below apply to IPv4 alone.
    const game::u32 host = public_ip->v6 ? 0 : ntohl(public_ip->v4.s_addr);
    const game::u32 a = host >> 24, b = (host >> 16) & 0xFF;
    const std::string ip = public_ip->to_string();
    // The block set aside for carrier-grade NAT: first number 100, second from 64 to 127. It is
    // tested before the ports, because forwarding on the home router cannot help there.
    if (!public_ip->v6 && a == 100 && b >= 64 && b <= 127) {
      lines.emplace_back(" Internet: not available — your ISP uses shared IPs, use Tailscale instead");
    } else if (!public_ip->v6 && (a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168))) {
      lines.emplace_back(" Internet: not available — you're on a VPN, turn it off or use Tailscale");
    } else if (lan && *lan == *public_ip) {
      // The public address is the machine's own, so no translation lies between and the external
      // port is not looked at.
      lines.push_back(fmt::format(" Internet: {}:{}", ip, game_port));
    } else if (!external_port) {
      lines.push_back(fmt::format(
          " Internet: {}:{} (couldn't auto-verify — forward port {} on your router if connections fail)", ip,
          game_port, game_port));
    } else if (*external_port == game_port) {
      lines.push_back(fmt::format(" Internet: {}:{} (port {} confirmed forwarded)", ip, game_port, game_port));
    } else {
      lines.push_back(fmt::format(" Internet: NOT reachable — port {} is not forwarded on your router", game_port));
      lines.push_back(fmt::format(" (NAT mapped outbound to external port {} instead of {})", *external_port, game_port));
      lines.push_back(fmt::format(" fix: forward UDP {} → this PC in your router's port-forwarding settings", game_port));
    }
  }
  lines.push_back(rule);
  return lines;
}

}  // namespace varlen::server
