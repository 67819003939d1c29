#include "game/log_gate.hpp"

#include <limits>

namespace varlen::game::log {

std::optional<u32> GateEntry::pass(GateClock::time_point now) {
  if (last_ && now - *last_ < std::chrono::seconds(1)) {
    if (held_back_ != std::numeric_limits<u32>::max()) ++held_back_;
    return std::nullopt;
  }
  const u32 held = held_back_;
  last_ = now;
  held_back_ = 0;
  return held;
}

bool LogGate::pass(std::string_view key, GateClock::time_point now, u32& held_back) {
  auto it = entries_.find(key);
  if (it == entries_.end()) it = entries_.emplace(std::string(key), GateEntry{}).first;
  const std::optional<u32> held = it->second.pass(now);
  if (!held) return false;
  held_back = *held;
  return true;
}

void LogGate::age_out(GateClock::time_point now) {
  std::erase_if(entries_, [&](const auto& e) {
    return !e.second.last() || now - *e.second.last() > std::chrono::seconds(30);
  });
}

std::string held_back_note(u32 held_back) {
  return held_back == 0 ? std::string() : " (" + std::to_string(held_back) + " more held back)";
}

}  // namespace varlen::game::log
