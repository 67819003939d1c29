/*
 * Routes each key to its own gate entry, with out-of-range keys sharing the last.
 */
#include "client/net/warning_gate.hpp"

namespace varlen::client {

std::optional<u32> WarningGate::pass(usize key, NetClock::time_point now) {
  if (entries_.empty()) return 0u;
  return entries_[key < entries_.size() ? key : entries_.size() - 1].pass(now);
}

}  // namespace varlen::client
