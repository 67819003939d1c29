// Whole matches on the default map: a real server on loopback in simulated time, two scripted
// peers speaking the game protocol, and the statistics store's SQLite file read back at the end.
// Rounds are decided by a scripted kill (the shooter fires pistol rounds at the victim's head
// from 3 m) or by the round timer, which gives the round to the defenders.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <glm/geometric.hpp>

#include "../support/server_harness.hpp"
#include "game/tuning.hpp"

namespace varlen::server {
namespace {

using namespace testing;
using SM = proto::ServerMessage;
using CM = proto::ClientMessage;

struct Side {
  std::unique_ptr<TestPeer> peer;
  game::PlayerId id;
  std::string client_id;
  game::Team team = game::Team::Spectator;
  u64 client_tick = 0;
  u32 shots_sent = 0;
  std::set<game::PlayerId> money_seen;  // whose money updates this peer was told of
};

// How a round is meant to end: a kill by `shooter`, or the clock.
struct RoundPlan {
  std::optional<game::Team> shooter;
  game::Team winner;
  proto::RoundEndReason reason;
};

struct RoundSeen {
  game::Team winner;
  proto::RoundEndReason reason;
  u32 red, blue;
  u32 red_money, blue_money;  // after the round's payouts
};

class FullMatch {
 public:
  explicit FullMatch(bool casual)
      : h_(folder_, [casual](ServerConfig& c) {
          c.casual = casual;
          c.team_size = 1;
          c.mr_rounds = 2;
          c.warmup_secs = 1.0f;
          c.buy_secs = 1.0f;
          c.round_secs = 3.0f;
          c.round_end_secs = 1.0f;
        }) {
    for (int i = 0; i < 2; ++i) {
      Side s;
      s.peer = std::make_unique<TestPeer>(h_.port());
      s.client_id = client_id_of(40 + i);
      s.id = join(h_, *s.peer, i == 0 ? "Rosa" : "Bert", s.client_id);
      s.team = h_.core().game_state.get_player(s.id)->team;
      sides_.push_back(std::move(s));
    }
  }

  Side& of(game::Team team) { return sides_[0].team == team ? sides_[0] : sides_[1]; }
  ServerCore& core() { return h_.core(); }
  bool ok() const { return sides_.size() == 2 && sides_[0].team != sides_[1].team; }

  void ready_up() {
    for (Side& s : sides_) s.peer->send_reliable(CM::SetReady{true});
  }

  // Plays until the match ends or `max_ticks` pass; returns the rounds as they ended.
  std::vector<RoundSeen> play(const std::vector<RoundPlan>& plans, int max_ticks) {
    std::vector<RoundSeen> seen;
    u32 aimed_round = 0;
    for (int t = 0; t < max_ticks && !ended; ++t) {
      const auto& rec = core().match->record();
      const u32 round = rec.round_number;
      const bool live = rec.phase == RoundState::Playing;
      const RoundPlan* plan = round >= 1 && round <= plans.size() ? &plans[round - 1] : nullptr;
      for (Side& s : sides_) {
        proto::InputFrame f;
        f.client_tick = game::Tick(++s.client_tick);
        f.current_weapon = 1;
        const auto& sp = core().players.at(s.id);
        f.yaw = sp.state.yaw;
        if (live && plan && plan->shooter == s.team) {
          Side& victim = of(other(s.team));
          if (aimed_round != round) {
            aimed_round = round;
            place_in_front(s, victim);
          }
          aim_and_maybe_fire(s, victim, t, f);
        }
        s.peer->send(CM::InputFrames{{f}, std::nullopt});
      }
      h_.step();
      for (Side& s : sides_) {
        s.peer->drain();
        for (const auto& m : s.peer->received) {
          if (const auto* mu = std::get_if<SM::MoneyUpdate>(&m.value)) s.money_seen.insert(mu->player_id);
          if (&s != &sides_[0]) continue;  // one peer's view of the broadcasts is enough
          if (const auto* e = std::get_if<SM::RoundEnd>(&m.value)) {
            const auto money = [&](game::Team team) { return core().game_state.get_player(of(team).id)->money; };
            seen.push_back({e->winner, e->reason, e->red_score, e->blue_score, money(game::Team::Red),
                            money(game::Team::Blue)});
          } else if (std::holds_alternative<SM::HalfTime>(m.value)) {
            half_times.push_back(static_cast<u32>(seen.size()));
          } else if (const auto* o = std::get_if<SM::OvertimeStart>(&m.value)) {
            overtime_after = static_cast<u32>(seen.size());
            overtime_money = o->money;
          } else if (const auto* me = std::get_if<SM::MatchEnd>(&m.value)) {
            match_end = *me;
          } else if (const auto* ms = std::get_if<SM::MatchStats>(&m.value)) {
            scoreboard = ms->lines;
            ended = true;
          }
        }
        s.peer->clear();
      }
      // The scoreboard waits for the store's answers: let it finish what it was asked, so
      // that the next tick finds them, however busy the machine is.
      if (match_end && !ended) core().stats.flush();
    }
    return seen;
  }

