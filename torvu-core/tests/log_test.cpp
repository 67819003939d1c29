/*
 * Tests the global log by what it prints and by what its listeners receive. Printed text is
 * collected with capture(), messages through the receiver that add_listener returns. Levels,
 * listeners and remembered once-texts are shared by the whole process, so a test that turns a
 * level off turns it on again, and listener counts are compared with a count taken in the same
 * test. The last test writes from several threads and then checks lines and times.
 */
#include "torvu-core/log.hpp"
#include "torvu-core/log_enabled.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <expected>
#include <thread>

namespace torvu {
namespace {

// A small error type for Log::verify, whose printed line ends with this text.
struct TextError {
  std::string text;
  std::string to_string() const { return text; }
};

// Every test uses fresh write-once ids so that the global log's history does not leak between tests.
usize fresh_id() {
  static std::atomic<usize> next{1'000'000};
  return next++;
}

// Runs the body and returns what reached stdout meanwhile. GoogleTest allows one stdout capture at
// a time, so calls must not be nested. Tests that ignore the result use it to keep log lines out
// of the test output.
std::string capture(auto&& body) {
  ::testing::internal::CaptureStdout();
  body();
  return ::testing::internal::GetCapturedStdout();
}

// One newline is added whatever the text, so "ends\n" gives two. A text of several lines gets the
// prefix on its first line only.
TEST(Log, LinesCarryTheirLevelPrefix) {
  struct Case {
    LogLevel level;
    std::string_view text;
    std::string_view line;
  };
  const Case cases[] = {
      {LogLevel::Info, "loaded", "[INFO]: loaded\n"},
      {LogLevel::Warning, "slow", "[WARNING]: slow\n"},
      {LogLevel::Error, "broken", "[ERROR]: broken\n"},
      {LogLevel::Error, "", "[ERROR]: \n"},
      {LogLevel::Info, "two\nlines", "[INFO]: two\nlines\n"},
      {LogLevel::Info, "ends\n", "[INFO]: ends\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(capture([&] { Log::writeln(c.level, c.text); }), c.line);
  }
}

TEST(Log, ListenerGetsTextWithoutPrefix) {
  auto receiver = Log::add_listener();
  capture([] { Log::writeln(LogLevel::Warning, "careful"); });
  auto message = receiver->try_recv();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->level, LogLevel::Warning);
  // A listener's text has the added newline but not the level prefix.
  EXPECT_EQ(message->text, "careful\n");
  EXPECT_GE(message->time.count(), 0);
}

TEST(Log, DisabledLevelWritesSendsAndRecordsNothing) {
  auto receiver = Log::add_listener();
  const usize id = fresh_id();
  Log::set_level_enabled(LogLevel::Info, false);
  const std::string out = capture([&] {
    Log::writeln_once(id, LogLevel::Info, "hidden");
    Log::writeln(LogLevel::Warning, "shown");
  });
  // Read into locals while the level is off, so that it can be turned on again before the results
  // are checked.
  const bool info_while_off = log::enabled(LogLevel::Info), warning_while_off = log::enabled(LogLevel::Warning);
  Log::set_level_enabled(LogLevel::Info, true);
  EXPECT_FALSE(info_while_off);
  EXPECT_TRUE(warning_while_off);
  EXPECT_TRUE(log::enabled(LogLevel::Info));
  EXPECT_EQ(out, "[WARNING]: shown\n");
  // The one pending message is the warning; the hidden line was not queued for later.
  EXPECT_EQ(receiver->pending(), 1u);
  // Nothing was recorded under the id, so the same text now passes.
  EXPECT_EQ(capture([&] { Log::writeln_once(id, LogLevel::Info, "hidden"); }), "[INFO]: hidden\n");
}

TEST(Log, WriteOnceRemembersOnlyTheLastTextPerId) {
  const usize id = fresh_id(), other = fresh_id();
  const std::string out = capture([&] {
    // The second A repeats the last text and is dropped. B replaces it as the remembered text, so
    // the final A passes again.
    for (const char* text : {"A", "A", "B", "A"}) Log::writeln_once(id, LogLevel::Info, text);
    Log::writeln_once(other, LogLevel::Info, "A");
  });
  EXPECT_EQ(out, "[INFO]: A\n[INFO]: B\n[INFO]: A\n[INFO]: A\n");
}

TEST(Log, DroppedReceiverIsRemovedOnlyByAMessageThatPasses) {
  // Receivers other tests dropped go with this first message.
  capture([] { Log::writeln(LogLevel::Error, "before"); });
  auto kept = Log::add_listener();
  // Dropping the receiver does not detach it yet: the count on the next line still includes it.
  Log::add_listener().reset();  // closed at once
  const usize attached = Log::listener_count();

  // A message of a disabled level reaches no listener and detaches nothing.
  Log::set_level_enabled(LogLevel::Info, false);
  capture([] { Log::writeln(LogLevel::Info, "hidden"); });
  Log::set_level_enabled(LogLevel::Info, true);
  EXPECT_EQ(Log::listener_count(), attached);

  capture([] { Log::writeln(LogLevel::Error, "first"); });
  // The first message that passes finds the closed receiver and removes it; the second has nothing
  // left to remove.
  EXPECT_EQ(Log::listener_count(), attached - 1);
  capture([] { Log::writeln(LogLevel::Error, "second"); });
  EXPECT_EQ(Log::listener_count(), attached - 1);
  // "first" and "second": "before" was written ahead of attaching, and "hidden" was stopped by its
  // level.
  EXPECT_EQ(kept->pending(), 2u);
}

TEST(Log, VerifyLogsErrorsOnly) {
  const std::expected<int, TextError> ok = 1;
  const std::expected<int, TextError> bad = std::unexpected(TextError{"disk full"});
  const std::expected<int, TextError> empty = std::unexpected(TextError{""});
  EXPECT_EQ(capture([&] { Log::verify(ok); }), "");
  EXPECT_EQ(capture([&] { Log::verify(bad); }), "[ERROR]: Operation failed! Reason: disk full\n");
  // An empty reason still gives the full line, with the space after the colon.
  EXPECT_EQ(capture([&] { Log::verify(empty); }), "[ERROR]: Operation failed! Reason: \n");
}

TEST(Log, ConcurrentLinesNeverInterleaveAndTimesNeverDecrease) {
  auto receiver = Log::add_listener();
  const std::string out = capture([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t] {
        // Each thread repeats its own letter, 'a' to 'd', so a line mixed from two threads would
        // hold two letters.
        for (int i = 0; i < 50; ++i) Log::writeln(LogLevel::Info, std::string(20, static_cast<char>('a' + t)));
      });
    }
    for (auto& thread : threads) thread.join();
  });
  usize lines = 0;
  for (usize start = 0; start < out.size(); ++lines) {
    const usize end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    // "[INFO]: " is 8 characters and the text 20, together 28. The text therefore starts at index
    // 8, and its first letter must fill the rest.
    ASSERT_EQ(line.size(), 28u);
    EXPECT_EQ(line.substr(8), std::string(20, line[8]));
    start = end + 1;
  }
  // 4 threads with 50 lines each.
  EXPECT_EQ(lines, 200u);
  std::chrono::nanoseconds last{0};
  // The writers have been joined, so an empty result means that the queue is drained. Equal times
  // are allowed, going back is not.
  while (auto message = receiver->try_recv()) {
    EXPECT_GE(message->time, last);
    last = message->time;
  }
}

}  // namespace
}  // namespace torvu
