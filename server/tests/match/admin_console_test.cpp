/*
 * Runs admin commands against a match built on fake services and compares what the operator sees,
 * what players see in chat and what changes in the match. Most tests parse a line, hand the
 * command to the executor and read the captured output. The last test takes the two routes the
 * server uses instead: a raw line given to the match, and a reader's queue drained by it.
 */
#include "server/match/admin_console.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

struct Console {
  // The print callback keeps a pointer to this object, so a Console has to stay where it was built
  // and must not be copied or moved.
  explicit Console(game::GameMode mode = game::GameMode::Casual) : match(fake, settings(mode)) {
    match.admin.print = [this](std::string_view line) { out.emplace_back(line); };
  }
  static MatchSettings settings(game::GameMode mode) {
    MatchSettings c;
    c.mode = mode;
    return c;
  }
  // Declared before the match because the match is constructed with it; members are built in this
  // order and destroyed in reverse.
  FakeServices fake;
  Match match;
  std::vector<std::string> out;

  void run(std::string_view line) {
    auto parsed = parse_admin_command(line);
    // A failed ASSERT leaves this helper but not the calling test, whose later expectations still
    // run.
    ASSERT_TRUE(parsed && *parsed) << line;
    // Printed lines and recorded messages are dropped before each command, so expectations after a
    // run see that command's output alone.
    out.clear();
    fake.clear_sent();
    match.admin.execute_admin_command(std::move(**parsed));
  }
  std::vector<std::string> chats() const {
    std::vector<std::string> v;
    for (const auto& [to, text] : fake.chats) v.push_back(text);
    return v;
  }
};

TEST(AdminConsole, ResolvesIdsAndNameParts) {
  Console c;
  c.fake.add(7, Team::Red, "Bob");
  c.fake.add(8, Team::Red, "BOBBY");
  c.fake.add(9, Team::Blue, "xbobx");
  c.fake.add(10, Team::Blue, "Änne");
  c.fake.add(11, Team::Blue, "agent-7");
  // A target that reads as a number is an id: "7" gives #7 although "agent-7" contains it too, and
  // "12" is reported as a missing id. "-7" is no id and falls through to the name search. Names
  // match on any part, ignoring case, and an exact match gets no preference: "Bob" stays ambiguous
  // beside BOBBY and xbobx.
  const std::pair<std::string_view, std::string> table[] = {
      {"7", "#7"},
      {"+7", "#7"},
      {"12", "no player with id #12"},
      {"bob", "ambiguous 'bob' — matches: Bob, BOBBY, xbobx"},
      {"Bob", "ambiguous 'Bob' — matches: Bob, BOBBY, xbobx"},
      {"bobb", "#8"},
      {"ä", "#10"},
      {"-7", "#11"},
      {"zed", "no player matching 'zed'"},
  };
  for (const auto& [target, expected] : table) {
    auto r = c.match.admin.resolve_player_arg(target);
    EXPECT_EQ(r ? r->to_string() : r.error(), expected) << target;
  }
}

TEST(AdminConsole, ListsPlayersInColumns) {
  Console c;
  c.fake.add(1, Team::Red, "Alice");
  c.fake.add(2, Team::Blue, "A_very_long_player_name_x", false);
  c.fake.add(3, Team::Spectator, "Carl");
  // Health is rounded, not cut off, in the table: 37.6 shows as 38.
  c.fake.rec(1).health = 37.6f;
  c.run("list");
  // The name column is 20 characters wide. The 25-character name is cut to 19 plus the ellipsis,
  // which has to count as one character and not as its three UTF-8 bytes for the columns to line
  // up. Trailing blanks are part of the expected rows.
  const std::vector<std::string> expected = {
      "[admin] 3 player(s):",
      "   id name                 team  hp          $   k/d  /a  ",
      "   #1 Alice                RED   38        800   0/0  /0  ",
      "   #2 A_very_long_player_… BLUE  DEAD      800   0/0  /0  ",
      "   #3 Carl                 SPEC  100       800   0/0  /0  ",
  };
  EXPECT_EQ(c.out, expected);
  Console empty;
  empty.run("ls");
  EXPECT_EQ(empty.out, std::vector<std::string>{"[admin] no players connected"});
}

