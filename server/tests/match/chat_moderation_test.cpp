/*
 * Checks the chat text helpers with tables of input and expected output, then sends whole lines
 * through a match's handle_chat and reads the result from what the fake services recorded. Time
 * stands still unless a test adds to fake.clock, so the strike and flood windows can be tried to
 * the second. The penalty tests look at recorded bans, disconnects and chat lines, and use a
 * made-up word list in place of the match's own.
 */
#include "server/match/chat_moderation.hpp"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

// Made-up words stand in for the list.
const std::vector<std::string> kWords = {"blorp", "zintek"};

TEST(ChatModeration, Normalises) {
  // Look-alikes turn into letters ('1' and '!' both into 'i'), and anything with no letter, such
  // as '2' or the bytes of 'Ä', is dropped. A run of four shrinks to one, but a pair stays, so
  // "zoo" keeps its spelling and "b1!nk" keeps both i's.
  const std::pair<std::string_view, std::string_view> table[] = {
      {"BLORP", "blorp"}, {"b1!nk", "biink"}, {"$0 3@4 7 8", "soeaatb"}, {"bllllorp", "blorp"}, {"zoo", "zoo"},
      {"a-b c", "abc"},   {"Ärger2", "rger"},  {"", ""}};
  for (auto [in, out] : table) EXPECT_EQ(normalize_chat(in), out) << in;
}

TEST(ChatModeration, FindsListedWordsOnlyWhole) {
  // Single letters with spaces between them are joined before the comparison, longer pieces are
  // not: "b l o r p" is found and "zin tek" is not. A listed word inside a longer one, as in
  // "blorpish", is no hit.
  const std::pair<std::string_view, bool> table[] = {
      {"you BL0RP", true},      {"bloooRP,", true},   {"b l o r p", true}, {"z i n t e k now", true},
      {"blorpish", false},      {"b l o", false},     {"fine words", false}, {"zin tek", false}};
  for (auto [text, hit] : table) EXPECT_EQ(contains_hard_slur(text, kWords), hit) << text;
  EXPECT_FALSE(contains_hard_slur("blorp", {}));
}

TEST(ChatModeration, FindsLinks) {
  // A bare host needs more than one letter before the dot, and its ending must match in full:
  // "a.com" and "site.comx" fail, while "xy.gg" counts in the link test below. Brackets, a port, a
  // path or a fragment around the host do not hide it.
  const std::pair<std::string_view, bool> table[] = {
      {"see HTTP://x", true},        {"www.abc", true},       {"go to site.com now", true}, {"(shop.gg)", true},
      {"site.io/path?q=1", true},    {"site.tv:8080", true},  {"a.com", false},             {"file.txt", false},
      {"site.comx", false},          {"3.14", false},         {"end.", false},              {"a.b.c.d", false},
      {"my-site.stream#top", true},  {"www.", false}};
  for (auto [text, hit] : table) EXPECT_EQ(contains_link(text), hit) << text;
}

// Built in: thirteen words already normalised, five of four letters, two of five, four of six
// and two of seven; a file of the same form can stand in for them.
TEST(ChatModeration, TheBuiltInListHasItsWordsAndAFileCanStandInForIt) {
  std::map<usize, usize> by_length;
  for (const std::string_view word : kHardSlurList) {
    EXPECT_EQ(normalize_chat(word), word);
    ++by_length[word.size()];
  }
  EXPECT_EQ(by_length, (std::map<usize, usize>{{4, 5}, {5, 2}, {6, 4}, {7, 2}}));
  const torvu::test::ScratchFolder folder("varlen-match-words");
  const auto tmp = folder.path() / "words.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // loader opens the file. The comment line, the blank line and the carriage return must all be
  // absent from the result.
  std::ofstream(tmp) << "# c\nfine\n\nzorbquix\r\n";
  const auto words = load_hard_slur_list(tmp);
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(*words, (std::vector<std::string>{"fine", "zorbquix"}));
  // Opening the file again truncates it. One word that is not in normalised form rejects the whole
  // list; it is not just skipped.
  std::ofstream(tmp) << "# c\nfine\nNotNormal\n";
  EXPECT_FALSE(load_hard_slur_list(tmp));
}

