/*
 * Tests the gate that lets one log line per key through in each window and counts the rest. A call
 * passes a key and a time and learns whether to write the line and how many were held back since
 * the last one. The table of keys is bounded: lines whose key finds no place go into a shared
 * count, which the gate itself logs as a summary. Aging the gate forgets quiet keys and writes a
 * summary that is due. Times are arguments, so the tests move the clock without sleeping.
 */
#include "game/log_gate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace varlen::game::log {
namespace {

using namespace std::chrono_literals;

const GateClock::time_point kStart = GateClock::time_point{} + 1h;

TEST(LogGate, OneLineASecondPerKeyAndTheNextCountsWhatWasHeldBack) {
  LogGate gate;
  struct Step {
    std::string_view key;
    GateClock::duration at;
    std::optional<u32> passes;  // with this many held back
  };
  // For #4, the lines at 0 and 999 ms are held back, so the one at 1000 ms passes and reports 2.
  // The line at 1500 ms is then the 1 reported at 5000 ms. #5 is counted on its own.
  const Step steps[] = {
      {"spike #4", 0ms, 0},    {"spike #4", 0ms, std::nullopt}, {"spike #4", 999ms, std::nullopt},
      {"spike #5", 10ms, 0},   {"spike #4", 1000ms, 2},         {"spike #4", 1500ms, std::nullopt},
      {"spike #5", 1500ms, 0}, {"spike #4", 5000ms, 1},         {"spike #4", 5000ms, std::nullopt},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message()
                 << s.key << " at " << std::chrono::duration_cast<std::chrono::milliseconds>(s.at).count());
    // 99 is a value no step expects, so a count the gate failed to write would show.
    u32 held = 99;
    const bool passed = gate.pass(s.key, kStart + s.at, held);
    EXPECT_EQ(passed, s.passes.has_value());
    if (s.passes) {
      EXPECT_EQ(held, *s.passes);
    }
  }
  // A key silent for 30 s is forgotten: what it held back is not reported any more.
  EXPECT_EQ(gate.size(), 2u);
  // #5 last passed at 1500 ms and is 33.5 s old. #4 passed at 5000 ms and is exactly 30 s old,
  // which is not yet more than 30 s, so it stays for one more millisecond.
  gate.age_out(kStart + 5000ms + 30s);
  EXPECT_EQ(gate.size(), 1u) << "#5 went quiet first";
  gate.age_out(kStart + 5001ms + 30s);
  EXPECT_EQ(gate.size(), 0u);
  u32 held = 99;
  EXPECT_TRUE(gate.pass("spike #4", kStart + 40s, held));
  EXPECT_EQ(held, 0u);
  EXPECT_EQ(held_back_note(0), "");
  EXPECT_EQ(held_back_note(17), " (17 more held back)");
}

TEST(LogGate, AGatedLineTheFilterDropsLeavesTheGateAlone) {
  CaptureSink sink;
  LogGate gate;
  set_filter(*Filter::parse("warn"));
  for (int i = 0; i < 3; ++i) VLOG_INFO_GATED(gate, "kind", kStart, "client::test", "line {}", i);
  EXPECT_EQ(gate.size(), 0u);
  set_filter(Filter());
  for (int i = 0; i < 3; ++i) VLOG_INFO_GATED(gate, "kind", kStart + i * 10ms, "client::test", "line {}", i);
  VLOG_INFO_GATED(gate, "kind", kStart + 1s, "client::test", "line {}", 3);
  EXPECT_EQ(sink.messages(Level::Info, "client::test"),
            (std::vector<std::string>{"line 0", "line 3 (2 more held back)"}));
}

// The summary lines' counts, in order.
std::vector<u64> summaries(const CaptureSink& sink) {
  std::vector<u64> out;
  // The count leads the message, and stoull stops at the first character that is not a digit. The
  // text names 4 places, so this fits only gates of that size.
  for (const std::string& m : sink.messages(Level::Warn, "game::test"))
    if (m.find(" held back for keys the log gate's 4 places could not keep") != std::string::npos)
      out.push_back(std::stoull(m));
  return out;
}