TEST(AdminConsole, CommandOutputLines) {
  struct Case {
    const char* line;
    std::vector<std::string> printed;
    std::vector<std::string> chats;
  };
  // Ghost has a player record but no client, so status reports players=2 while the team counts add
  // up to 3, and kick and ban find nobody to act on. A team size of 1 means a cap of 2 in total;
  // the largest 64-bit size could not be doubled without overflow and is refused.
  const std::vector<Case> cases = {
      {"status", {"[admin] map=data/maps/alpha/map_baked.glb phase=Warmup round=0 score=0-0 players=2 (red=1 blue=0 spec=2) sides_swapped=false"}, {}},
      {"say hello  all", {"[admin] broadcast: hello  all"}, {"[ADMIN] hello  all"}},
      {"kick Ann", {"[admin] kicking Ann (#1)"}, {"[ADMIN] kicked Ann"}},
      {"kick Ghost", {"[admin] no socket for player id #5"}, {}},
      {"kick nobody", {"[admin] no player matching 'nobody'"}, {}},
      {"money Ann 20000", {"[admin] set money for Ann (#1) = 20000"}, {}},
      {"money_all 500", {"[admin] set money for 3 player(s) = 500"}, {"[ADMIN] set all money to $500"}},
      {"slay Ann", {"[admin] slay Ann (#1)"}, {"[ADMIN] slayed Ann"}},
      {"slay Ghost", {"[admin] Ghost (#5) is already dead"}, {}},
      {"team_switch Ann red", {"[admin] #1 is already on Red"}, {}},
      {"team_switch Ann blue", {"[admin] team_switch Ann (#1) → Blue"}, {"[ADMIN] moved Ann to BLUE"}},
      {"team_size 1", {"[admin] team_size 5 -> 1"}, {"[ADMIN] team size is now 1 (cap 2 total)"}},
      {"team_size 18446744073709551615", {"[admin] team_size: refusing 18446744073709551615 (too large)"}, {}},
      {"end_round blue", {"[admin] end_round → Blue"}, {"[ADMIN] forcing round win to BLUE"}},
      {"skip_round", {"[admin] skip_round"}, {"[ADMIN] skipping round"}},
      {"force_start", {"[admin] force_start is comp-only (casual uses wall-clock warmup)"}, {}},
      {"changelevel nowhere", {"[admin] map not found: data/maps/nowhere/map_baked.glb"}, {}},
      {"maps", {"[admin] no maps found in data/maps/"}, {}},
      {"ban Ghost", {"[admin] no client slot for player id #5 — bots can't be banned"}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    // A fresh match for each case keeps kicks, deaths and settings from leaking into the next one.
    Console c;
    c.fake.add(1, Team::Red, "Ann");
    c.fake.add(2, Team::Spectator, "Spec");
    c.fake.state.add_player(PlayerId(5), "Ghost", Team::Spectator, {});  // no client: a bot
    // Being dead already leads slay to its refusal instead of a second death.
    c.fake.rec(5).is_alive = false;
    c.run(k.line);
    EXPECT_EQ(c.out, k.printed);
    EXPECT_EQ(c.chats(), k.chats);
  }
}

TEST(AdminConsole, CommandEffects) {
  // The steps below share one match and depend on their order. Comp mode is needed because
  // force_start is refused in casual.
  Console c(game::GameMode::Comp);
  c.fake.add(1, Team::Red, "Ann");
  c.fake.add(2, Team::Blue, "Ben");
  c.run("money Ann 20000");
  // The balance lives both in the player record and in the server player, and the two must agree
  // after the command.
  EXPECT_EQ(c.fake.rec(1).money, kMoneyCap);
  EXPECT_EQ(c.fake.sp(1).money, kMoneyCap);
  ASSERT_EQ(c.fake.money_updates.size(), 1u);
  // The reported change is taken from the capped balance, not from the requested 20000: the cap
  // minus the 800 the player started with.
  EXPECT_EQ(c.fake.money_updates[0],
            (FakeServices::Money{PlayerId(1), kMoneyCap, static_cast<i32>(kMoneyCap) - 800, proto::MoneyReason::Admin}));
  c.run("team_size 1");
  EXPECT_EQ(c.match.settings.team_size, 1u);
  // With one player on each side the size 1 was accepted. A second Red player makes the same
  // command a shrink below the current roster, so it is refused.
  c.fake.add(3, Team::Red, "Cat");
  c.run("team_size 1");
  EXPECT_EQ(c.out, std::vector<std::string>{"[admin] team_size: refusing shrink to 1 (current red=2 blue=1); kick first"});
  c.run("force_start");
  EXPECT_EQ(c.match.record().phase, RoundState::BuyPhase);
  EXPECT_EQ(c.match.record().round_number, 1u);
  // The first force_start has already moved the match out of Warmup, so repeating it must change
  // nothing and just name the current state.
  c.run("force_start");
  EXPECT_EQ(c.out, std::vector<std::string>{"[admin] force_start: not in Warmup (state=BuyPhase)"});
  c.run("end_match red");
  EXPECT_EQ(c.match.record().phase, RoundState::MatchEnd);
  // Restarting from MatchEnd has to undo the end as well: the round number goes back to 1 and the
  // countdown after the match is cleared, so it cannot fire during the new match.
  c.run("restart_match");
  EXPECT_EQ(c.match.record().phase, RoundState::BuyPhase);
  EXPECT_EQ(c.match.record().round_number, 1u);
  EXPECT_FALSE(c.match.record().post_match_countdown);
  c.run("slay Ann");
  EXPECT_FALSE(c.fake.rec(1).is_alive);
  EXPECT_EQ(c.fake.all<proto::ServerMessage::PlayerDied>().back().kill_type, KillType{KillType::KillZone{}});
}

TEST(AdminConsole, BanShowsOnlyHashedIdentities) {
  Console c;
  c.fake.add(1, Team::Red, "Ann");
  c.fake.client_table[0].mac = "aa:bb:cc:dd:ee:ff";
  c.run("ban Ann cheating");
  ASSERT_EQ(c.out.size(), 2u);
  // The whole line is compared, so both the client id and the mac must appear as short hashes. The
  // search below also states outright that the raw id is absent.
  EXPECT_EQ(c.out[0], "[admin] banning Ann (" + short_hash("client-1") + ", mac '" + short_hash("aa:bb:cc:dd:ee:ff") +
                          "'): cheating");
  EXPECT_EQ(c.out[0].find("client-1"), std::string::npos);
  // A ban ends in an ordinary kick, which prints its own line and disconnects the player.
  EXPECT_EQ(c.out[1], "[admin] kicking Ann (#1)");
  ASSERT_EQ(c.fake.bans.size(), 1u);
  EXPECT_EQ(c.fake.bans[0].reason, proto::BanAnnounceReason::Admin);
  EXPECT_EQ(c.fake.disconnected, std::vector<PlayerId>{PlayerId(1)});
  ASSERT_EQ(c.fake.count<proto::ServerMessage::PlayerLeft>(), 1u);
  EXPECT_EQ(c.fake.sent.back().kind, testing::Sent::Kind::Direct);
}

// Covers letters outside ASCII in Latin, Greek and Cyrillic, which a conversion byte by byte would
// leave unchanged. The ß is lower case already and stays as it is.
TEST(AdminConsole, LowerCasesNameLetters) {
  EXPECT_EQ(lower_case_name("ÄÖÜ Straße"), "äöü straße");
  EXPECT_EQ(lower_case_name("ŁÓDŹ"), "łódź");
  EXPECT_EQ(lower_case_name("ΣΩ Жук"), "σω жук");
}

}  // namespace
}  // namespace varlen::server::match

