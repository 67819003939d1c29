// A server asked to stop in the middle of a competitive round, as a hosting client's server is
// when the client gets SIGTERM: what was played stays in the statistics store.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>

#include <stop_token>

#include "support/log_lines.hpp"
#include "support/server_harness.hpp"

namespace varlen::server {
namespace server_stop_test {

using namespace testing;
using CM = proto::ClientMessage;

// Warmup, buy phase and round end last a second each so that play is reached quickly, while the
// round itself lasts 60 seconds, leaving it still live when the tests stop the server.
void short_comp(ServerConfig& c) {
  c.casual = false;
  c.team_size = 1;
  c.mr_rounds = 2;
  c.warmup_secs = 1.0f;
  c.buy_secs = 1.0f;
  c.round_secs = 60.0f;
  c.round_end_secs = 1.0f;
  c.min_players_to_start = 2;
}

// One player's end of the connection, with the tick number of the last input frame he sent.
struct Seat {
  std::unique_ptr<TestPeer> peer;
  std::string client_id;
  u64 client_tick = 0;
};

class StoppingServer : public DataFolderSuite {
 protected:
  void SetUp() override {
    // The store must be gone before the server starts: the last test compares whole tables, and
    // rows from an earlier test in the same folder would show up there.
    std::filesystem::remove(folder_->path() / "stats.sqlite");
    h = std::make_unique<Harness>(*folder_, short_comp);
    for (int i = 0; i < 2; ++i) {
      Seat s;
      s.peer = std::make_unique<TestPeer>(h->port());
      s.client_id = client_id_of(60 + i);
      join(*h, *s.peer, i == 0 ? "Ana" : "Ben", s.client_id);
      seats.push_back(std::move(s));
    }
    // Readiness is sent once both have joined, because a change of roster in competitive warmup
    // withdraws it.
    for (Seat& s : seats) s.peer->send_reliable(CM::SetReady{true});
  }
  ServerCore& core() { return h->core(); }

  // Both players keep talking while the clock runs, until `done` or 20 s of ticks.
  template <class Done>
  bool play_until(Done done) {
    for (int t = 0; t < 20 * static_cast<int>(TICK_RATE); ++t) {
      if (done()) return true;
      for (Seat& s : seats) {
        proto::InputFrame f;
        // Counted up before use, so a seat's first frame carries tick 1 and the numbers go on
        // rising over repeated calls.
        f.client_tick = game::Tick(++s.client_tick);
        s.peer->send(CM::InputFrames{{f}, std::nullopt});
      }
      h->step();
      // Received messages are thrown away after each step so that they do not pile up over
      // thousands of ticks.
      for (Seat& s : seats) s.peer->drain(), s.peer->clear();
    }
    // Asked once more, since the last step may have brought the condition about.
    return done();
  }

