/*
 * Checks the map vote from the list of map folders to the change of map. Small map folders are
 * written to disk, a ballot is opened, votes are given by position on the ballot, and ticks run
 * until the vote closes. The winner then leads either to a reload, which has the clients rejoin,
 * or to a fresh match on the same map. Further tests cover a reload that fails and the choice of a
 * ballot from a catalogue too large for one.
 */
#include "server/match/voting.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace fs = std::filesystem;
namespace proto = game::protocol;

// A data folder with the named maps, written by the test.
struct Maps {
  explicit Maps(std::initializer_list<const char*> names) {
    // The process id keeps test programs running side by side apart. Within one process the path
    // is the same each time, so two of these must not be alive together: the second would wipe the
    // first.
    root = fs::temp_directory_path() / ("varlen_match_maps_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* n : names) {
      fs::create_directories(root / "data" / "maps" / n);
      std::ofstream(root / "data" / "maps" / n / "map_baked.glb") << "glb";
    }
    // A folder without a map_baked.glb, which the catalogue must leave out.
    fs::create_directories(root / "data" / "maps" / "nomap");
  }
  ~Maps() { fs::remove_all(root); }
  fs::path root;
};

TEST(MapVoting, CatalogueSkipsHiddenAndTestFolders) {
  Maps m({"beta", "alpha", "_hidden", "my_test", "test_one", "gamma"});
  // The names come back sorted, whatever order the folders were made in.
  EXPECT_EQ(list_catalog_maps(m.root.string()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_TRUE(list_catalog_maps("/nonexistent-varlen-root").empty());
}

struct Vote {
  Vote() : maps({"alpha", "beta", "gamma"}), match(fake, MatchSettings{}) {
    // The match is already built at this point, so the folder and the current map must be in place
    // before a vote is started, not before the match is constructed.
    fake.root = maps.root.string();
    fake.map_path = catalog_map_path("beta");
    fake.add(1, Team::Red);
    fake.add(2, Team::Blue);
    fake.add(3, Team::Spectator);
  }
  Maps maps;
  FakeServices fake;
  Match match;
  void finish() {
    // The bound of 3841 ticks keeps a vote that fails to close from hanging the test.
    for (int i = 0; i < 20 * 192 + 1 && match.map_voting.is_open(); ++i) match.map_voting.tick();
  }
};

TEST(MapVoting, TheCurrentMapLeadsAndBallotsTally) {
  Vote v;
  v.match.map_voting.start_map_vote();
  ASSERT_TRUE(v.match.map_voting.is_open());
  EXPECT_EQ(v.match.map_voting.map_vote->maps, (std::vector<std::string>{"beta", "alpha", "gamma"}));
  v.match.map_voting.handle_map_vote(PlayerId(1), 2, true);
  v.match.map_voting.handle_map_vote(PlayerId(1), 2, true);  // again: nothing
  v.match.map_voting.handle_map_vote(PlayerId(3), 2, true);  // spectators vote too
  v.match.map_voting.handle_map_vote(PlayerId(2), 9, true);  // out of range
  const auto tallies = v.fake.all<proto::ServerMessage::MapVoteTally>();
  // Four votes are sent but two tallies go out: the repeated vote and the one out of range change
  // nothing, so they are not broadcast.
  ASSERT_EQ(tallies.size(), 2u);
  EXPECT_EQ(tallies.back().tallies, (std::vector<u32>{0, 0, 2}));
}

TEST(MapVoting, TiesGoToTheLaterMapAndAChangeKeepsEveryone) {
  Vote v;
  v.fake.rec(1).kills = 5;
  v.match.map_voting.start_map_vote();
  v.match.map_voting.handle_map_vote(PlayerId(1), 1, true);
  // One vote each for alpha at 1 and gamma at 2. The tie goes to the higher position on the
  // ballot.
  v.match.map_voting.handle_map_vote(PlayerId(2), 2, true);
  v.finish();
  EXPECT_EQ(v.fake.all<proto::ServerMessage::MapVoteResult>().back().map_name, "gamma");
  EXPECT_EQ(v.fake.map_path, catalog_map_path("gamma"));
  // The change of map resets kills, money and life but keeps the teams, and the spectator is not
  // brought to life.
  EXPECT_EQ(v.fake.rejoins, 1);
  EXPECT_EQ(v.fake.rec(1).kills, 0u);
  EXPECT_EQ(v.fake.rec(1).money, 800u);
  EXPECT_TRUE(v.fake.rec(1).is_alive);
  EXPECT_FALSE(v.fake.rec(3).is_alive);
  EXPECT_EQ(v.fake.rec(1).team, Team::Red);
}

// The tick writes each player's movement state into his record: a change of map that left the
// old match's wounds, death or crouch there would bring them back on the new map.
TEST(MapVoting, AChangeOfMapLeavesEveryPlayerWholeAndStandingWhateverTheLastMatchLeft) {
  struct Case {
    const char* name;
    u32 id;
    f32 health;
    bool alive;
    f32 crouch;
    bool alive_after;  // a spectator stays out of the world
  };
  const Case cases[] = {
      {"wounded and crouched", 1, 41.0f, true, 1.0f, true},
      {"dead at the match's end", 2, 0.0f, false, 0.0f, true},
      {"spectator", 3, 100.0f, false, 0.0f, false},
  };
  Vote v;
  for (const Case& c : cases) {
    // This is the simulation's state, held apart from the record that rec() returns. Each field
    // checked later, apart from team and grounded, is given a leftover value in at least one case.
    game::PlayerState& s = v.fake.players.at(PlayerId(c.id)).state;
    s.health = game::Hp(c.health);
    s.is_alive = c.alive;
    s.crouch_progress = c.crouch;
    s.is_crouching = c.crouch > 0.0f;
    s.velocity = game::WorldVec(3.0f, 0.0f, 1.0f);
    s.pitch = 0.4f;
    s.respawn_timer = 2.0f;
    s.wall_contact_normals.push_back(game::WorldVec(1.0f, 0.0f, 0.0f));
  }
  ASSERT_TRUE(v.match.map_voting.reload_map(catalog_map_path("gamma")));
  for (const Case& c : cases) {
    const game::PlayerState& s = v.fake.players.at(PlayerId(c.id)).state;
    // The spectator goes in with 100 health and must come out with none, since he is not in the
    // world.
    EXPECT_EQ(s.health.get(), c.alive_after ? 100.0f : 0.0f) << c.name;
    EXPECT_EQ(s.is_alive, c.alive_after) << c.name;
    EXPECT_EQ(s.team, v.fake.rec(c.id).team) << c.name << ": a player's team is his still";
    EXPECT_EQ(s.crouch_progress, 0.0f) << c.name;
    EXPECT_FALSE(s.is_crouching) << c.name;
    EXPECT_EQ(s.velocity.vec(), glm::vec3(0.0f)) << c.name;
    EXPECT_EQ(s.pitch, 0.0f) << c.name;
    EXPECT_EQ(s.respawn_timer, 0.0f) << c.name;
    EXPECT_TRUE(s.wall_contact_normals.empty()) << c.name;
    EXPECT_FALSE(s.is_grounded) << c.name << ": in the air until the first step on the new map";
  }
}

TEST(MapVoting, AMapThatFailsToLoadLeavesTheOldOneRunning) {
  Vote v;
  // The loader keeps failing for the rest of the test, so both the direct reload and the one after
  // the vote run into it.
  v.fake.world_loader = [](const std::string&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("bad glb"));
  };
  v.fake.rec(1).kills = 5;
  auto r = v.match.map_voting.reload_map(catalog_map_path("gamma"));
  EXPECT_FALSE(r);
  // A failed load must leave the match untouched: the path still names beta, nobody is made to
  // rejoin and the kills stand. The players are told in chat.
  EXPECT_EQ(v.fake.map_path, catalog_map_path("beta"));
  EXPECT_EQ(v.fake.rejoins, 0);
  EXPECT_EQ(v.fake.rec(1).kills, 5u);
  ASSERT_FALSE(v.fake.chats.empty());
  // A failed change after a vote replays the match here instead.
  v.match.map_voting.start_map_vote();
  v.match.map_voting.handle_map_vote(PlayerId(1), 2, true);
  v.finish();
  EXPECT_EQ(v.match.record().phase, RoundState::BuyPhase);
  EXPECT_EQ(v.match.record().round_number, 1u);
}

TEST(MapVoting, TheWinnerOnTheCurrentMapIsAReMatch) {
  Vote v;
  v.fake.rec(2).score = 7.0f;
  v.match.map_voting.start_map_vote();
  // Position 0 is the map being played, so this vote asks for it again. Scores and rounds restart
  // without a reload.
  v.match.map_voting.handle_map_vote(PlayerId(2), 0, true);
  v.finish();
  EXPECT_EQ(v.fake.rejoins, 0);
  EXPECT_EQ(v.fake.rec(2).score, 0.0f);
  EXPECT_EQ(v.match.record().round_number, 1u);
}

TEST(MapVoting, LargeCataloguesMixTopRatedAndFreshMaps) {
  Maps m({"m01", "m02", "m03", "m04", "m05", "m06", "m07", "m08", "m09", "m10", "m11"});
  FakeServices fake;
  fake.root = m.root.string();
  fake.map_path = "custom/place/map.glb";  // not a catalogue map: never offered
  Match match(fake, MatchSettings{});
  const std::vector<std::string> names = list_catalog_maps(fake.root);
  // With no votes on record no map outranks another, and the five top places go to the first five
  // names. The other five places are filled from the six maps left.
  const std::vector<MapVoteStatsView> history;
  const auto ballot = match.map_voting.build_vote_catalog(names, &history);
  ASSERT_EQ(ballot.size(), 10u);
  std::set<std::string> set(ballot.begin(), ballot.end());
  // Ten distinct names in a set mean that no map was offered twice.
  EXPECT_EQ(set.size(), 10u);
  for (const char* top : {"m01", "m02", "m03", "m04", "m05"}) EXPECT_TRUE(set.contains(top)) << top;
  EXPECT_EQ(ballot, match.map_voting.build_vote_catalog(names, &history));  // same clock, same ballot
}

}  // namespace
}  // namespace varlen::server::match
