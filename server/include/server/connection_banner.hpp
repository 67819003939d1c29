#pragma once

// How people can connect: the LAN address (from the route a connected UDP socket picks; nothing
// is sent), and the public-address verdict lines of the banner.
#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::server {

struct IpAddress {
  bool v6 = false;
  in_addr v4{};
  in6_addr v6_addr{};

  static std::optional<IpAddress> parse(std::string_view text);
  std::string to_string() const;
  friend bool operator==(const IpAddress& a, const IpAddress& b);
};

// The local address of a UDP socket connected to each target in turn ("ip:port" or
// "[ip]:port"); loopback and unspecified addresses are passed over.
std::optional<IpAddress> primary_lan_ip(const std::vector<std::string>& targets);

// The banner lines, rules included.
std::vector<std::string> connection_banner(const std::optional<IpAddress>& lan,
                                           const std::optional<IpAddress>& public_ip,
                                           std::optional<game::u16> external_port, game::u16 game_port);

}  // namespace varlen::server
