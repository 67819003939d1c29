/*
 * Checks how a command line becomes a ClientConfig, or an exit with a status and the exact text
 * for each output stream. Most tests are tables: each row is parsed in this process and compared
 * with a field, a message or a whole result, with a trace naming the row in the larger tables. The
 * help text is read back and its options are fed to the parser again, so the two cannot drift
 * apart. The process tests then repeat some cases in child processes to check real exit codes and
 * streams, and the last groups call the value readers and the machine address lookup directly.
 */
#include "client/config/client_config.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config_test_support.hpp"
#include "game/log.hpp"

namespace varlen::client {
namespace client_config_test {

using game::Team;
namespace log = game::log;

std::expected<ClientConfig, CommandLineExit> parse(std::vector<std::string> args) {
  return parse_command_line(args);
}

// For arguments that should be accepted. A refusal is recorded as a failure with its error text,
// and a default config is returned so that the caller's checks can still run.
ClientConfig parsed(std::vector<std::string> args) {
  auto config = parse(args);
  EXPECT_TRUE(config.has_value()) << (config ? "" : config.error().err);
  return config ? *config : ClientConfig{};
}

// The whole error output of a refusal, so the tables below need to hold only the middle part, such
// as "unexpected argument '-x' found".
std::string usage_block(std::string_view message) {
  return fmt::format("error: {}\n\n{}\n\nFor more information, try '--help'.\n", message,
                     command_line_usage());
}

TEST(CommandLine, NoArgumentsGiveTheDefaults) {
  // Only these four fields are set by hand. The others keep the struct's own defaults, so the
  // comparison also fails if the parser's default for one of them differs from the struct's.
  ClientConfig expected;
  expected.server_addr = "127.0.0.1:27015";
  expected.player_name = "Player";
  expected.debug_output_dir = "debug_output";
  expected.update_url = VARLEN_DEFAULT_UPDATE_URL;
  EXPECT_EQ(parsed({}), expected);
  // These look at the struct's defaults, which the equality above has already tied to the parsed
  // result.
  EXPECT_EQ(expected.preferred_team, Team::Spectator);
  EXPECT_EQ(expected.debug_cam, DebugCamMode::First);
}

TEST(CommandLine, ValuesAliasesAndTheFlagFormsWin) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const ClientConfig&)> check;
  };
  // The bytes ff and fe cannot occur in UTF-8. A path option must carry them through unchanged,
  // while the player name is refused for such a byte in the refusals table below.
  const std::string not_utf8 = "maps/\xff\xfe.glb";
  const Case cases[] = {
      {{"10.0.0.1:27016", "Ann"},
       [](const ClientConfig& c) {
         EXPECT_EQ(c.server_addr, "10.0.0.1:27016");
         EXPECT_EQ(c.player_name, "Ann");
       }},
      {{"10.0.0.1:27016", "Ann", "--server", "10.0.0.2:1", "--name=Bo"},
       [](const ClientConfig& c) {
         // The flag wins over the positional value even though both are given, and it is not
         // reported as a repeated argument.
         EXPECT_EQ(c.server_addr, "10.0.0.2:1");
         EXPECT_EQ(c.player_name, "Bo");
         // The flag's value has been folded into server_addr and the flag field emptied, so later
         // code has one field to read.
         EXPECT_FALSE(c.server_flag);
         EXPECT_FALSE(c.name_flag);
       }},
      {{"--bg", "--money", "800"},
       [](const ClientConfig& c) {
         EXPECT_TRUE(c.background_window);
         EXPECT_EQ(c.starting_money, 800u);
       }},
      {{"--master-volume", "3.5", "--client-id=abcdef0123456789"},
       [](const ClientConfig& c) {
         EXPECT_EQ(c.master_volume_override, 3.5f);
         EXPECT_EQ(c.client_id_override, "abcdef0123456789");
       }},
      {{"--master-volume-override=+1e-2", "--net-drop", "5"},
       [](const ClientConfig& c) {
         // Compared exactly: "+1e-2", with its plus sign and exponent, must round to the same
         // float as the literal.
         EXPECT_EQ(c.master_volume_override, 0.01f);
         EXPECT_EQ(c.net_drop, 5.0f);
       }},
      {{"--host-port", "0", "--host-bots=10", "--host-mr-rounds", "+12"},
       [](const ClientConfig& c) {
         // Zero is the lowest port the range 0..=65535 accepts; 70000 is refused further down.
         EXPECT_EQ(c.host_map_port, 0);
         EXPECT_EQ(c.host_map_bots, 10u);
         EXPECT_EQ(c.host_map_mr_rounds, 12u);
       }},
      {{"--team", "RED", "--debug-cam", "topdown", "--resolution", "1280x720"},
       [](const ClientConfig& c) {
         EXPECT_EQ(c.preferred_team, Team::Red);
         EXPECT_EQ(c.debug_cam, DebugCamMode::Above);
         EXPECT_EQ(c.resolution_override, std::pair(1280u, 720u));
       }},
      {{"--net-sim-seed", "18446744073709551615", "--bake-workers", "4", "--exit-after", "2.5"},
       [](const ClientConfig& c) {
         // 18446744073709551615 is 2^64 - 1. Reading it through a signed integer or a double would
         // lose the value.
         EXPECT_EQ(c.net_sim_seed, std::numeric_limits<u64>::max());
         EXPECT_EQ(c.host_map_bake_workers, 4u);
         EXPECT_EQ(c.exit_after, 2.5f);
       }},
      {{"--host-map", not_utf8, "--skip-bake", "--fast-bake", "--no-bake-gpu"},
       [&](const ClientConfig& c) {
         // Guards the dereference below. Inside the lambda a failed ASSERT leaves only this check,
         // so the loop goes on to the next case.
         ASSERT_TRUE(c.host_map);
         EXPECT_EQ(c.host_map->native(), not_utf8);
         EXPECT_TRUE(c.host_map_skip_bake && c.host_map_fast_bake && c.host_map_no_bake_gpu);
       }},
      {{"--map", "de_x.glb", "--screenshot-interval", "0.5", "--debug-output-dir", "out", "--mac", "", "--",
        "-dash-name"},
       [](const ClientConfig& c) {
         EXPECT_EQ(c.map_path, "de_x.glb");
         EXPECT_EQ(c.screenshot_interval, 0.5f);
         EXPECT_EQ(c.debug_output_dir, "out");
         // The empty argument after --mac counts as its value and is not treated as missing.
         EXPECT_EQ(c.mac_override, "");
         // After "--" a leading dash no longer marks an option, so the text becomes the first
         // positional argument, the address.
         EXPECT_EQ(c.server_addr, "-dash-name");
       }},
      {{"--update-url", "https://127.0.0.1:1", "--update-ca-file=site ca.pem", "--test-scenario", "plant",
        "--observer", "--print-version"},
       [](const ClientConfig& c) {
         EXPECT_EQ(c.update_url, "https://127.0.0.1:1");
         EXPECT_EQ(c.update_ca_file, "site ca.pem");
         EXPECT_EQ(c.test_scenario, "plant");
         EXPECT_TRUE(c.observer && c.print_version);
         EXPECT_FALSE(c.list_scenarios);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    c.check(parsed(c.args));
  }
}

// Whether the address and the name came from the command line, and the one name rule of every
// kind of run: the command line's name, else the saved one, else "Player".
TEST(CommandLine, TheGivenAddressAndNameAreKnownAndTheRunsNameFollowsOneRule) {
  struct Case {
    std::vector<std::string> args;
    bool server_given, name_given;
    std::string saved, name;
  };
  const Case cases[] = {
      {{}, false, false, "Ann", "Ann"},
      {{}, false, false, "", "Player"},
      {{}, false, false, "B@d N*me", "Bd Nme"},
      {{"1.2.3.4:5"}, true, false, "Ann", "Ann"},
      {{"--server", "1.2.3.4:5"}, true, false, "Ann", "Ann"},
      {{"127.0.0.1:27015"}, true, false, "Ann", "Ann"},
      {{"1.2.3.4:5", "Bo"}, true, true, "Ann", "Bo"},
      {{"--name", "Player"}, false, true, "Ann", "Player"},
      {{"--name", "  "}, false, true, "Ann", "Player"},
      {{"--observer", "1.2.3.4:5", "Friend"}, true, true, "", "Friend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " saved " + c.saved);
    const ClientConfig config = parsed(c.args);
    EXPECT_EQ(config.server_addr_given, c.server_given);
    EXPECT_EQ(config.player_name_given, c.name_given);
    EXPECT_EQ(run_player_name(config, c.saved), c.name);
  }
}

TEST(CommandLine, RefusalsNameTheArgumentAndTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Spelling decides the reason for a negative number: "--host-bots -1" takes -1 for another
  // option and reports a missing value, while "--host-bots=-1" reaches the range check. An alias
  // counts as the option it stands for, so --money followed by --starting-money is a repeat, and
  // messages use the full name whichever form was typed.
  const Case cases[] = {
      {{"--colour"}, "unexpected argument '--colour' found"},
      {{"-x"}, "unexpected argument '-x' found"},
      {{"a:1", "Ann", "third"}, "unexpected argument 'third' found"},
      {{"--fullscreen", "--fullscreen"}, "the argument '--fullscreen' cannot be used multiple times"},
      {{"--money", "5", "--starting-money", "6"},
       "the argument '--starting-money <STARTING_MONEY>' cannot be used multiple times"},
      {{"--team"}, "a value is required for '--team <PREFERRED_TEAM>' but none was supplied"},
      {{"--team", "--fullscreen"}, "a value is required for '--team <PREFERRED_TEAM>' but none was supplied"},
      {{"--host-bots", "-1"}, "a value is required for '--host-bots <HOST_MAP_BOTS>' but none was supplied"},
      {{"--host-port", "70000"},
       "invalid value '70000' for '--host-port <HOST_MAP_PORT>': 70000 is not in 0..=65535"},
      {{"--host-bots=-1"},
       "invalid value '-1' for '--host-bots <HOST_MAP_BOTS>': -1 is not in 0..=4294967295"},
      {{"--host-bots=two"},
       "invalid value 'two' for '--host-bots <HOST_MAP_BOTS>': invalid digit found in string"},
      {{"--team", "purple"},
       "invalid value 'purple' for '--team <PREFERRED_TEAM>': must be 'red', 'blue', or 'spec'"},
      {{"--client-id", "abc"},
       "invalid value 'abc' for '--client-id-override <CLIENT_ID_OVERRIDE>': must be 16 to 64 hexadecimal digits "
       "(hyphens are ignored)"},
      {{"--client-id", "5c0e0000-0000-4000-8000-00000000000g"},
       "invalid value '5c0e0000-0000-4000-8000-00000000000g' for '--client-id-override <CLIENT_ID_OVERRIDE>': must be 16 "
       "to 64 hexadecimal digits (hyphens are ignored)"},
      {{"--exit-after", "soon"},
       "invalid value 'soon' for '--exit-after <EXIT_AFTER>': invalid float literal"},
      {{"--fullscreen=yes"}, "unexpected value 'yes' for '--fullscreen' found; no more were expected"},
      {{"a:1", "An\xff"}, "invalid UTF-8 was detected in one or more arguments"},
      {{"--name", "An\xff"}, "invalid UTF-8 was detected in one or more arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto result = parse(c.args);
    // error() may be read only when there is no value, so a wrongly accepted case has to stop
    // here.
    ASSERT_FALSE(result.has_value());
    // Refusals leave with 2 and write only to the error stream; help and version leave with 0 and
    // write only to the output stream.
    EXPECT_EQ(result.error().status, 2);
    EXPECT_EQ(result.error().out, "");
    EXPECT_EQ(result.error().err, usage_block(c.message));
  }
}

TEST(CommandLine, HelpListsEveryOptionAndVersionNamesTheProgram) {
  for (const char* flag : {"--help", "-h"}) {
    // The unknown --colour comes after the help flag and must not turn the request into a refusal.
    auto help = parse({"a:1", flag, "--colour"});
    ASSERT_FALSE(help.has_value());
    EXPECT_EQ(help.error().status, 0);
    EXPECT_EQ(help.error().err, "");
    EXPECT_EQ(help.error().out, command_line_help());
  }
  // Wide enough that no description wraps: the phrases below stay on one line each.
  const std::string help = command_line_help(100'000);
  EXPECT_TRUE(help.starts_with("Usage: varlen [OPTIONS] [SERVER_ADDR] [PLAYER_NAME]\n"));
  for (std::string_view part :
       {"[SERVER_ADDR]", "[PLAYER_NAME]", "`varlen 192.0.2.10:27015`", "[default: 127.0.0.1:27015]",
        "[default: Player]", "--team <PREFERRED_TEAM>", "[default: spec]", "[default: first]", "[default: 0]",
        "[default: debug_output]", "[aliases: --money]", "[aliases: --bg]", "[aliases: --master-volume]",
        "[aliases: --client-id]", "--resolution <RESOLUTION_OVERRIDE>",
        R"(Test role (e.g. "attacker", "defender"))", "-h, --help", "-V, --version"})
    EXPECT_NE(help.find(part), std::string::npos) << part;

  // Every listed option is one the parser knows: alone it is a flag or asks for its value.
  const std::regex option_line(R"(^      --([a-z-]+)( <[A-Z_]+>)?$)");
  // Counts the lines that match, so that the loop cannot pass by matching nothing.
  usize options = 0;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // The pattern needs six spaces, then "--", with nothing after the value name. This skips
    // descriptions as well as the -h and -V lines, which begin with a short form.
    if (!std::regex_match(line, m, option_line)) continue;
    ++options;
    auto alone = parse({"--" + m[1].str()});
    if (m[2].matched) {
      ASSERT_FALSE(alone.has_value()) << line;
      // The second group includes its leading space: "team" and " <PREFERRED_TEAM>" join into
      // '--team <PREFERRED_TEAM>'.
      EXPECT_NE(alone.error().err.find("a value is required for '--" + m[1].str() + m[2].str() + "'"),
                std::string::npos)
          << line;
    } else {
      EXPECT_TRUE(alone.has_value()) << line;
    }
  }
  // Ties the help to the field count: a change to one that is not matched in the other fails here.
  EXPECT_EQ(options, kClientConfigFieldCount - 2);

  for (const char* flag : {"--version", "-V"}) {
    auto version = parse({flag});
    ASSERT_FALSE(version.has_value());
    EXPECT_EQ(version.error().status, 0);
    EXPECT_EQ(version.error().out, "varlen 0.1.0\n");
  }
}

TEST(CommandLine, HelpWrapsItsDescriptionsToTheWidthAndLosesNoWord) {
  // Splits at any white space, so two texts with the same words in the same order compare equal
  // wherever their lines break.
  const auto words = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
  };
  // Counts characters instead of bytes by leaving out UTF-8 continuation bytes, whose top two bits
  // are 10. The "·" in "2·N" is the bytes c2 b7; b7 & c0 is 80, so the pair counts as one column.
  const auto columns = [](std::string_view line) {
    return static_cast<usize>(
        std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  const std::string unwrapped = command_line_help(100'000);
  // The longest description runs past 300 columns unwrapped.
  usize longest = 0;
  std::istringstream all(unwrapped);
  for (std::string line; std::getline(all, line);) longest = std::max(longest, columns(line));
  // Makes sure there is something to wrap even at 132, the widest width tried below.
  EXPECT_GT(longest, 300u);
  // Below 40 columns the descriptions keep 30 of their own beside the indent.
  for (const usize width : {20u, 40u, 60u, 80u, 132u}) {
    SCOPED_TRACE(width);
    const std::string help = command_line_help(width);
    // Wrapping may only move line breaks. A dropped, repeated or split word would change this
    // list.
    EXPECT_EQ(words(help), words(unwrapped));
    std::istringstream lines(help);
    usize description_lines = 0;
    for (std::string line; std::getline(lines, line);) {
      // The usage and the option names stand as they are; descriptions sit under them, ten
      // columns in, and a word longer than the line may stand alone past it.
      if (line.find_first_not_of(' ') != 10) continue;
      ++description_lines;
      // A line with a single word is exempt, since a word that is too long has no place to break.
      if (words(line).size() > 1) {
        // The limit stops shrinking at 40: for width 20 a line may still reach 40 columns, ten of
        // indent and thirty of text.
        EXPECT_LE(columns(line), std::max<usize>(width, 40)) << line;
      }
    }
    // Shows that the width check saw real description lines. If the indent changed from ten, the
    // loop would skip them all and otherwise pass.
    EXPECT_GT(description_lines, kClientConfigFieldCount);
  }
}

// ---- The process: exits and streams -----------------------------------------------------------

TEST(CommandLineProcess, RefusalsEndTheProcessWithStatus2BeforeAnythingRuns) {
  // The last check looks for settings.json in the current directory, so this must be in place
  // before the first child starts.
  config_test::TempWorkingDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  // In the last row c3 opens a two-byte UTF-8 sequence but 28 cannot continue it. This is a
  // different kind of bad text from the lone ff used in the refusals above.
  const Case cases[] = {
      {{"--colour"}, "error: unexpected argument '--colour' found"},
      {{"a:1", "Ann", "more"}, "error: unexpected argument 'more' found"},
      {{"--fullscreen", "--fullscreen"}, "error: the argument '--fullscreen' cannot be used multiple times"},
      {{"--mac"}, "error: a value is required for '--mac <MAC_OVERRIDE>' but none was supplied"},
      {{"--host-port=70000"},
       "error: invalid value '70000' for '--host-port <HOST_MAP_PORT>': 70000 is not in 0..=65535"},
      {{"--host-mr-rounds", "0"},
       "error: invalid value '0' for '--host-mr-rounds <HOST_MAP_MR_ROUNDS>': must be >= 1 (MR-N = 2·N "
       "regulation "
       "rounds; MR0 is a zero-round match)"},
      {{"--name", "\xc3\x28"}, "error: invalid UTF-8 was detected in one or more arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const config_test::ChildOutcome child = config_test::run_child("entry", c.args);
    EXPECT_EQ(child.status, 2);
    EXPECT_EQ(child.out, "");
    // The usage line is written out here instead of coming from command_line_usage(), so a change
    // in that function's text shows up even though usage_block would follow it.
    EXPECT_EQ(child.err, c.first_line +
                             "\n\nUsage: varlen [OPTIONS] [SERVER_ADDR] [PLAYER_NAME]\n\n"
                             "For more information, try '--help'.\n");
  }
  // The entry mode loads the settings only after the command line: nothing was written.
  EXPECT_FALSE(std::filesystem::exists("settings.json"));
}

TEST(CommandLineProcess, HelpAndVersionGoToStandardOutputWithStatus0) {
  config_test::TempWorkingDir dir;
  const config_test::ChildOutcome help = config_test::run_child("parse", {"--help"});
  EXPECT_EQ(help.status, 0);
  // Also requires the child to print the help at the default width, the same text this process
  // builds.
  EXPECT_EQ(help.out, command_line_help());
  EXPECT_EQ(help.err, "");
  const config_test::ChildOutcome version = config_test::run_child("parse", {"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "varlen 0.1.0\n");

  const config_test::ChildOutcome record = config_test::run_child("parse", {"1.2.3.4:5", "--name", "Zed"});
  EXPECT_EQ(record.status, 0);
  // The child prints the config it parsed, so equal text means both processes read the arguments
  // alike.
  EXPECT_EQ(record.out, parsed({"1.2.3.4:5", "--name", "Zed"}).debug() + "\n");
  // The equality above would still hold if debug() changed on both sides; this fixed beginning
  // would not. It also shows name_flag as None although --name was used, because the flag has been
  // folded into player_name.
  EXPECT_TRUE(
      record.out.starts_with("ClientConfig { server_addr: \"1.2.3.4:5\", server_flag: None, "
                             "player_name: \"Zed\", name_flag: None, preferred_team: Spectator, "))
      << record.out;
}

// ---- Value readers -------------------------------------------------------------------------------

// Each text gives its value, or the reader's one reason.
template <class T, class Reader>
void expect_reader(Reader read, std::initializer_list<std::pair<std::string_view, std::optional<T>>> cases,
                   std::string_view reason) {
  // An empty optional in a row stands for a refusal. T has to be named by the caller, as in
  // expect_reader<Team>, because it cannot be deduced from nested braces.
  for (const auto& [text, value] : cases) {
    // Building the complete expected result lets one comparison cover both the value and the
    // wording of the reason.
    const std::expected<T, std::string> expected =
        value ? std::expected<T, std::string>(*value) : std::unexpected(std::string(reason));
    EXPECT_EQ(read(text), expected) << text;
  }
}

TEST(OptionReaders, TeamAndCameraMode) {
  // Letter case is ignored but spaces are not trimmed, so "RED" is accepted and " red" is refused.
  expect_reader<Team>(parse_team,
                      {{"RED", Team::Red},
                       {"Blue", Team::Blue},
                       {"SPECTATOR", Team::Spectator},
                       {"spec", Team::Spectator},
                       {" red", std::nullopt},
                       {"purple", std::nullopt},
                       {"", std::nullopt}},
                      "must be 'red', 'blue', or 'spec'");
  // Unlike the team reader, this one minds letter case: "first" is accepted and "First" is not.
  expect_reader<DebugCamMode>(parse_debug_cam_mode,
                              {{"first", DebugCamMode::First},
                               {"fp", DebugCamMode::First},
                               {"top", DebugCamMode::Above},
                               {"topdown", DebugCamMode::Above},
                               {"third", DebugCamMode::Behind},
                               {"tp", DebugCamMode::Behind},
                               {"side", DebugCamMode::Side},
                               {"First", std::nullopt},
                               {"front", std::nullopt}},
                              "must be one of: first, above, behind, side");
}

TEST(OptionReaders, RoundsAndResolution) {
  struct RoundsCase {
    std::string_view text;
    std::expected<u32, std::string> result;
  };
  const std::string mr0 = "must be >= 1 (MR-N = 2·N regulation rounds; MR0 is a zero-round match)";
  // 4294967295 is the largest u32, and one more gets the same reason as text that is no number.
  // Only zero has a reason of its own. A leading plus is accepted, but a plus alone or a leading
  // space is not.
  const RoundsCase rounds[] = {
      {"1", 1u},
      {"+12", 12u},
      {"4294967295", 4294967295u},
      {"0", std::unexpected(mr0)},
      {"-3", std::unexpected(std::string("must be a positive integer, got '-3'"))},
      {"1.5", std::unexpected(std::string("must be a positive integer, got '1.5'"))},
      {"4294967296", std::unexpected(std::string("must be a positive integer, got '4294967296'"))},
      {"+", std::unexpected(std::string("must be a positive integer, got '+'"))},
      {" 2", std::unexpected(std::string("must be a positive integer, got ' 2'"))},
  };
  for (const RoundsCase& c : rounds) EXPECT_EQ(parse_mr_rounds(c.text), c.result) << c.text;

  using Size = std::pair<u32, u32>;
  struct SizeCase {
    std::string_view text;
    std::expected<Size, std::string> result;
  };
  // The text is split at the first x, so "1280x720x2" leaves "720x2" as a bad height. Spaces
  // around a number are ignored when it is read, yet the message quotes the part untrimmed, as in
  // ' wide '. Zero is refused only after both numbers have been read.
  const SizeCase sizes[] = {
      {"1280x720", Size{1280, 720}},
      {"1280X720", Size{1280, 720}},
      {" 1280 x 720 ", Size{1280, 720}},
      {"+1x+1", Size{1, 1}},
      {"1280", std::unexpected(std::string("expected WIDTHxHEIGHT, e.g. 1280x720"))},
      {"0x720", std::unexpected(std::string("width and height must be > 0"))},
      {"1280x720x2", std::unexpected(std::string("bad height '720x2'"))},
      {"x720", std::unexpected(std::string("bad width ''"))},
      {" wide x720", std::unexpected(std::string("bad width ' wide '"))},
  };
  for (const SizeCase& c : sizes) EXPECT_EQ(parse_resolution(c.text), c.result) << c.text;
}

// ---- Machine address ---------------------------------------------------------------------------

TEST(MachineAddress, FirstNonZeroLinkLayerAddressElseEmptyWithAWarning) {
  using Mac = std::array<u8, 6>;
  // An all-zero address and a missing one are separate cases, and both must be passed over.
  const InterfaceAddress loopback{"lo", Mac{}};
  const InterfaceAddress inet{"eth0", std::nullopt};
  // Mixed digits and small bytes: the result has to be lower case with two digits for each byte,
  // so 0x0c gives "0c" and 0x00 gives "00".
  const InterfaceAddress eth0{"eth0", Mac{0x02, 0xAB, 0x0c, 0xDE, 0x00, 0xF1}};
  const InterfaceAddress wlan0{"wlan0", Mac{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
  const std::string none = "no primary network interface MAC found; sending empty mac";
  struct Case {
    std::optional<std::vector<InterfaceAddress>> list;
    std::string mac;
    std::string warning;
  };
  // List order alone decides between usable addresses: with wlan0 before eth0, wlan0 is taken. A
  // list that could not be read also gives an empty address, but with a different warning from a
  // list that holds nothing usable.
  const Case cases[] = {
      {std::vector{loopback}, "", none},
      {std::vector{InterfaceAddress{"eth9", Mac{}}, loopback}, "", none},
      {std::vector{inet, InterfaceAddress{"lo", std::nullopt}}, "", none},
      {std::vector{loopback, inet, eth0, wlan0}, "02:ab:0c:de:00:f1", ""},
      {std::vector{wlan0, eth0}, "11:22:33:44:55:66", ""},
      {std::nullopt, "", "failed to read machine MAC (Internal API error); sending empty mac"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that one case's warning is not counted in the next.
    log::CaptureSink sink;
    EXPECT_EQ(machine_mac([&] { return c.list; }), c.mac);
    const auto warnings = sink.messages(log::Level::Warn, "client::network_client");
    // Compares the full list of warnings, so a found address must log none and a failure exactly
    // one.
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
  }

  ClientConfig config;
  config.mac_override = "not a mac at all";
  // The override is returned as it stands, without a format check, even though the list offers a
  // usable address for eth0.
  EXPECT_EQ(resolve_mac(config,
                        [] {
                          return std::optional(std::vector{InterfaceAddress{"eth0", Mac{1}}});
                        }),
            "not a mac at all");
  // An empty override still counts as set: it sends no address instead of falling back to the
  // machine's own.
  config.mac_override = "";
  EXPECT_EQ(config.resolve_mac(), "");
}

TEST(MachineAddress, TheSystemListGivesLowerCaseHexOrNothing) {
  log::CaptureSink sink;
  const auto list = system_interface_addresses();
  // With the list known to be readable, an empty address below can only mean that no usable one
  // was found, which is the single warning checked at the end.
  ASSERT_TRUE(list.has_value());
  const std::string mac = ClientConfig{}.resolve_mac();
  // The result depends on the machine running the test, so both outcomes are allowed: no address,
  // or six pairs of lower-case digits.
  EXPECT_TRUE(mac.empty() || std::regex_match(mac, std::regex("([0-9a-f]{2}:){5}[0-9a-f]{2}"))) << mac;
  // Holds in both directions: an empty address must have been warned about, and a found one must
  // not have been.
  EXPECT_EQ(mac.empty(), sink.contains("no primary network interface MAC found"));
}

}  // namespace client_config_test
}  // namespace varlen::client