TEST(LogGate, ACrowdOfKeysFillsTheTableAndTheRestAreCountedOnceASecond) {
  CaptureSink sink;
  LogGate gate(4, "game::test");
  u64 passed = 0;
  for (int second = 0; second < 3; ++second) {
    // The thousand keys of a second are all new and arrive within 250 ms, four to a millisecond.
    // The first four therefore share the second's very start, exactly one second after the four
    // that hold the places.
    for (int i = 0; i < 1000; ++i) {
      u32 held = 0;
      passed +=
          gate.pass(GateKey("bad datagram", 1000u * second + i), kStart + second * 1s + i * 1ms / 4, held);
      EXPECT_EQ(held, 0u);
    }
    EXPECT_EQ(gate.size(), 4u);
  }
  // The first line without a place came at 1 ms, so the third summary is due at 3001 ms and needs
  // this call, as no more lines arrive.
  gate.age_out(kStart + 3s + 1ms);
  // The first four of each second pass: the places of the second before are free by then.
  EXPECT_EQ(passed, 12u);
  const std::vector<u64> counted = summaries(sink);
  EXPECT_EQ(counted.size(), 3u) << "one a second after the first line without a place";
  u64 sum = 0;
  for (const u64 n : counted) sum += n;
  // No line may vanish: 12 passed, so the summaries must add up to 2988.
  EXPECT_EQ(sum + passed, 3000u);
  EXPECT_EQ(gate.unsummarised(), 0u);
}

TEST(LogGate, TheOldestKeyGivesItsPlaceUpOnceItsSecondIsOverAndItsHeldLinesAreCounted) {
  CaptureSink sink;
  LogGate gate(2, "game::test");
  u32 held = 0;
  EXPECT_TRUE(gate.pass("a", kStart, held));
  EXPECT_TRUE(gate.pass("b", kStart + 100ms, held));
  EXPECT_FALSE(gate.pass("a", kStart + 200ms, held));
  EXPECT_FALSE(gate.pass("a", kStart + 300ms, held));
  // The table is full and its oldest key is a, 500 ms old. The line is refused and goes to the
  // shared count, which starts the summary's second.
  EXPECT_FALSE(gate.pass("c", kStart + 500ms, held)) << "a's line is only half a second old";
  EXPECT_TRUE(gate.pass("c", kStart + 1000ms, held)) << "a gives its place up";
  // c's own refused line is not reported here, because it already went into the shared count.
  EXPECT_EQ(held, 0u);
  // With a gone, b is the oldest at 950 ms, so a cannot come back yet.
  EXPECT_FALSE(gate.pass("a", kStart + 1050ms, held)) << "b's line is younger than a second";
  EXPECT_TRUE(gate.pass("b", kStart + 1100ms, held)) << "b still has its place";
  EXPECT_EQ(gate.unsummarised(), 4u) << "c once, a's two held lines, a once more";
  gate.age_out(kStart + 1400ms);
  EXPECT_EQ(summaries(sink), std::vector<u64>{}) << "a second after the first line without a place";
  gate.age_out(kStart + 1500ms);
  EXPECT_EQ(
      sink.messages(Level::Warn, "game::test"),
      std::vector<std::string>{"4 more lines held back for keys the log gate's 2 places could not keep"});
}

// The same rules on a plain list, for a walk of random lines against the table.
class ListGate {
 public:
  explicit ListGate(usize max_keys) : max_keys_(max_keys) {}
  std::optional<u32> pass(u64 key, GateClock::time_point now) {
    auto it = std::ranges::find(keys_, key, &Key::key);
    if (it == keys_.end()) {
      if (keys_.size() == max_keys_) {
        // Every key in the list has passed at least once, since it is added only when its first
        // line passes, so last() has a value here. Equal times are decided by which key passed
        // first.
        auto oldest = std::ranges::min_element(
            keys_, {}, [](const Key& k) { return std::pair(*k.gate.last(), k.order); });
        if (now - *oldest->gate.last() < 1s) return std::nullopt;
        keys_.erase(oldest);
      }
      keys_.push_back({key, {}, 0});
      // push_back may move the elements, so the iterator is taken afresh.
      it = keys_.end() - 1;
    }
    const std::optional<u32> held = it->gate.pass(now);
    // Only a passing line renews a key's rank; one held back leaves it as old as it was.
    if (held) it->order = ++passes_;
    return held;
  }
  void age_out(GateClock::time_point now) {
    std::erase_if(keys_, [&](const Key& k) { return now - *k.gate.last() > 30s; });
  }
  usize size() const { return keys_.size(); }

 private:
  struct Key {
    u64 key;
    GateEntry gate;
    u64 order;
  };
  usize max_keys_;
  std::vector<Key> keys_;
  u64 passes_ = 0;
};

