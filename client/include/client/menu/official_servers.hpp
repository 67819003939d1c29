#pragma once

// The official server list, fetched in the background. Copies share the receiving end of the
// fetch, so each answer reaches whichever holder receives first.
#include <memory>
#include <string>
#include <vector>

namespace varlen::client {

// The receiving end of the fetch thread's channel.
struct OfficialServersFetch;

struct OfficialServers {
  std::vector<std::string> addresses;
  std::shared_ptr<OfficialServersFetch> rx;  // none: no fetch running
  bool requested = false;
};

}  // namespace varlen::client
