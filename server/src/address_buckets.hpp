#pragma once

// Token buckets keyed by sender address, for what the server answers before it knows the sender
// (Connect, a ping from no client). Entries idle for 30 s are aged out and at most 4096 are
// held, so spoofed sources cannot grow the map without bound.
#include <optional>
#include <unordered_map>

#include "game/protocol/socket_address.hpp"
#include "server/clock.hpp"
#include "server/server_config.hpp"

namespace varlen::server {

class AddressBuckets {
 public:
  static constexpr usize kMaxEntries = 4096;
  static constexpr std::chrono::seconds kIdleAge{30};

  AddressBuckets(f32 burst, f32 per_second) : burst_(burst), per_second_(per_second) {}

  // Whether the address may be answered now (one token taken).
  bool take(const game::protocol::SocketAddress& from, MonoClock::time_point now);
  void age_out(MonoClock::time_point now);
  usize size() const { return buckets_.size(); }

 private:
  struct Bucket {
    f32 tokens = 0.0f;
    MonoClock::time_point last;
  };
  f32 burst_;
  f32 per_second_;
  std::unordered_map<game::protocol::SocketAddress, Bucket> buckets_;
  std::optional<MonoClock::time_point> last_sweep_;
};

}  // namespace varlen::server