TEST(LogGate, AGateMadeUnderALongerProcessWindowPassesOncePerThatWindowAndKeepsItsKeyThrough) {
  const GateClock::duration before = process_gate_window();
  LogGate second;
  set_process_gate_window(60s);
  LogGate minute;
  // The process window is put back at once, before any check can end the test early, so that later
  // tests do not inherit 60 s.
  set_process_gate_window(before);
  // The window is the one the gate was made under.
  EXPECT_EQ(second.window(), 1s);
  EXPECT_EQ(minute.window(), 60s);
  u32 held = 99;
  ASSERT_TRUE(minute.pass("stall", kStart, held));
  EXPECT_EQ(held, 0u);
  // From s = 30 on, the aging at s + 500 ms comes more than 30 s after the last pass. The 59 lines
  // held here must all be in the count at 60 s.
  for (int s = 1; s < 60; ++s) {
    EXPECT_FALSE(minute.pass("stall", kStart + std::chrono::seconds(s), held)) << s;
    // Silent past the 30 s that forget a key, but within its window: still kept, so that the
    // count is not lost and the key does not pass early.
    minute.age_out(kStart + std::chrono::seconds(s) + 500ms);
  }
  ASSERT_TRUE(minute.pass("stall", kStart + 60s, held));
  EXPECT_EQ(held, 59u);
  ASSERT_TRUE(second.pass("stall", kStart, held));
  EXPECT_TRUE(second.pass("stall", kStart + 1s, held));
}

TEST(LogGate, AFullGatesNewKeysWaitForItsWindowToo) {
  CaptureSink log;
  const GateClock::duration before = process_gate_window();
  set_process_gate_window(10s);
  LogGate gate(1, "test::gate");
  set_process_gate_window(before);
  u32 held = 0;
  ASSERT_TRUE(gate.pass("a", kStart, held));
  // The one place is a's for its whole window: b waits, and is counted once the window is over.
  EXPECT_FALSE(gate.pass("b", kStart + 5s, held));
  gate.age_out(kStart + 9s);
  EXPECT_TRUE(log.messages(Level::Warn, "test::gate").empty());
  EXPECT_TRUE(gate.pass("b", kStart + 10s, held));
  // b was refused at 5 s, and the summary follows one window of 10 s later, at 15 s. a had held
  // nothing back, so the count is 1.
  gate.age_out(kStart + 15s);
  EXPECT_EQ(log.messages(Level::Warn, "test::gate"),
            std::vector<std::string>{"1 more line held back for keys the log gate's 1 places could not keep"});
}

TEST(LogGate, ARandomWalkOfKeysAgreesWithAPlainList) {
  // Each size also seeds its own generator, so a failure comes back at the same step on every run.
  for (const usize max_keys : {1u, 3u, 16u, 64u}) {
    SCOPED_TRACE(max_keys);
    CaptureSink quiet;
    LogGate gate(max_keys);
    ListGate list(max_keys);
    std::mt19937_64 random(max_keys);
    GateClock::time_point now = kStart;
    for (int step = 0; step < 50'000; ++step) {
      now += std::chrono::milliseconds(random() % 40);
      // Now and then the clock leaps past the 30 s after which a key may be forgotten. Aging is
      // rare too, so keys older than that also linger in both tables.
      if (random() % 5000 == 0) now += 31s;
      if (random() % 1000 == 0) {
        gate.age_out(now);
        list.age_out(now);
      }
      // There are over four times as many keys as places, for example 7 keys for one place, so
      // keys keep pushing each other out.
      const u64 key = random() % (4 * max_keys + 3);
      u32 held = 99;
      const bool passed = gate.pass(GateKey("k", key), now, held);
      const std::optional<u32> expected = list.pass(key, now);
      ASSERT_EQ(passed, expected.has_value()) << step;
      if (passed) {
        ASSERT_EQ(held, *expected) << step;
      }
      ASSERT_EQ(gate.size(), list.size()) << step;
    }
  }
}

TEST(LogGate, ALineAboutASubjectIsKeyedByItsTextAndWhom) {
  CaptureSink sink;
  LogGate gate;
  for (int i = 0; i < 3; ++i)
    for (u64 player : {1u, 2u}) {
      // The key is made from the format text and the player, not from the finished line: "did 1"
      // is held back after "did 0" although the words differ, while "tried" and the other player
      // have windows of their own.
      VLOG_WARN_ABOUT(gate, player, kStart, "server::test", "Player {} did {}", player, i);
      VLOG_WARN_ABOUT(gate, player, kStart, "server::test", "Player {} tried", player);
    }
  VLOG_WARN_ABOUT(gate, u64{1}, kStart + 1s, "server::test", "Player {} did {}", 1, 3);
  EXPECT_EQ(sink.messages(Level::Warn, "server::test"),
            (std::vector<std::string>{"Player 1 did 0", "Player 1 tried", "Player 2 did 0", "Player 2 tried",
                                      "Player 1 did 3 (2 more held back)"}));
}

}  // namespace
}  // namespace varlen::game::log
