/*
 * Provides the real-time clock: a callable that reads MonoClock when invoked.
 */
#include "server/clock.hpp"

namespace varlen::server {

ClockFn system_clock() {
  return [] { return MonoClock::now(); };
}

}  // namespace varlen::server
