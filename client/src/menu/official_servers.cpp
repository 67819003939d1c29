#include "client/menu/official_servers.hpp"

#include <algorithm>

namespace varlen::client {

bool OfficialServers::is_official(std::string_view address) const {
  std::string_view host = address;
  if (host.starts_with('[')) {
    host = host.substr(1, host.find(']') == std::string_view::npos ? host.size() : host.find(']') - 1);
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (host == "localhost" || host == "::1" || host.starts_with("127.")) return true;
  return std::ranges::find(addresses, address) != addresses.end();
}

// The list's fetch thread is the server browser's to build; until then a request is noted only.
void OfficialServers::start_fetch(std::string_view) { requested = true; }

void OfficialServers::pump() {}

}  // namespace varlen::client
