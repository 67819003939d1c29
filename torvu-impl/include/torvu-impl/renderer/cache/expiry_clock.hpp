#pragma once

// The update time of a cache whose entries go a time to live after their last use. A sweep looks
// at the entries only once the clock reaches a lower bound on the earliest expiry: a walk over
// every entry in every step cost more than the rest of a cache's upkeep.
#include <algorithm>
#include <limits>

#include "torvu-core/types.hpp"

namespace torvu {

class ExpiryClock {
 public:
  // The time at which an entry used now goes.
  f64 expiry_after(f64 time_to_live) {
    const f64 at = now_ + time_to_live;
    next_expiry_ = std::min(next_expiry_, at);
    return at;
  }

  // Advances the clock by `dt` and erases the entries of `entries` (a map whose values hold an
  // `expires_at`) that have run out.
  template <class Map>
  void sweep(Map& entries, f32 dt) {
    now_ += dt;
    if (now_ < next_expiry_) return;
    next_expiry_ = std::numeric_limits<f64>::infinity();
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->second.expires_at <= now_) {
        it = entries.erase(it);
        continue;
      }
      next_expiry_ = std::min(next_expiry_, it->second.expires_at);
      ++it;
    }
  }

 private:
  f64 now_ = 0.0;
  f64 next_expiry_ = std::numeric_limits<f64>::infinity();
};

}  // namespace torvu
