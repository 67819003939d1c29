/*
 * Tests the log's filter, its escaping of foreign text, its setup from environment variables and
 * the form of a written line. A macro asks the filter first and formats only if the line may pass;
 * the line then goes to a capturing sink if there is one, or else to standard error. Filter, style
 * and environment belong to the whole process, so tests that change them put them back at the end.
 */
#include "game/log.hpp"
#include "game/log_lines.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace varlen::game::log {
namespace log_test {

using L = Level;

TEST(GameLogFilter, DirectivesDecideByLongestTarget) {
  struct Case {
    std::string_view spec;
    L level;
    std::string_view target;
    bool allowed;
  };
  // The longest matching target decides, whatever the order of levels: client::settings=off
  // silences even errors there although client is at trace. A target matches itself and what
  // follows after "::", so client::game_net covers client::game_net::inner but not
  // client::game_netx. A target without a level lets everything through.
  const Case cases[] = {
      {"info", L::Info, "client::settings", true},
      {"info", L::Debug, "client::settings", false},
      {"warn,client::game_net=debug", L::Debug, "client::game_net", true},
      {"warn,client::game_net=debug", L::Debug, "client::game_net::inner", true},
      {"warn,client::game_net=debug", L::Debug, "client::game_netx", false},
      {"warn,client::game_net=debug", L::Info, "client", false},
      {"warn,client=trace,client::settings=off", L::Error, "client::settings", false},
      {"warn,client=trace,client::settings=off", L::Trace, "client::hud", true},
      {"server", L::Trace, "server::dispatch", true},
      {"server", L::Warn, "client", false},  // only targets given: the rest at error
      {"server", L::Error, "client", true},
      {"off", L::Error, "client", false},
      {"INFO, debug", L::Debug, "x", true},  // a later default replaces the earlier one
      {"", L::Error, "x", true},
      {"", L::Warn, "x", false},
  };
  for (const Case& c : cases) {
    auto filter = Filter::parse(c.spec);
    ASSERT_TRUE(filter) << c.spec << ": " << filter.error();
    EXPECT_EQ(filter->allows(c.level, c.target), c.allowed)
        << c.spec << " " << level_name(c.level) << " " << c.target;
  }
}

TEST(GameLogFilter, RefusesMalformedDirectives) {
  // A lone word that is not a level would be read as a target, so the first of these has to fail
  // on its characters.
  for (std::string_view spec : {"lo!ud", "client=loud", "=info", "cl ient=info", "a=b=c"}) {
    auto filter = Filter::parse(spec);
    EXPECT_FALSE(filter) << spec;
  }
  EXPECT_EQ(Filter::parse("client=loud").error(), "invalid log level 'loud' in 'client=loud'");
}

TEST(GameLog, MacrosFormatOnlyWhatPassesAndReachTheSink) {
  CaptureSink sink;
  set_filter(*Filter::parse("info,server=warn"));
  int formatted = 0;
  // Counts how often a macro evaluates its arguments. Of the three calls using it one passes the
  // filter, so the count ends at 1 and the message reads "kept 1".
  auto counted = [&] { return ++formatted; };
  VLOG_INFO("server::dispatch", "dropped {}", counted());
  VLOG_WARN("server::dispatch", "kept {}", counted());
  VLOG_DEBUG("client", "dropped {}", counted());
  VLOG_INFO("client::settings", "Loaded settings from {}", "settings.json");
  EXPECT_EQ(formatted, 1);
  const auto lines = sink.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, L::Warn);
  EXPECT_EQ(lines[0].message, "kept 1");
  EXPECT_EQ(sink.messages(L::Info, "client::settings"),
            std::vector<std::string>{"Loaded settings from settings.json"});
  set_filter(Filter());
}

TEST(GameLog, EscapesPeerText) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"Player", "Player"},
      {"a\nb\tc\\", "a\\nb\\tc\\\\"},
      {std::string_view("v\0x", 3), "v\\0x"},
      {"\x1b[31mred", "\\u{1b}[31mred"},
      {"\x7f", "\\u{7f}"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"\xc2\x85", "\\u{85}"},              // C1 control
      {"\xff\xc3", "\\xff\\xc3"},           // invalid and truncated
      {"\xc0\xaf", "\\xc0\\xaf"},           // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(escape(c.in), c.out);
}