  // The store finishes its queue when the server goes.
  std::string db_path() const { return (folder_.path() / "stats.sqlite").string(); }
  void stop_server() { h_.server.reset(); }

  std::vector<Side> sides_;
  std::vector<u32> half_times;  // rounds ended before each half time
  std::optional<u32> overtime_after;
  u32 overtime_money = 0;
  std::optional<SM::MatchEnd> match_end;
  std::vector<proto::MatchStatLine> scoreboard;
  bool ended = false;

 private:
  static game::Team other(game::Team t) { return t == game::Team::Red ? game::Team::Blue : game::Team::Red; }
  static glm::vec3 eye_of(const ServerPlayer& p) { return p.state.position.vec() + glm::vec3(0.0f, 1.7f, 0.0f); }

  // The victim is moved 3 m in front of the shooter, on the shooter's floor.
  void place_in_front(Side& shooter, Side& victim) {
    ServerPlayer& a = core().players.at(shooter.id);
    ServerPlayer& b = core().players.at(victim.id);
    const glm::vec3 feet = a.state.position.vec() + 3.0f * glm::vec3(std::sin(a.state.yaw), 0.0f, std::cos(a.state.yaw));
    b.state.position = game::WorldPos(feet);
    b.state.velocity = game::WorldVec{};
    core().game_state.get_player_mut(victim.id)->position = feet;
  }

  void aim_and_maybe_fire(Side& s, Side& victim, int t, proto::InputFrame& f) {
    const ServerPlayer& a = core().players.at(s.id);
    const ServerPlayer& b = core().players.at(victim.id);
    if (!b.state.is_alive) return;
    const glm::vec3 head = b.state.position.vec() + glm::vec3(0.0f, 1.65f, 0.0f);
    const glm::vec3 dir = glm::normalize(head - eye_of(a));
    f.yaw = std::atan2(dir.x, dir.z);
    f.pitch = -std::asin(dir.y);
    if (t % 40 != 0) return;
    proto::ShotRequest r;
    r.weapon_id = 1;
    r.origin = a.state.position.vec();
    r.direction = dir;
    r.shot_seed = static_cast<u32>(t);
    f.shot = r;
    ++s.shots_sent;
  }

