#pragma once

// The official server list `{base}/servers.txt`, fetched once per run on a background thread over
// verified HTTPS; its entries are resolved there, so that the main thread only compares numeric
// addresses and never waits on a name lookup.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/protocol/socket_address.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

// Host-and-port texts to socket addresses; the system's one asks `getaddrinfo`.
class NameResolver {
 public:
  virtual ~NameResolver() = default;
  // The first address of "host:port", none when the lookup fails or finds nothing.
  virtual std::optional<game::protocol::SocketAddress> lookup(std::string_view host_port) const = 0;
};
std::shared_ptr<const NameResolver> system_name_resolver();

namespace official_servers {

inline constexpr game::usize kMaxListBytes = 64 * 1024;
inline constexpr game::usize kMaxEntries = 256;

// A numeric address as is, else the resolver's first answer.
std::optional<game::protocol::SocketAddress> resolve(std::string_view text, const NameResolver& resolver);
// "{base}/servers.txt" with the base's trailing slashes dropped.
std::string list_url(std::string_view base);
// The entries of the file (comments cut, trimmed, blanks skipped, at most 256 looked at) as
// numeric address texts in file order, each once; one warning per entry that does not resolve.
std::vector<std::string> parse_list(std::string_view body, const NameResolver& resolver);

}  // namespace official_servers

// The receiving end of the fetch thread's channel.
struct OfficialServersFetch;

struct OfficialServers {
  std::vector<std::string> addresses;  // numeric, as the fetch delivered them
  std::shared_ptr<OfficialServersFetch> rx;  // none: no fetch started
  bool requested = false;
  // A PEM file trusted besides the system's authorities (the updater's CA option); empty: none.
  std::string ca_file;
  // For the fetch thread's lookups; none: the system's.
  std::shared_ptr<const NameResolver> resolver;

  // Loopback, or an address of the list (same family, address and port). No name lookups.
  bool is_official(const game::protocol::SocketAddress& address) const;
  // The same for a numeric address text; "localhost:port" is loopback; other names are not official.
  bool is_official(std::string_view address) const;
  // Asks for the list once per run; later calls do nothing.
  void start_fetch(std::string_view base);
  // Takes the lists that have arrived, without blocking; the last becomes `addresses`.
  void pump();

 private:
  std::vector<game::protocol::SocketAddress> parsed_;
  // The last verdict, kept until the list or the address changes.
  mutable std::optional<std::pair<game::protocol::SocketAddress, bool>> verdict_;
};

}  // namespace varlen::client
