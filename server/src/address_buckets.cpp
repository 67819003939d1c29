#include "address_buckets.hpp"

#include <algorithm>

namespace varlen::server {

bool AddressBuckets::take(const game::protocol::SocketAddress& from, MonoClock::time_point now) {
  auto it = buckets_.find(from);
  if (it == buckets_.end()) {
    // A full table is swept at most once a second: a crowd of new addresses would otherwise
    // make every datagram walk all of it.
    if (buckets_.size() >= kMaxEntries && (!last_sweep_ || now - *last_sweep_ >= std::chrono::seconds(1)))
      age_out(now);
    if (buckets_.size() >= kMaxEntries) return false;
    it = buckets_.emplace(from, Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  if (now > b.last) {
    const f32 elapsed = std::chrono::duration<f32>(now - b.last).count();
    b.tokens = std::min(burst_, b.tokens + elapsed * per_second_);
    b.last = now;
  }
  if (b.tokens < 1.0f) return false;
  b.tokens -= 1.0f;
  return true;
}

void AddressBuckets::age_out(MonoClock::time_point now) {
  last_sweep_ = now;
  std::erase_if(buckets_, [&](const auto& entry) { return now - entry.second.last > kIdleAge; });
}

}  // namespace varlen::server
