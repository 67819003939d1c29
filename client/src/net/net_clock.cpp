/*
 * Supplies the clock that NetworkClient::connect falls back on when given none.
 */
#include "client/net/net_clock.hpp"

namespace varlen::client {

NetClockFn steady_net_clock() {
  return [] { return NetClock::now(); };
}

}  // namespace varlen::client