  std::unique_ptr<Harness> h;
  std::vector<Seat> seats;
};

TEST_F(StoppingServer, AnObserverLeavingHasNothingToDrop) {
  LogLines log;
  TestPeer watcher(h->port());
  // Id 70 is clear of the seats' ids, 60 and 61. The watcher joins as an observer and so has no
  // body or guns in the round.
  watcher.connect("Watcher", client_id_of(70), /*observer=*/true);
  h->settle();
  watcher.drain();
  ASSERT_TRUE(watcher.last<proto::ServerMessage::ConnectAccepted>());
  ASSERT_TRUE(play_until([&] { return core().match_record().phase == RoundState::Playing; }));
  (void)log.take();
  watcher.send(CM::Disconnect{});
  h->pass();
  const std::vector<std::string> lines = log.take();
  EXPECT_TRUE(
      std::ranges::any_of(lines, [](const std::string& l) { return l.starts_with("Player Watcher ("); }));
  // An observer's leave must not go through the dropping of guns, so that name must not turn up in
  // the log lines gathered since the disconnect was sent.
  for (const std::string& line : lines) EXPECT_EQ(line.find("drop_guns_on_death"), std::string::npos) << line;
  EXPECT_EQ(core().clients.size(), 2u);
}

// The host stops his server: every player still in it is told at once that the server ended his
// connection, instead of finding out from five seconds of silence.
TEST_F(StoppingServer, EveryConnectedPlayerIsToldTheConnectionEnded) {
  ASSERT_TRUE(play_until([&] { return core().match_record().phase == RoundState::Playing; }));
  std::vector<game::PlayerId> ids;
  for (const auto& [id, c] : core().clients) ids.push_back(id);
  ASSERT_EQ(ids.size(), 2u);
  // Older messages are cleared first so that the count of PlayerLeft below covers the stop alone.
  for (Seat& s : seats) s.peer->drain(), s.peer->clear();
  std::stop_source stop;
  // The stop is requested before run() is called, so the server goes to its shutdown work and
  // returns instead of blocking the test.
  stop.request_stop();
  h->server->run(stop.get_token());
  for (Seat& s : seats) {
    // Nothing steps the server any more, so the test waits on the socket itself, for up to 1000
    // ms, until the notice can be read.
    pollfd p{s.peer->native_handle(), POLLIN, 0};
    (void)::poll(&p, 1, 1000);
    s.peer->drain();
    const auto left = s.peer->all<proto::ServerMessage::PlayerLeft>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(std::ranges::find(ids, left[0].player_id), ids.end());
    EXPECT_EQ(left[0].reason, proto::LeaveReason::Disconnected);
  }
  // The ids gathered above do not say which seat owns which. That the two notices name different
  // players shows that they were not one message sent to both.
  const auto first = seats[0].peer->last<proto::ServerMessage::PlayerLeft>();
  const auto second = seats[1].peer->last<proto::ServerMessage::PlayerLeft>();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->player_id, second->player_id) << "each is told of his own connection";
}

TEST_F(StoppingServer, StoppedMidRoundItRecordsTheLeavesAndTheMatchAsVoid) {
  ASSERT_TRUE(play_until([&] { return core().match_record().phase == RoundState::Playing; }));
  // Without an open record the stop would have no match to write as void, and the checks below
  // would prove nothing.
  ASSERT_TRUE(core().match->recorder.match_open);
  LogLines log;
  std::stop_source stop;
  stop.request_stop();
  h->server->run(stop.get_token());
  h.reset();  // the store writes what is queued before it lets go
  const std::vector<std::string> lines = log.take();
  EXPECT_TRUE(std::ranges::count(lines, "Server stopping: recording the leave of 2 connected player(s)"))
      << lines.size();
  EXPECT_TRUE(std::ranges::count(
      lines, "stats: server stopping mid-match; recording the open match void (no result, no rank change)"));

  sqlite3* db = nullptr;
  // Opened read-only, so a missing file is an error here and not a new, empty database.
  ASSERT_EQ(sqlite3_open_v2((folder_->path() / "stats.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  // Turns each result row into one string, with a bar between columns and the word NULL for an SQL
  // null, so a whole table can be compared at once.
  const auto rows = [&](const char* sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // If the statement failed to prepare, st stays null: the loop is skipped, finalizing null does
    // nothing, and an empty list comes back.
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* text = sqlite3_column_text(st, i);
        row +=
            (i ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : std::string("NULL"));
      }
      out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
  };
  // A void match is stored with spectator as its winner, so neither team is credited.
  EXPECT_EQ(rows("SELECT mode, winner, red_score, blue_score FROM matches"),
            std::vector<std::string>{"comp|spectator|0|0"});
  // The won column must be null, not 0, since a void match is no loss, and being there when the
  // server stops is not counted as abandoning.
  EXPECT_EQ(
      rows("SELECT u.name, mp.won, mp.abandoned FROM match_players mp JOIN users u ON u.id = mp.user_id "
           "ORDER BY u.name"),
      (std::vector<std::string>{"Ana|NULL|0", "Ben|NULL|0"}));
  // The middle column is 1 when the session has an end that is not before its start. The clock
  // times themselves vary from run to run and are not compared.
  EXPECT_EQ(rows("SELECT u.name, s.left_at IS NOT NULL AND s.left_at >= s.joined_at, s.close_reason FROM "
                 "map_sessions s "
                 "JOIN users u ON u.id = s.user_id ORDER BY u.name"),
            (std::vector<std::string>{"Ana|1|quit", "Ben|1|quit"}));
  // The sessions name the map as the match does, so the store joins them on it.
  EXPECT_EQ(rows("SELECT DISTINCT s.map_name FROM map_sessions s"), rows("SELECT map_name FROM matches"));
  sqlite3_close(db);
}

}  // namespace server_stop_test
}  // namespace varlen::server