  DataFolder folder_;
  Harness h_;
};

struct Row {
  std::string team;
  std::optional<int> won;
  int rounds_played, rounds_won, kills, deaths, shots_fired, shots_hit, zone_hits;
};

struct Stored {
  std::string mode, winner, map;
  int red_score = -1, blue_score = -1;
  std::map<std::string, Row> players;  // by client id
};

Stored read_store(const std::string& path) {
  Stored out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const auto each = [&](const char* sql, auto&& f) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW) f(st);
    sqlite3_finalize(st);
  };
  const auto text = [](sqlite3_stmt* st, int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
  int matches = 0;
  each("SELECT mode, winner, map_name, red_score, blue_score FROM matches", [&](sqlite3_stmt* st) {
    ++matches;
    out.mode = text(st, 0);
    out.winner = text(st, 1);
    out.map = text(st, 2);
    out.red_score = sqlite3_column_int(st, 3);
    out.blue_score = sqlite3_column_int(st, 4);
  });
  EXPECT_EQ(matches, 1);
  each("SELECT u.client_id, p.team, p.won, p.rounds_played, p.rounds_won, p.kills, p.deaths, p.shots_fired, "
       "p.shots_hit, p.hits_head + p.hits_body + p.hits_limb FROM match_players p JOIN users u ON u.id = p.user_id",
       [&](sqlite3_stmt* st) {
         Row r;
         r.team = text(st, 1);
         if (sqlite3_column_type(st, 2) != SQLITE_NULL) r.won = sqlite3_column_int(st, 2);
         r.rounds_played = sqlite3_column_int(st, 3);
         r.rounds_won = sqlite3_column_int(st, 4);
         r.kills = sqlite3_column_int(st, 5);
         r.deaths = sqlite3_column_int(st, 6);
         r.shots_fired = sqlite3_column_int(st, 7);
         r.shots_hit = sqlite3_column_int(st, 8);
         r.zone_hits = sqlite3_column_int(st, 9);
         out.players[text(st, 0)] = r;
       });
  sqlite3_close(db);
  return out;
}

using game::Team;
using RER = proto::RoundEndReason;

struct Expected {
  Team winner;
  RER reason;
  u32 red, blue, red_money, blue_money;
};

void expect_rounds(const std::vector<RoundSeen>& seen, const std::vector<Expected>& want) {
  ASSERT_EQ(seen.size(), want.size());
  for (usize i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(fmt::format("round {}", i + 1));
    EXPECT_EQ(seen[i].winner, want[i].winner);
    EXPECT_EQ(seen[i].reason, want[i].reason);
    EXPECT_EQ(seen[i].red, want[i].red);
    EXPECT_EQ(seen[i].blue, want[i].blue);
    EXPECT_EQ(seen[i].red_money, want[i].red_money);
    EXPECT_EQ(seen[i].blue_money, want[i].blue_money);
  }
}

// Red attacks first; afterwards the loser of the last round attacks. A timeout goes to the
// defenders. Wins pay 3250, a kill 300, losses 1400 then 1900; half time resets money to 800.
TEST(FullMatch, CasualMatchToThreeWins) {
  game::reset_tunables_to_defaults();
  FullMatch m(true);
  ASSERT_TRUE(m.ok());
  const std::vector<RoundPlan> plans = {{Team::Red, Team::Red, RER::Elimination},
                                        {Team::Blue, Team::Blue, RER::Elimination},
                                        {Team::Red, Team::Red, RER::Elimination},
                                        {std::nullopt, Team::Red, RER::Timeout}};
  const auto seen = m.play(plans, 192 * 90);
  expect_rounds(seen, {{Team::Red, RER::Elimination, 1, 0, 4350, 2200},
                       {Team::Blue, RER::Elimination, 1, 1, 5750, 5750},
                       {Team::Red, RER::Elimination, 2, 1, 4350, 2200},
                       {Team::Red, RER::Timeout, 3, 1, 7600, 4100}});
  EXPECT_EQ(m.half_times, std::vector<u32>{2});
  EXPECT_FALSE(m.overtime_after.has_value());
  ASSERT_TRUE(m.match_end.has_value());
  EXPECT_EQ(m.match_end->winner, Team::Red);
  ASSERT_TRUE(m.ended) << "the scoreboard went out";
  ASSERT_EQ(m.scoreboard.size(), 2u);
  for (const proto::MatchStatLine& line : m.scoreboard) {
    SCOPED_TRACE(line.name);
    const bool red_line = line.team == Team::Red;
    EXPECT_EQ(line.kills, red_line ? 2u : 1u);
    EXPECT_EQ(line.deaths, red_line ? 1u : 2u);
  }
  // Casual money is public: each peer hears of both players' money.
  for (const Side& s : m.sides_) EXPECT_EQ(s.money_seen.size(), 2u);

  const Side& red = m.of(Team::Red);
  const Side& blue = m.of(Team::Blue);
  const std::string red_id = red.client_id, blue_id = blue.client_id;
  const u32 red_shots = red.shots_sent, blue_shots = blue.shots_sent;
  m.stop_server();
  const Stored db = read_store(m.db_path());
  EXPECT_EQ(db.mode, "casual");
  EXPECT_EQ(db.winner, "red");
  EXPECT_EQ(db.map, "yard");
  EXPECT_EQ(db.red_score, 3);
  EXPECT_EQ(db.blue_score, 1);
  ASSERT_EQ(db.players.size(), 2u);
  const Row& r = db.players.at(red_id);
  const Row& b = db.players.at(blue_id);
  EXPECT_EQ(r.team, "red");
  EXPECT_EQ(r.won, 1);
  EXPECT_EQ(b.won, 0);
  EXPECT_EQ(r.rounds_played, 4);
  EXPECT_EQ(b.rounds_played, 4);
  EXPECT_EQ(r.rounds_won, 3);
  EXPECT_EQ(b.rounds_won, 1);
  EXPECT_EQ(r.kills, 2);
  EXPECT_EQ(r.deaths, 1);
  EXPECT_EQ(b.kills, 1);
  EXPECT_EQ(b.deaths, 2);
  EXPECT_EQ(r.shots_fired, static_cast<int>(red_shots));
  EXPECT_EQ(b.shots_fired, static_cast<int>(blue_shots));
  EXPECT_GE(r.shots_hit, 2);
  EXPECT_LE(r.shots_hit, r.shots_fired);
  // The aim columns travel with the row: every enemy hit is counted by its hit zone too.
  EXPECT_EQ(r.zone_hits, r.shots_hit);
  EXPECT_EQ(b.zone_hits, b.shots_hit);
}

// Regulation ends 2-2 (half time after round 2), overtime starts everyone on 10000 and goes
// to the first team with two overtime wins.
TEST(FullMatch, CompetitiveMatchWithHalfTimeAndOvertime) {
  game::reset_tunables_to_defaults();
  FullMatch m(false);
  ASSERT_TRUE(m.ok());
  m.ready_up();
  const std::vector<RoundPlan> plans = {{Team::Red, Team::Red, RER::Elimination},
                                        {Team::Blue, Team::Blue, RER::Elimination},
                                        {std::nullopt, Team::Blue, RER::Timeout},
                                        {Team::Red, Team::Red, RER::Elimination},
                                        {std::nullopt, Team::Red, RER::Timeout},
                                        {std::nullopt, Team::Red, RER::Timeout}};
  const auto seen = m.play(plans, 192 * 120);
  expect_rounds(seen, {{Team::Red, RER::Elimination, 1, 0, 4350, 2200},
                       {Team::Blue, RER::Elimination, 1, 1, 5750, 5750},
                       {Team::Blue, RER::Timeout, 1, 2, 2200, 4050},
                       {Team::Red, RER::Elimination, 2, 2, 5750, 5450},
                       {Team::Red, RER::Timeout, 3, 2, 13250, 11400},
                       {Team::Red, RER::Timeout, 4, 2, 16000, 13300}});
  EXPECT_EQ(m.half_times, std::vector<u32>{2});
  EXPECT_EQ(m.overtime_after, 4u);
  EXPECT_EQ(m.overtime_money, 10000u);
  // Competitive money stays within the team: alone on it, each peer hears only of its own.
  for (const Side& s : m.sides_) EXPECT_EQ(s.money_seen, std::set<game::PlayerId>{s.id});
  ASSERT_TRUE(m.match_end.has_value());
  EXPECT_EQ(m.match_end->winner, Team::Red);
  EXPECT_EQ(m.match_end->red_score, 4u);
  EXPECT_EQ(m.match_end->blue_score, 2u);

  const std::string red_id = m.of(Team::Red).client_id, blue_id = m.of(Team::Blue).client_id;
  m.stop_server();
  const Stored db = read_store(m.db_path());
  EXPECT_EQ(db.mode, "comp");
  EXPECT_EQ(db.winner, "red");
  EXPECT_EQ(db.red_score, 4);
  EXPECT_EQ(db.blue_score, 2);
  ASSERT_EQ(db.players.size(), 2u);
  const Row& r = db.players.at(red_id);
  const Row& b = db.players.at(blue_id);
  EXPECT_EQ(r.won, 1);
  EXPECT_EQ(b.won, 0);
  EXPECT_EQ(r.rounds_played, 6);
  EXPECT_EQ(r.rounds_won, 4);
  EXPECT_EQ(b.rounds_won, 2);
  EXPECT_EQ(r.kills, 2);
  EXPECT_EQ(b.kills, 1);
  EXPECT_EQ(r.deaths, 1);
  EXPECT_EQ(b.deaths, 2);
}

// An operator's map change on a live server: the new map is loaded beside the old one, every
// client stays and is sent the new map; a missing or unreadable map changes nothing.
TEST(FullMatch, MapChangeKeepsEveryoneAndABrokenMapChangesNothing) {
  game::reset_tunables_to_defaults();
  DataFolder folder;
  Harness h(folder);
  std::vector<std::unique_ptr<TestPeer>> peers;
  for (int i = 0; i < 2; ++i) {
    peers.push_back(std::make_unique<TestPeer>(h.port()));
    join(h, *peers.back(), i ? "Bert" : "Rosa", client_id_of(60 + i));
  }
  std::filesystem::create_directories(folder.path() / "data/maps/broken");
  std::ofstream(folder.path() / "data/maps/broken/map.glb") << "not a map at all";
  std::vector<std::string> out;
  h.core().match->admin.print = [&](std::string_view line) { out.emplace_back(line); };
  const auto old_sha = h.core().map_sha256;

  for (const char* bad : {"changelevel nowhere", "changelevel broken"}) {
    SCOPED_TRACE(bad);
    out.clear();
    h.core().match->execute_admin_line(bad);
    h.step(4);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out.back().find("map not found") != std::string::npos ||
                out.back().find("changelevel failed, map unchanged") != std::string::npos)
        << out.back();
    EXPECT_EQ(h.core().map_sha256, old_sha);
    EXPECT_EQ(h.core().clients.size(), 2u);
  }

