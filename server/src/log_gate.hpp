#pragma once

// Warnings that a flood would repeat for every datagram (undecodable input, a player over the
// rate limit) pass at most once a second per source; the next line that passes says how many
// were held back.
#include <string>
#include <unordered_map>

#include "server/clock.hpp"
#include "server/server_config.hpp"

namespace varlen::server {

class LogGate {
 public:
  // Whether a line for `key` may be written now; `held_back` gets the lines suppressed since the
  // last one that passed.
  bool pass(const std::string& key, MonoClock::time_point now, u32& held_back) {
    auto [it, fresh] = entries_.try_emplace(key, Entry{now, 0});
    if (!fresh && now - it->second.last < std::chrono::seconds(1)) {
      ++it->second.held_back;
      return false;
    }
    held_back = fresh ? 0 : it->second.held_back;
    it->second = Entry{now, 0};
    return true;
  }
  void age_out(MonoClock::time_point now) {
    std::erase_if(entries_, [&](const auto& e) { return now - e.second.last > std::chrono::seconds(30); });
  }
  usize size() const { return entries_.size(); }

 private:
  struct Entry {
    MonoClock::time_point last;
    u32 held_back = 0;
  };
  std::unordered_map<std::string, Entry> entries_;
};

// " (N more held back)" when N is not 0.
inline std::string held_back_note(u32 n) {
  return n == 0 ? std::string() : " (" + std::to_string(n) + " more held back)";
}

}  // namespace varlen::server
