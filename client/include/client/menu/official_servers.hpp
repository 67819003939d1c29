#pragma once

// The official server list, fetched in the background. Copies share the receiving end of the
// fetch, so each answer reaches whichever holder receives first.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varlen::client {

// The receiving end of the fetch thread's channel.
struct OfficialServersFetch;

struct OfficialServers {
  std::vector<std::string> addresses;
  std::shared_ptr<OfficialServersFetch> rx;  // none: no fetch running
  bool requested = false;

  // Loopback addresses ("127.0.0.1:27015", "[::1]:27015", "localhost:27015") and the addresses of
  // the fetched list.
  bool is_official(std::string_view address) const;
  // Asks for "{base}/servers.txt" once. No fetch is made yet: the list stays empty.
  void start_fetch(std::string_view base);
  // Takes a list that has arrived, without blocking.
  void pump();
};

}  // namespace varlen::client