TEST(ChatModeration, AMatchWatchesForTheBuiltInWordsAndAListThatCannotBeReadKeepsThem) {
  FakeServices fake;
  Match match(fake, MatchSettings{});
  EXPECT_EQ(match.moderation.hard_slur_list.size(), 13u);
  EXPECT_TRUE(contains_hard_slur("you GRALT now", match.moderation.hard_slur_list));
  // A copy, so that the comparison after the failed load is of contents and would notice a list
  // that had been emptied or partly replaced.
  const std::vector<std::string> before = match.moderation.hard_slur_list;
  EXPECT_FALSE(match.moderation.load_word_list(std::filesystem::temp_directory_path() / "varlen-no-such-list.txt"));
  EXPECT_EQ(match.moderation.hard_slur_list, before) << "the check stays on";
}

// One player on each team and two spectators, with the match's list swapped for kWords.
struct Room {
  Room() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red, "Ann");
    fake.add(2, Team::Blue, "Ben");
    fake.add(3, Team::Spectator, "Sam");
    fake.add(4, Team::Spectator, "Sue");
    match.moderation.hard_slur_list = kWords;
  }
  // Has to stay above match: members are built in declaration order, and the match is constructed
  // from this object.
  FakeServices fake;
  Match match;
  void say(u32 id, std::string_view text, bool team = false) { match.moderation.handle_chat(PlayerId(id), text, team); }
};

TEST(ChatModeration, RelaysToTheTeamOrEveryone) {
  Room r;
  r.say(3, "spectators only", true);
  std::vector<PlayerId> to;
  for (const auto& s : r.fake.sent) {
    // Stops the test before the dereference below, because a message to all has no recipient.
    ASSERT_EQ(s.kind, testing::Sent::Kind::ReliableOne);
    to.push_back(*s.to);
  }
  EXPECT_EQ(to, (std::vector<PlayerId>{PlayerId(3), PlayerId(4)}));
  r.fake.clear_sent();
  r.say(1, std::string(300, 'x'));
  const auto lines = r.fake.all<proto::ServerMessage::Chat>();
  // One message in total shows that a line for everybody goes out as a single broadcast, not as
  // one send per player.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text.size(), 256u);
  EXPECT_EQ(lines[0].name, "Ann");
}

TEST(ChatModeration, WindowsAndBans) {
  {
    SCOPED_TRACE("four slur lines within a minute ban");
    Room r;
    for (int i = 0; i < 3; ++i) r.say(1, "blorp");
    EXPECT_TRUE(r.fake.bans.empty());
    r.fake.clock += std::chrono::seconds(59);
    r.say(1, "blorp");
    ASSERT_EQ(r.fake.bans.size(), 1u);
    EXPECT_EQ(r.fake.bans[0].reason, proto::BanAnnounceReason::ToxicChat);
    EXPECT_EQ(r.fake.disconnected, std::vector<PlayerId>{PlayerId(1)});
  }
  {
    SCOPED_TRACE("a strike a minute old no longer counts");
    Room r;
    r.say(1, "blorp");
    r.fake.clock += std::chrono::seconds(30);
    r.say(1, "blorp");
    r.say(1, "blorp");
    // The strikes fall at 0, 30, 30 and 60 seconds. At 60 the first is exactly a minute old and is
    // dropped, which leaves three, one short of a ban.
    r.fake.clock += std::chrono::seconds(30);
    r.say(1, "blorp");
    EXPECT_TRUE(r.fake.bans.empty());
    EXPECT_EQ(r.match.moderation.slur_strikes[PlayerId(1)].size(), 3u);
  }
  {
    SCOPED_TRACE("the 25th line in 15 s is a flood; commands do not count");
    Room r;
    // If commands counted, these ten and the 24 lines after them would make 34 and pass the limit
    // of 25 early.
    for (int i = 0; i < 10; ++i) r.say(2, "/help");
    for (int i = 0; i < 24; ++i) r.say(2, "hi");
    EXPECT_TRUE(r.fake.bans.empty());
    r.say(2, "hi");
    ASSERT_EQ(r.fake.bans.size(), 1u);
    EXPECT_EQ(r.fake.bans[0].reason, proto::BanAnnounceReason::ChatSpam);
  }
  {
    SCOPED_TRACE("eight links");
    Room r;
    // Eight lines are far below the flood limit of 25, so the ban has to come from the links.
    for (int i = 0; i < 8; ++i) r.say(2, "join xy.gg");
    ASSERT_EQ(r.fake.bans.size(), 1u);
    EXPECT_EQ(r.fake.chats.back().second, "[MODERATION] banned Ben");
  }
}

}  // namespace
}  // namespace varlen::server::match