  out.clear();
  for (auto& p : peers) p->drain(), p->clear();
  h.core().match->execute_admin_line("changelevel test_deterministic");
  h.step(4);
  EXPECT_NE(h.core().map_sha256, old_sha) << (out.empty() ? "" : out.back());
  EXPECT_EQ(h.core().clients.size(), 2u);
  for (auto& p : peers) {
    p->drain();
    const auto info = p->last<SM::MapInfo>();
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->map_name.starts_with("data/maps/")) << info->map_name;
    EXPECT_NE(info->map_name.find("test_deterministic"), std::string::npos) << info->map_name;
    const auto accepted = p->last<SM::ConnectAccepted>();
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->map_name, info->map_name) << "the client loads and hashes the file it is told of";
    // The client loads the new map and confirms it; it plays on without reconnecting.
    p->send(CM::ClientReady{h.core().map_sha256});
  }
  h.step(2);
  for (auto& p : peers) p->send(CM::InputFrames{});
  h.step(2);
  EXPECT_EQ(h.core().clients.size(), 2u);
  for (const auto& [id, c] : h.core().clients) EXPECT_EQ(c.stage, ClientStage::Playing) << id.value;
}

// A map change starts a fresh match on the new map, in its warm-up: whoever died in the last
// round and whoever survived it with a bought rifle both come back holding the pistol, as at
// the first round of a re-match.
TEST(FullMatch, AMapChangeArmsEveryPlayerWithThePistolLoadout) {
  game::reset_tunables_to_defaults();
  DataFolder folder;
  Harness h(folder);
  std::vector<std::unique_ptr<TestPeer>> peers;
  std::vector<game::PlayerId> ids;
  for (int i = 0; i < 2; ++i) {
    peers.push_back(std::make_unique<TestPeer>(h.port()));
    ids.push_back(join(h, *peers.back(), i ? "Bert" : "Rosa", client_id_of(70 + i)));
  }
  // Rosa died in the last round: her guns stayed where she fell. Bert lived, rifle in hand.
  game::WeaponInventory& fallen = h.core().players.at(ids[0]).inventory;
  fallen.pistol.reset();
  fallen.primary.reset();
  fallen.current_slot = game::WeaponSlot::Knife;
  h.core().game_state.get_player_mut(ids[0])->is_alive = false;
  game::WeaponInventory& survivor = h.core().players.at(ids[1]).inventory;
  survivor.primary = game::Weapon::full(game::WeaponType::Rifle);
  survivor.current_slot = game::WeaponSlot::Primary;

  h.core().match->execute_admin_line("changelevel test_deterministic");
  h.step(2);
  for (auto& p : peers) {
    p->drain(), p->clear();
    p->send(CM::ClientReady{h.core().map_sha256});
  }
  h.step(2);
  for (usize i = 0; i < peers.size(); ++i) {
    SCOPED_TRACE(i);
    peers[i]->drain();
    const auto baseline = peers[i]->last<proto::BaselineSnapshot>();
    ASSERT_TRUE(baseline.has_value());
    ASSERT_TRUE(baseline->inventory.pistol.has_value());
    EXPECT_EQ(baseline->inventory.pistol->type(), game::WeaponType::Pistol);
    EXPECT_FALSE(baseline->inventory.primary.has_value());
    EXPECT_EQ(baseline->inventory.current_slot, game::WeaponSlot::Pistol);
    EXPECT_TRUE(h.core().game_state.get_player(ids[i])->is_alive);
  }
}

}  // namespace
}  // namespace varlen::server
