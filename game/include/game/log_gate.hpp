#pragma once

// Lines that something could repeat without end (a flood of bad datagrams, a check failing on
// every frame or tick) pass at most once a second per key (or once per the process's window); the next line of the key that passes
// says how many were held back meanwhile, as " (N more held back)". The server, the connection
// and the client's diagnostics all gate through this.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/log.hpp"
#include "game/scalars.hpp"

namespace varlen::game::log {

using GateClock = std::chrono::steady_clock;

// A gate's key passes once per window: a second, unless the process set another before making
// its gates (a host's bot process, whose lines all join the host's log, takes a longer one).
inline constexpr GateClock::duration kDefaultGateWindow = std::chrono::seconds(1);
void set_process_gate_window(GateClock::duration window);
GateClock::duration process_gate_window();

// One key's state.
class GateEntry {
 public:
  // The number of lines held back since the last one written, when a line may be written at
  // `now`; nothing when this one is held back.
  std::optional<u32> pass(GateClock::time_point now, GateClock::duration window = kDefaultGateWindow);
  std::optional<GateClock::time_point> last() const { return last_; }
  u32 held_back() const { return held_back_; }

 private:
  std::optional<GateClock::time_point> last_;
  u32 held_back_ = 0;
};

// What a gated line is about: a kind ("bad datagram", a line's format text) and whom (a
// player's number, an address's hash). A text alone is a kind about no one in particular.
struct GateKey {
  GateKey(std::string_view kind_text, u64 about = 0) : kind(kind_text), subject(about) {}
  std::string_view kind;
  u64 subject;
};

// Gates by key in a table of fixed size, made up front, so that keys a peer picks (one per
// source address) cannot grow memory; only a key's hash is kept. A new key takes the place of
// the key whose last line is oldest, once that line is a second old (it would pass again by
// then anyway); while every key has written within the last second, a new key's line is held
// back, and a summary line a second after the first such line counts them. So the gate writes
// at most its size plus one lines a second, whatever the number of keys.
class LogGate {
 public:
  static constexpr usize kDefaultKeys = 1024;

  // The summary line goes to `summary_target` as a warning. The window is the process's
  // (`process_gate_window`) as the gate is made.
  explicit LogGate(usize max_keys = kDefaultKeys, std::string summary_target = "game::log_gate");

  // Whether a line for `key` may be written now; `held_back` gets the lines held back since the
  // last one that passed.
  bool pass(GateKey key, GateClock::time_point now, u32& held_back);
  bool pass(std::string_view key, GateClock::time_point now, u32& held_back) {
    return pass(GateKey(key), now, held_back);
  }
  // Forgets the keys silent for 30 s, and writes the summary line when one is due: callers with
  // a step once a second call it there, so that the last lines held back are counted too.
  void age_out(GateClock::time_point now);

  usize size() const { return used_; }
  GateClock::duration window() const { return window_; }
  usize max_keys() const { return entries_.size(); }
  // Lines held back for keys that found no place or gave theirs up, not yet counted by a
  // summary.
  u64 unsummarised() const { return unplaced_; }

 private:
  static constexpr u32 kNone = ~u32(0);
  struct Entry {
    u64 hash = 0;
    GateEntry gate;
    u32 older = kNone;  // in the order of their last lines written, oldest first
    u32 newer = kNone;
  };

  u32 find(u64 hash) const;
  void insert_slot(u64 hash, u32 entry);
  void erase_slot(u64 hash);
  void unlink(u32 entry);
  void link_newest(u32 entry);
  void forget(u32 entry);
  void count_unplaced(u64 lines, GateClock::time_point now);
  void write_summary_if_due(GateClock::time_point now);

  std::vector<Entry> entries_;
  std::vector<u32> slots_;  // open addressing: an entry's index by its hash, kNone when free
  u32 free_ = kNone;        // unused entries, chained through `newer`
  u32 oldest_ = kNone;
  u32 newest_ = kNone;
  usize used_ = 0;
  std::string summary_target_;
  GateClock::duration window_;
  u64 unplaced_ = 0;
  GateClock::time_point first_unplaced_{};  // of those not yet summarised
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
#define VLOG_WARN_GATED(gate, key, now, target, ...) \
  VARLEN_LOG_GATED(gate, key, now, ::varlen::game::log::Level::Warn, target, __VA_ARGS__)
#define VLOG_INFO_GATED(gate, key, now, target, ...) \
  VARLEN_LOG_GATED(gate, key, now, ::varlen::game::log::Level::Info, target, __VA_ARGS__)

// A line about `subject` (a number: a player's, an address's hash) keyed by its own format text,
// so that each line of a site passes once a second per subject.
#define VARLEN_LOG_ABOUT(gate, subject, now, level, target, format, ...)                    \
  VARLEN_LOG_GATED(gate, ::varlen::game::log::GateKey(format, subject), now, level, target, \
                   format __VA_OPT__(, ) __VA_ARGS__)
#define VLOG_WARN_ABOUT(gate, subject, now, target, format, ...)                 \
  VARLEN_LOG_ABOUT(gate, subject, now, ::varlen::game::log::Level::Warn, target, \
                   format __VA_OPT__(, ) __VA_ARGS__)
#define VLOG_INFO_ABOUT(gate, subject, now, target, format, ...)                 \
  VARLEN_LOG_ABOUT(gate, subject, now, ::varlen::game::log::Level::Info, target, \
                   format __VA_OPT__(, ) __VA_ARGS__)