namespace varlen::server::match {
namespace {

// The core's side of the console: lines as the reader reads them, and the reader's queue
// drained on the server thread.
TEST(AdminConsole, LinesAndTheReaderQueueReachTheExecutor) {
  Console c;
  c.fake.add(7, Team::Red, "Bob");
  c.match.execute_admin_line("say  hi\n");
  c.match.execute_admin_line("   ");
  c.match.execute_admin_line("frobnicate");
  // Two lines for three inputs: the blank one prints nothing, while the unknown command reports
  // its error through the same printer.
  ASSERT_EQ(c.out.size(), 2u);
  EXPECT_EQ(c.out[0], "[admin] broadcast: hi");
  EXPECT_TRUE(c.out[1].starts_with("[admin] ")) << c.out[1];
  EXPECT_EQ(c.chats(), std::vector<std::string>{"[ADMIN] hi"});

  c.out.clear();
  AdminChannel channel;
  std::FILE* in = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fputs("kick bob\nnot a command\nsay bye\n", in);
  // The position is back at the start for the reader; without this it would begin at the end of
  // the text just written.
  std::rewind(in);
  // The reader runs to the end of the file here, on the same thread, so both valid commands are
  // waiting before the match drains them. The refused line goes to err and takes no place in the
  // queue.
  run_admin_reader(in, err, channel);
  c.match.run_admin_commands(channel);
  EXPECT_EQ(c.fake.disconnected, std::vector<PlayerId>{PlayerId(7)});
  EXPECT_EQ(c.chats().back(), "[ADMIN] bye");
  // Draining hands the commands over once; a second drain finds nothing.
  EXPECT_TRUE(channel.drain().empty());
  std::fclose(in);
  std::fclose(err);
}

}  // namespace
}  // namespace varlen::server::match
