#pragma once

// The monotonic clock the server reads for time-outs, the rate limit, the handshake cadence and
// the tick clock. Tests replace it so that time passes only when they say.
#include <chrono>
#include <functional>
#include <memory>

namespace varlen::server {

using MonoClock = std::chrono::steady_clock;
using ClockFn = std::function<MonoClock::time_point()>;

ClockFn system_clock();

// A clock that moves only when advanced. Copies share one time.
class ManualClock {
 public:
  ManualClock() : now_(std::make_shared<MonoClock::time_point>(MonoClock::time_point{} + std::chrono::hours(1))) {}
  MonoClock::time_point now() const { return *now_; }
  void advance(MonoClock::duration by) { *now_ += by; }
  void set(MonoClock::time_point at) { *now_ = at; }
  ClockFn fn() const {
    return [now = now_] { return *now; };
  }

 private:
  std::shared_ptr<MonoClock::time_point> now_;
};

}  // namespace varlen::server
