/*
 * Checks how operator input becomes admin commands. Table rows go through one helper that flattens
 * the parser's result, an error, nothing or a command, into a string, so every outcome is compared
 * the same way. The reader tests run the whole read loop over in-memory streams while the fixture
 * is being built, then compare the text shown to the operator and drain the channel for what was
 * queued.
 */
#include "server/match/admin_command.hpp"

#include <cstdio>

#include <gtest/gtest.h>

namespace varlen::server::match {
namespace {

// Input line to the command's debug form, "" for nothing, or "error: " and the operator's text.
std::string parsed(std::string_view line) {
  // The result has two layers: the outer one carries the error, the inner one is empty for a blank
  // line. Both have to be tested before the double dereference reaches a command.
  auto r = parse_admin_command(line);
  if (!r) return "error: " + r.error();
  return *r ? admin_command_debug(**r) : "";
}

TEST(AdminCommand, LinesToCommandsOrErrors) {
  // Rows worth keeping: a target may contain spaces where the last word is the argument, so "money
  // Big Bob 500" splits before 500. For ban the target ends at the first space, so "ban Bob
  // spamming" keeps the second space in the reason. Amounts stop at 4294967295 and sizes at
  // 18446744073709551615; one more gives the usage text instead of wrapping round.
  const std::pair<std::string_view, std::string_view> table[] = {
      {"", ""},
      {" \t \r\n", ""},
      {"HELP", "Help"},
      {"Help", "Help"},
      {"?", "Help"},
      {"h\r\n", "Help"},
      {"ls", "ListPlayers"},
      {"players", "ListPlayers"},
      {"status extra words", "Status"},
      {"info", "Status"},
      {"maps", "ListMaps"},
      {"FOO bar", "error: unknown command 'foo' — try `help`"},
      {"say", "error: usage: say <message>"},
      {"say  hello   world ", "Say { message: \"hello   world\" }"},
      {"Kick Bob", "Kick { target: \"Bob\" }"},
      {"kick Big Bob", "Kick { target: \"Big Bob\" }"},
      {"kick", "error: usage: kick <id|name>"},
      {"ban", "error: usage: ban <id|name> [reason]"},
      {"ban Bob", "Ban { target: \"Bob\", reason: \"banned by admin\" }"},
      {"ban Bob  spamming", "Ban { target: \"Bob\", reason: \" spamming\" }"},
      {"ban Bob spam and abuse", "Ban { target: \"Bob\", reason: \"spam and abuse\" }"},
      {"unban", "error: usage: unban <user_id|name>"},
      {"unban u-17", "Unban { key: \"u-17\" }"},
      {"sus", "Suspicion"},
      {"changelevel", "error: usage: changelevel <map_name> (see `maps`)"},
      {"map dust", "ChangeLevel { map: \"dust\" }"},
      {"changelevel dust", "ChangeLevel { map: \"dust\" }"},
      {"restart", "RestartRound"},
      {"restartmatch", "RestartMatch"},
      {"end_round", "error: usage: end_round <red|blue>"},
      {"end_round green", "error: usage: end_round <red|blue>"},
      {"end_round  BLUE ", "EndRound(Blue)"},
      {"endmatch r", "EndMatch(Red)"},
      {"halftime", "HalfTime"},
      {"money 500", "error: usage: money <id|name> <amount>"},
      {"money Big Bob 500", "Money { target: \"Big Bob\", amount: 500 }"},
      {"money Bob +5", "Money { target: \"Bob\", amount: 5 }"},
      {"money Bob -5", "error: usage: money <id|name> <amount>"},
      {"money Bob 5x", "error: usage: money <id|name> <amount>"},
      {"money Bob +", "error: usage: money <id|name> <amount>"},
      {"money Bob 4294967296", "error: usage: money <id|name> <amount>"},
      {"money Bob 4294967295", "Money { target: \"Bob\", amount: 4294967295 }"},
      {"money_all", "error: usage: money_all <amount>"},
      {"money_all ten", "error: usage: money_all <amount>"},
      {"moneyall 16000", "MoneyAll { amount: 16000 }"},
      {"kill Bob", "Slay { target: \"Bob\" }"},
      {"slay", "error: usage: slay <id|name>"},
      {"team_switch Bob green", "error: team must be red or blue"},
      {"team_switch red", "error: usage: team_switch <id|name> <red|blue>"},
      {"team_switch Bob R", "TeamSwitch { target: \"Bob\", team: Red }"},
      {"switchteam Big Bob blue", "TeamSwitch { target: \"Big Bob\", team: Blue }"},
      {"team_size 0", "error: team_size must be > 0"},
      {"team_size -1", "error: usage: team_size <n>"},
      {"teamsize 18446744073709551615", "TeamSize { size: 18446744073709551615 }"},
      {"team_size 18446744073709551616", "error: usage: team_size <n>"},
      {"skipround", "SkipRound"},
      {"force_start", "ForceStart"},
      {"\u00a0kick\u2003Bob\u3000", "Kick { target: \"Bob\" }"},
  };
  for (auto [line, expected] : table) EXPECT_EQ(parsed(line), expected) << "line '" << line << "'";
}

// Surrounding blanks and case are ignored and one letter is enough. Other words give no team
// rather than a default one.
TEST(AdminCommand, TeamWords) {
  EXPECT_EQ(parse_team(" RED "), Team::Red);
  EXPECT_EQ(parse_team("b"), Team::Blue);
  EXPECT_EQ(parse_team(""), std::nullopt);
  EXPECT_EQ(parse_team("spectator"), std::nullopt);
}

TEST(AdminCommand, HelpTextHasItsTwentyThreeLines) {
  usize lines = 0;
  // The comparison adds 0 or 1. The text ends in a line feed, so the count of line feeds equals
  // the count of lines.
  for (char c : kAdminHelp) lines += c == '\n';
  EXPECT_EQ(lines, 23u);
  EXPECT_TRUE(kAdminHelp.starts_with("admin commands (beta console):\n help show this text\n"));
  EXPECT_TRUE(kAdminHelp.ends_with(" force_start comp-only: bypass ready-up, start match with current roster\n"));
}

// The reader over in-memory streams: what it queues and what the operator sees.
struct Reader {
  explicit Reader(const std::string& input) {
    in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    // The stream allocates and grows the buffer itself; buf and len can be relied on only after a
    // flush or close. That is why the output is copied after fclose, and why the buffer is then
    // released with free.
    err = open_memstream(&buf, &len);
    run_admin_reader(in, err, channel);
    std::fclose(in);
    std::fclose(err);
    output.assign(buf, len);
    std::free(buf);
  }
  std::FILE* in = nullptr;
  std::FILE* err = nullptr;
  char* buf = nullptr;
  usize len = 0;
  AdminChannel channel;
  std::string output;
};

TEST(AdminReader, PromptsQueuesAndReportsRefusals) {
  Reader r("help\n\nfoo\nkick Bob\r\n");
  // Four input lines give five prompts, because one more is printed before the read that finds the
  // end of input. The empty line neither queues nor reports anything.
  EXPECT_EQ(r.output, "admin> admin> admin> [admin] unknown command 'foo' — try `help`\nadmin> admin> ");
  auto queued = r.channel.drain();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(admin_command_debug(queued[0]), "Help");
  EXPECT_EQ(admin_command_debug(queued[1]), "Kick { target: \"Bob\" }");
}

TEST(AdminReader, EndsQuietlyAtEndOfInputAndLoudlyOnBadBytes) {
  EXPECT_EQ(Reader("").output, "admin> ");
  Reader bad("say hi\nsay \xff\xfe\nsay after\n");
  // The bad line ends the loop: no third prompt follows and "say after" is not queued, which
  // leaves just the command from the first line.
  EXPECT_EQ(bad.output, "admin> admin> [admin] stdin read error: stream did not contain valid UTF-8\n");
  EXPECT_EQ(bad.channel.drain().size(), 1u);
}

TEST(AdminReader, ALastLineWithoutLineFeedStillCounts) {
  Reader r("status");
  EXPECT_EQ(r.channel.drain().size(), 1u);
}

}  // namespace
}  // namespace varlen::server::match
