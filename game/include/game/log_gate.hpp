#pragma once

// Lines that something could repeat without end (a flood of bad datagrams, a check failing on
// every frame or tick) pass at most once a second per key; the next line of the key that passes
// says how many were held back meanwhile, as " (N more held back)". The server, the connection
// and the client's diagnostics all gate through this.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/log.hpp"
#include "game/scalars.hpp"

namespace varlen::game::log {

using GateClock = std::chrono::steady_clock;

// One key's state.
class GateEntry {
 public:
  // The number of lines held back since the last one written, when a line may be written at
  // `now`; nothing when this one is held back.
  std::optional<u32> pass(GateClock::time_point now);
  std::optional<GateClock::time_point> last() const { return last_; }

 private:
  std::optional<GateClock::time_point> last_;
  u32 held_back_ = 0;
};

// Gates keyed by text: a kind and whom it is about ("bad datagram 10.0.0.1:5000", "RDRSPIKE #4").
// Keys come and go with their players, so a key silent for 30 s is forgotten by `age_out`.
class LogGate {
 public:
  // Whether a line for `key` may be written now; `held_back` gets the lines held back since the
  // last one that passed.
  bool pass(std::string_view key, GateClock::time_point now, u32& held_back);
  void age_out(GateClock::time_point now);
  usize size() const { return entries_.size(); }

 private:
  struct KeyHash {
    using is_transparent = void;
    usize operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, GateEntry, KeyHash, std::equal_to<>> entries_;
};

// " (N more held back)" when N is not 0.
std::string held_back_note(u32 held_back);

}  // namespace varlen::game::log

// A game-log line gated by `gate` under `key`, with the held-back note after it. The key is
// built and the gate asked only when the level and target pass the filter.
#define VARLEN_LOG_GATED(gate, key, now, level, target, ...)                                     \
  do {                                                                                           \
    if (::varlen::game::log::enabled(level, target)) {                                           \
      ::varlen::game::u32 varlen_log_held_ = 0;                                                  \
      if ((gate).pass(key, now, varlen_log_held_))                                               \
        ::varlen::game::log::write(                                                              \
            level, target,                                                                       \
            ::fmt::format(__VA_ARGS__) + ::varlen::game::log::held_back_note(varlen_log_held_)); \
    }                                                                                            \
  } while (false)
#define VLOG_INFO_GATED(gate, key, now, target, ...) \
  VARLEN_LOG_GATED(gate, key, now, ::varlen::game::log::Level::Info, target, __VA_ARGS__)
