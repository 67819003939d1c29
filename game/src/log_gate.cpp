/*
 * Limits repeated log lines to one per key and time window and counts those held back in between.
 * A LogGate has a fixed number of entries, found through an open-addressing table of hashes and
 * linked from oldest to newest pass. When no entry can be freed for a new key, its line is counted
 * as unplaced and reported later in a summary warning. The gate's methods take no lock, so calls
 * on one gate must not overlap.
 */
#include "game/log_gate.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>

#include <fmt/format.h>

namespace varlen::game::log {

namespace {

constexpr std::chrono::seconds kSilenceForgotten{30};

// Stored as a raw tick count. A gate reads it once, in its constructor, so a change affects only
// gates built afterwards.
std::atomic<GateClock::rep> g_window{kDefaultGateWindow.count()};

u64 mix(u64 x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// 0 marks nothing: a key that hashes to it is moved aside.
u64 key_hash(const GateKey& key) {
  // mix(0) is 0, so the added constant keeps subject 0 from contributing nothing. The table knows
  // a key by this hash alone.
  const u64 h = std::hash<std::string_view>{}(key.kind) ^ mix(key.subject + 0x9e3779b97f4a7c15ull);
  return h == 0 ? 1 : h;
}

}  // namespace

void set_process_gate_window(GateClock::duration window) {
  // A negative window becomes 0, which holds nothing back as long as time does not run backwards.
  g_window.store(std::max(window, GateClock::duration(0)).count(), std::memory_order_relaxed);
}

GateClock::duration process_gate_window() { return GateClock::duration(g_window.load(std::memory_order_relaxed)); }

// The window runs from the last line that passed; held-back lines do not extend it. With a window
// of 1 s, calls at 0, 0.3, 0.6 and 1.0 s return 0, nothing, nothing and 2.
std::optional<u32> GateEntry::pass(GateClock::time_point now, GateClock::duration window) {
  if (last_ && now - *last_ < window) {
    // Stays at the maximum instead of wrapping to 0, which would read as nothing held back.
    if (held_back_ != std::numeric_limits<u32>::max()) ++held_back_;
    return std::nullopt;
  }
  const u32 held = held_back_;
  last_ = now;
  held_back_ = 0;
  return held;
}

// Keeps at least one entry, so oldest_ is valid whenever the gate is full. For 100 keys there are
// 256 slots: the power of two lets `& mask` replace a modulo, and the spare slots guarantee that
// every probe ends. entries_ must be declared before slots_, whose size depends on it.
LogGate::LogGate(usize max_keys, std::string summary_target)
    : entries_(std::max<usize>(max_keys, 1)),
      // At most half full: the probes stay short.
      slots_(std::bit_ceil(2 * entries_.size()), kNone),
      summary_target_(std::move(summary_target)),
      window_(process_gate_window()) {
  // Free entries are chained through `newer`. Counting down puts entry 0 at the head.
  for (usize i = entries_.size(); i-- > 0;) {
    entries_[i].newer = free_;
    free_ = static_cast<u32>(i);
  }
}

// Probes linearly from the hash's home slot. An empty slot proves absence, which holds only
// because erase_slot leaves no gap inside a run.
u32 LogGate::find(u64 hash) const {
  const usize mask = slots_.size() - 1;
  for (usize i = hash & mask;; i = (i + 1) & mask) {
    const u32 e = slots_[i];
    if (e == kNone) return kNone;
    if (entries_[e].hash == hash) return e;
  }
}

void LogGate::insert_slot(u64 hash, u32 entry) {
  const usize mask = slots_.size() - 1;
  usize i = hash & mask;
  while (slots_[i] != kNone) i = (i + 1) & mask;
  slots_[i] = entry;
}

// The hash must be in the table, since the search does not stop at an empty slot.
void LogGate::erase_slot(u64 hash) {
  const usize mask = slots_.size() - 1;
  usize i = hash & mask;
  while (entries_[slots_[i]].hash != hash) i = (i + 1) & mask;
  // Moves back the entries of the run after the hole that would no longer be found past it.
  for (usize j = (i + 1) & mask; slots_[j] != kNone; j = (j + 1) & mask) {
    const usize home = entries_[slots_[j]].hash & mask;
    // True if the entry's home lies after the hole i and no later than j, going round the end.
    // With 8 slots, hole 6 and j = 1, home 7 stays, while home 6 moves into the hole.
    const bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (reachable) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = kNone;
}

void LogGate::unlink(u32 e) {
  Entry& entry = entries_[e];
  (entry.older == kNone ? oldest_ : entries_[entry.older].newer) = entry.newer;
  (entry.newer == kNone ? newest_ : entries_[entry.newer].older) = entry.older;
  entry.older = entry.newer = kNone;
}

void LogGate::link_newest(u32 e) {
  Entry& entry = entries_[e];
  entry.older = newest_;
  entry.newer = kNone;
  (newest_ == kNone ? oldest_ : entries_[newest_].newer) = e;
  newest_ = e;
}

void LogGate::forget(u32 e) {
  // The slot and the links are removed first because both steps need the hash and neighbours that
  // the reset below wipes.
  erase_slot(entries_[e].hash);
  unlink(e);
  entries_[e] = Entry{};
  entries_[e].newer = free_;
  free_ = e;
  --used_;
}

// Returns whether the line may be written. held_back is set only when it may, to the number of
// lines suppressed since the key last passed.
bool LogGate::pass(GateKey key, GateClock::time_point now, u32& held_back) {
  const u64 hash = key_hash(key);
  u32 e = find(hash);
  if (e == kNone) {
    if (free_ == kNone) {
      // Full: the key that wrote longest ago gives its place up once its second is over.
      const std::optional<GateClock::time_point> oldest = entries_[oldest_].gate.last();
      // The list is ordered by last pass, so if the oldest entry is still within its window, no
      // other can be given up either.
      if (oldest && now - *oldest < window_) {
        count_unplaced(1, now);
        write_summary_if_due(now);
        return false;
      }
      // What it held back since would go unreported: the summary counts it.
      count_unplaced(entries_[oldest_].gate.held_back(), now);
      forget(oldest_);
    }
    e = free_;
    free_ = entries_[e].newer;
    entries_[e].hash = hash;
    insert_slot(hash, e);
    link_newest(e);
    ++used_;
  }
  const std::optional<u32> held = entries_[e].gate.pass(now, window_);
  if (!held) return false;
  // Moved only on a pass, which keeps the list in the order of last passes that eviction and
  // age_out depend on.
  unlink(e);
  link_newest(e);
  held_back = *held;
  return true;
}

void LogGate::age_out(GateClock::time_point now) {
  while (oldest_ != kNone) {
    const std::optional<GateClock::time_point> last = entries_[oldest_].gate.last();
    // The larger of the two limits applies, so a window longer than 30 s is never cut short by
    // forgetting its key. The first entry recent enough ends the loop, as the rest are newer.
    if (last && now - *last <= std::max<GateClock::duration>(kSilenceForgotten, window_)) break;
    forget(oldest_);
  }
  write_summary_if_due(now);
}

void LogGate::write_summary_if_due(GateClock::time_point now) {
  if (unplaced_ == 0 || now - first_unplaced_ < window_) return;
  if (enabled(Level::Warn, summary_target_))
    write(Level::Warn, summary_target_,
          fmt::format("{} more {} held back for keys the log gate's {} places could not keep", unplaced_,
                      unplaced_ == 1 ? "line" : "lines", entries_.size()));
  // Reset even when the warning is disabled, so the next count starts afresh.
  unplaced_ = 0;
}

void LogGate::count_unplaced(u64 lines, GateClock::time_point now) {
  if (lines == 0) return;
  if (unplaced_ == 0) first_unplaced_ = now;
  // Compared by subtraction, because adding first could overflow. The count stops at the maximum.
  unplaced_ = lines > std::numeric_limits<u64>::max() - unplaced_ ? std::numeric_limits<u64>::max()
                                                                  : unplaced_ + lines;
}

std::string held_back_note(u32 held_back) {
  return held_back == 0 ? std::string() : " (" + std::to_string(held_back) + " more held back)";
}

}  // namespace varlen::game::log
