#pragma once

// Shared by the store's tests: a real database file in a fresh temporary folder, a clock the
// test sets, the log of a test, direct reads of the tables, and match lines to record.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "match_recording.hpp"
#include "sqlite.hpp"
#include "stats_db.hpp"
#include "torvu-core/log.hpp"

namespace varlen::stats::testing {

inline constexpr i64 kStartTime = 1'700'000'000;
inline constexpr i64 kDay = 86'400;

// A folder of its own per test, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("varlen_stats_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A clock the test moves by hand; safe to read from the store thread.
class ManualClock {
 public:
  explicit ManualClock(i64 start = kStartTime) : now_(std::make_shared<std::atomic<i64>>(start)) {}
  Clock clock() const {
    return [now = now_] { return now->load(); };
  }
  i64 now() const { return now_->load(); }
  void set(i64 t) { now_->store(t); }
  void advance(i64 seconds) { now_->fetch_add(seconds); }

 private:
  std::shared_ptr<std::atomic<i64>> now_;
};

// Everything logged from construction on (any thread), drained on demand.
class LogCapture {
 public:
  LogCapture() : receiver_(torvu::Log::add_listener()) {}
  std::vector<std::string> texts(torvu::LogLevel level) {
    drain();
    std::vector<std::string> out;
    for (const auto& [l, text] : messages_) {
      if (l == level) out.push_back(text);
    }
    return out;
  }
  std::vector<std::string> errors() { return texts(torvu::LogLevel::Error); }
  bool contains(std::string_view part) {
    drain();
    for (const auto& message : messages_) {
      if (message.second.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  void drain() {
    while (auto message = receiver_->try_recv()) {
      std::string text = message->text;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      messages_.emplace_back(message->level, std::move(text));
    }
  }
  std::shared_ptr<torvu::LogReceiver> receiver_;
  std::vector<std::pair<torvu::LogLevel, std::string>> messages_;
};

// Direct reads of the database file, beside the store's own connection.
class DbReader {
 public:
  explicit DbReader(const std::filesystem::path& path) {
    auto opened = sql::Connection::open(path);
    EXPECT_TRUE(opened) << opened.error().to_string();
    if (opened) connection_ = std::move(*opened);
    execute("PRAGMA synchronous = OFF");
  }
  sql::Connection& connection() { return connection_; }

  template <class... Args>
  i64 integer(std::string_view text, const Args&... args) {
    auto statement = connection_.prepare(text);
    EXPECT_TRUE(statement) << text << ": " << statement.error().to_string();
    if (!statement) return -1;
    EXPECT_TRUE(statement->bind_all(args...));
    auto row = statement->step();
    EXPECT_TRUE(row && *row) << text;
    if (!row || !*row) return -1;
    return statement->column_i64(0);
  }
  template <class... Args>
  f64 real(std::string_view text, const Args&... args) {
    auto statement = connection_.prepare(text);
    EXPECT_TRUE(statement) << text;
    if (!statement) return -1;
    EXPECT_TRUE(statement->bind_all(args...));
    auto row = statement->step();
    EXPECT_TRUE(row && *row) << text;
    if (!row || !*row) return -1;
    return statement->column_f64(0);
  }
  // Every row as texts, columns joined by "|" ("NULL" for a null).
  template <class... Args>
  std::vector<std::string> rows(std::string_view text, const Args&... args) {
    auto statement = connection_.prepare(text);
    EXPECT_TRUE(statement) << text << ": " << (statement ? "" : statement.error().to_string());
    std::vector<std::string> out;
    if (!statement) return out;
    EXPECT_TRUE(statement->bind_all(args...));
    const int columns = statement->column_count();
    while (true) {
      auto row = statement->step();
      EXPECT_TRUE(row);
      if (!row || !*row) break;
      std::string line;
      for (int c = 0; c < columns; ++c) {
        if (c > 0) line += "|";
        line += statement->is_null(c) ? "NULL" : statement->column_text(c);
      }
      out.push_back(std::move(line));
    }
    return out;
  }
  void execute(std::string_view text) {
    auto done = connection_.execute_batch(text);
    EXPECT_TRUE(done) << text << ": " << (done ? "" : done.error().to_string());
  }

 private:
  sql::Connection connection_;
};

// A store opened directly on the test's thread: the arms run synchronously.
struct StoreFixture : ::testing::Test {
  TempFolder folder;
  ManualClock clock;
  std::filesystem::path path = folder.path() / "stats.sqlite";

  StatsOptions options() const {
    StatsOptions o;
    o.path = path;
    o.clock = clock.clock();
    o.sync_commits = false;
    return o;
  }
  StatsDb open_db() {
    auto db = StatsDb::open(options());
    EXPECT_TRUE(db) << db.error();
    if (!db) std::abort();
    return std::move(*db);
  }
};

// A match line with plausible numbers; `skill` is its skill rating.
inline MatchPlayerRow player_line(std::string client_id, f32 skill = 1.0f, std::optional<bool> won = true) {
  MatchPlayerRow row;
  row.name = "name-" + client_id;
  row.client_id = std::move(client_id);
  row.team = "Red";
  row.won = won;
  row.rounds_played = 24;
  row.kills = 18;
  row.deaths = 15;
  row.skill_rating = skill;
  row.duration_secs = 1800.0f;
  return row;
}

inline Request::MatchEnded match_of(std::vector<MatchPlayerRow> players, std::string mode = "comp",
                                    std::string map = "dust") {
  Request::MatchEnded match;
  match.map_name = std::move(map);
  match.mode = std::move(mode);
  match.winner = "Red";
  match.players = std::move(players);
  match.red_score = 13;
  match.blue_score = 9;
  match.duration_secs = 1800.0f;
  return match;
}

// Records the match through the store's own arm; fails the test when it fails.
inline void record(StatsDb& db, Request::MatchEnded match) {
  auto recorded = match_ended(db, match);
  EXPECT_TRUE(recorded) << recorded.error();
}

}  // namespace varlen::stats::testing
