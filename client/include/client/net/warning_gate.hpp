#pragma once

// Warnings that arriving datagrams could repeat without end (junk from the server's address, a
// hostile server's bad values) pass at most once a second per key; the next one that passes
// says how many were held back meanwhile. Keys are small numbers (a warning kind, a message
// kind), so the gate is a fixed table of the game log's gate entries and never grows with what
// a peer sends.
#include <optional>
#include <string>
#include <vector>

#include "client/net/net_clock.hpp"
#include "game/log_gate.hpp"

namespace varlen::client {

class WarningGate {
 public:
  explicit WarningGate(usize keys) : entries_(keys) {}

  // The number of warnings of `key` held back since the last one written, when this one may be
  // written at `now`; nothing when it is held back. A key past the table shares the last entry.
  std::optional<u32> pass(usize key, NetClock::time_point now);

 private:
  std::vector<game::log::GateEntry> entries_;
};

using game::log::held_back_note;

}  // namespace varlen::client