TEST(GameLog, TheEnvironmentSetsTheFilterAndAMalformedOneWarnsAndKeepsTheDefault) {
  struct Case {
    const char* filter;  // null: unset
    L level;
    std::string_view target;
    bool allowed;
    bool warned;
  };
  const Case cases[] = {
      {nullptr, L::Info, "client", true, false},
      {nullptr, L::Debug, "client", false, false},
      {"warn,server::dispatch=trace", L::Trace, "server::dispatch", true, false},
      {"warn,server::dispatch=trace", L::Info, "client", false, false},
      {"client=loud", L::Info, "client", true, true},
      {"client=loud", L::Debug, "client", false, true},
  };
  for (const Case& c : cases) {
    // The last argument 1 makes setenv replace the value left by the previous case.
    c.filter ? ::setenv(kFilterVariable, c.filter, 1) : ::unsetenv(kFilterVariable);
    ::setenv(kStyleVariable, "never", 1);
    // The sink has to exist before the setup runs, because the warning about a malformed filter is
    // written during it.
    CaptureSink sink;
    init_from_env();
    EXPECT_EQ(enabled(c.level, c.target), c.allowed) << (c.filter ? c.filter : "unset");
    const auto warnings = sink.messages(L::Warn, "game::log");
    // A malformed filter gives exactly one warning, and the level checks above show info still
    // passing and debug not, as when the variable is unset.
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(warnings[0],
                "VARLEN_LOG: invalid log level 'loud' in 'client=loud'; using the default filter \"info\"");
    }
  }
  ::unsetenv(kFilterVariable);
  ::unsetenv(kStyleVariable);
  set_filter(Filter());
}

TEST(GameLog, ALineOnStandardErrorCarriesTimeLevelTargetAndMessage) {
  // The pattern below has to match the whole output, so the style is set to Never to keep any
  // styling out of it.
  set_style(Style::Never);
  ::testing::internal::CaptureStderr();
  VLOG_WARN("server::dispatch", "Rate limit: dropping message from player {}", 3);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The level is padded to five characters, hence the two spaces after WARN, and the line must end
  // with a newline.
  EXPECT_TRUE(
      std::regex_match(err, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z WARN  server::dispatch: )"
                                       R"(Rate limit: dropping message from player 3\n)")))
      << err;
  set_style(Style::Auto);
}

// A burst written together reads on standard error as the same lines written one by one, in
// order; a sink still gets them one at a time.
TEST(GameLog, ABurstOfLinesIsTheSameLinesInOrder) {
  // The empty message must still give a line with its stamp, and the braces in the third must come
  // out as they are, since these texts are not format strings.
  const std::vector<std::string> messages = {"[HBBONE SHOT] player=#2 bone=head", "", "third {not a format}"};
  set_style(Style::Never);
  ::testing::internal::CaptureStderr();
  write_lines(L::Info, "server::combat", messages);
  // An empty burst must write nothing: the pattern below allows exactly three lines.
  write_lines(L::Info, "server::combat", {});
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z INFO  server::combat: )";
  EXPECT_TRUE(std::regex_match(err, std::regex(stamp + R"(\[HBBONE SHOT\] player=#2 bone=head\n)" + stamp + R"(\n)" +
                                                stamp + R"(third \{not a format\}\n)")))
      << err;
  set_style(Style::Auto);

  // Made only now, because the first half needs the lines to reach standard error.
  CaptureSink sink;
  write_lines(L::Warn, "server::lib", messages);
  const auto lines = sink.lines();
  ASSERT_EQ(lines.size(), messages.size());
  for (usize i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].level, L::Warn);
    EXPECT_EQ(lines[i].target, "server::lib");
    EXPECT_EQ(lines[i].message, messages[i]);
  }
}

}  // namespace log_test
}  // namespace varlen::game::log
