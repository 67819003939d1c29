#include "game/log_gate.hpp"

#include <gtest/gtest.h>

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
  const Step steps[] = {
      {"spike #4", 0ms, 0},    {"spike #4", 0ms, std::nullopt}, {"spike #4", 999ms, std::nullopt},
      {"spike #5", 10ms, 0},   {"spike #4", 1000ms, 2},         {"spike #4", 1500ms, std::nullopt},
      {"spike #5", 1500ms, 0}, {"spike #4", 5000ms, 1},         {"spike #4", 5000ms, std::nullopt},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message()
                 << s.key << " at " << std::chrono::duration_cast<std::chrono::milliseconds>(s.at).count());
    u32 held = 99;
    const bool passed = gate.pass(s.key, kStart + s.at, held);
    EXPECT_EQ(passed, s.passes.has_value());
    if (s.passes) {
      EXPECT_EQ(held, *s.passes);
    }
  }
  // A key silent for 30 s is forgotten: what it held back is not reported any more.
  EXPECT_EQ(gate.size(), 2u);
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

}  // namespace
}  // namespace varlen::game::log
