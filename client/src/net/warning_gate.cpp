#include "client/net/warning_gate.hpp"

#include <chrono>

namespace varlen::client {

std::optional<u32> WarningGate::pass(usize key, NetClock::time_point now) {
  if (entries_.empty()) return 0u;
  Entry& entry = entries_[key < entries_.size() ? key : entries_.size() - 1];
  if (entry.last && now - *entry.last < std::chrono::seconds(1)) {
    ++entry.held_back;
    return std::nullopt;
  }
  const u32 held_back = entry.held_back;
  entry = Entry{now, 0};
  return held_back;
}

std::string held_back_note(u32 held_back) {
  return held_back == 0 ? std::string() : " (" + std::to_string(held_back) + " more held back)";
}

}  // namespace varlen::client
