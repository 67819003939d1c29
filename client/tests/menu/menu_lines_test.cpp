// The main page's lines, labels and keys, the name entry, the type size, and how a displayed
// text maps back to page lines.
#include "client/menu/menu_lines.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace varlen::client {
namespace {

using Option = MainMenuOption;
using updater::Manifest;
using updater::UpdateStatus;

// Checks the menu's plain data: which lines a page has, how they are labelled and cut to the
// screen, and how keys, monitor choices and displayed characters map to entries. Tests that need
// an updater build a local one and set its status and manifest by hand. The two helpers split a
// page into its texts and its actions, so a test can compare either list whole, spacers included.
// Later tests join lines into one displayed text and map character positions back to line numbers.
std::vector<std::string> texts(const std::vector<MenuLine>& lines) {
  std::vector<std::string> out;
  for (const MenuLine& line : lines) out.push_back(line.text);
  return out;
}

// Spacers, notices and key hints carry no action and are skipped. std::get throws on an action
// other than MenuAction::Main, so settings lines must not be passed here.
std::vector<Option> options(const std::vector<MenuLine>& lines) {
  std::vector<Option> out;
  for (const MenuLine& line : lines)
    if (line.action) out.push_back(std::get<MenuAction::Main>(line.action->value).option);
  return out;
}

TEST(MainPage, NotConnectedWithoutAnUpdateOrNoticeIsNineLines) {
  const updater::Updater u;
  const std::vector<MenuLine> lines = main_page_lines({false, nullptr, Option::Play, std::nullopt, &u});
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"> PLAY", "", " CAREER STATS", "", " SETTINGS", "", " QUIT", "",
                                                    "[Up/Down] Navigate [Enter] Select"}));
  EXPECT_EQ(options(lines), (std::vector<Option>{Option::Play, Option::CareerStats, Option::Settings, Option::Quit}));
  EXPECT_EQ(menu_type_size(720.0f, false, lines.size()), 22.0f);
}

TEST(MainPage, ANoticeComesFirstWithOneSpacerAndIsOneLine) {
  const updater::Updater u;
  // Each character that would break the line or is a control becomes one space, whatever its byte
  // length: the newline, DEL, and the three-byte U+2028. The last two stand side by side, hence
  // the double space before the exclamation mark.
  const std::optional<std::string> notice = std::string("Kicked:\nby admin\x7f\xe2\x80\xa8!");
  const auto lines = main_page_lines({false, &notice, Option::Settings, Option::Quit, &u});
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Kicked: by admin  !");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, " PLAY") << "no second spacer before the first option";
  EXPECT_EQ(lines[6].text, "> SETTINGS");
  // The question goes to the option passed as pending confirmation, not to the selected one:
  // SETTINGS keeps the mark while QUIT asks.
  EXPECT_EQ(lines[8].text, " QUIT — ARE YOU SURE?");
  EXPECT_EQ(lines.back().text, "[Enter] Confirm [ESC] Cancel");
  const std::optional<std::string> long_notice = std::string(300, 'x');
  EXPECT_EQ(main_page_lines({false, &long_notice, Option::Play, std::nullopt, &u})[0].text.size(), 128u);
}

TEST(MainPage, ConnectedShowsTheMatchOptionsNeverTheUpdate) {
  updater::Updater u;
  // This update would be offered on an unconnected page, so its absence below comes from the
  // connection alone.
  u.status = UpdateStatus::Available{};
  u.available = Manifest{"1.2.3", "abc", "", 45'000'000};
  const auto lines = main_page_lines({true, nullptr, Option::Disconnect, Option::Disconnect, &u});
  EXPECT_EQ(options(lines), (std::vector<Option>{Option::Resume, Option::Disconnect, Option::CareerStats,
                                                 Option::Settings, Option::Quit}));
  EXPECT_EQ(lines[2].text, "> DISCONNECT — ARE YOU SURE?");
  const auto plain = main_page_lines({true, nullptr, Option::Resume, std::nullopt, &u});
  EXPECT_EQ(plain.back().text, "[Up/Down] Navigate [Enter] Select [ESC] Resume");
}

TEST(MainPage, TheUpdateLabelFollowsTheUpdater) {
  // The label counts whole millions of bytes and drops the rest: 45'999'999 gives 45 MB, not 46.
  const Manifest m{"1.2.3", "abc", "", 45'999'999};
  struct Case {
    UpdateStatus status;
    bool manifest;
    bool offered;
    std::string label;
  };
  // A manifest alone offers nothing (Checking), and neither does a failure without a manifest,
  // though its label is still built. Available is offered even without a manifest, just without
  // version and size. Progress is rounded to a whole percent, 42.5 going up to 43; negative and
  // NaN fractions show 0, and a huge one stops at the largest 32-bit int.
  const Case cases[] = {
      {UpdateStatus::Idle{}, false, false, "UPDATE"},
      {UpdateStatus::Checking{}, true, false, "UPDATE"},
      {UpdateStatus::UpToDate{}, false, false, "UPDATE"},
      {UpdateStatus::Available{}, false, true, "UPDATE AVAILABLE"},
      {UpdateStatus::Available{}, true, true, "UPDATE AVAILABLE — 1.2.3 (45 MB)"},
      {UpdateStatus::Downloading{0.426f}, true, true, "DOWNLOADING UPDATE — 43%"},
      {UpdateStatus::Downloading{0.425f}, true, true, "DOWNLOADING UPDATE — 43%"},
      {UpdateStatus::Downloading{-0.3f}, true, true, "DOWNLOADING UPDATE — 0%"},
      {UpdateStatus::Downloading{std::nanf("")}, true, true, "DOWNLOADING UPDATE — 0%"},
      {UpdateStatus::Downloading{1e30f}, true, true, "DOWNLOADING UPDATE — 2147483647%"},
      {UpdateStatus::Installing{}, true, true, "INSTALLING UPDATE — DO NOT CLOSE"},
      {UpdateStatus::Failed{"no route"}, true, true, "UPDATE FAILED: no route — RETRY"},
      {UpdateStatus::Failed{"no\nroute"}, false, false, "UPDATE FAILED: no route — RETRY"},
  };
  for (const Case& c : cases) {
    updater::Updater u;
    u.status = c.status;
    if (c.manifest) u.available = m;
    SCOPED_TRACE(c.label);
    EXPECT_EQ(update_is_offered(u), c.offered);
    EXPECT_EQ(main_option_label(Option::Update, std::nullopt, u), c.label);
    const auto lines = main_page_lines({false, nullptr, Option::Play, std::nullopt, &u});
    EXPECT_EQ(options(lines).front(), c.offered ? Option::Update : Option::Play);
  }
  updater::Updater odd;
  odd.status = UpdateStatus::Available{};
  odd.available = Manifest{"1.2\r\n3", "h", "", 0};
  EXPECT_EQ(update_option_label(odd), "UPDATE AVAILABLE — 1.2  3 (0 MB)") << "a published version is one line";
}

TEST(MainPage, AFailureTooLongForTheScreenIsCutAndKeepsItsRetry) {
  // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. The mask
  // also drops the sign extension of a negative char, so the comparison works whether char is
  // signed or not.
  const auto chars = [](std::string_view text) {
    return static_cast<usize>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
  };
  struct Case {
    std::string message;
    usize max_chars;
    std::string label;
  };
  const std::string long_text(2000, 'x');
  // The fixed frame takes 23 characters, 15 before the message and 8 after it, and a cut adds the
  // ellipsis for 24. So "no route" needs 23 + 8 = 31 and fits, while the nine characters of "no
  // route!" are cut to 31 - 24 = 7. Below 24 the limit is exceeded rather than the frame broken.
  const Case cases[] = {
      {"no route", 31, "UPDATE FAILED: no route — RETRY"},  // exactly fits
      {"no route!", 31, "UPDATE FAILED: no rout… — RETRY"},
      {long_text, 40, "UPDATE FAILED: " + std::string(16, 'x') + "… — RETRY"},
      // Cut between characters, never inside one.
      {"é" + std::string(50, 'e'), 26, "UPDATE FAILED: ée… — RETRY"},
      {"日本語のエラー", 25, "UPDATE FAILED: 日… — RETRY"},
      {long_text, 10, "UPDATE FAILED: … — RETRY"},  // no room: the frame stays whole
  };
  for (const Case& c : cases) {
    updater::Updater u;
    u.status = UpdateStatus::Failed{c.message};
    SCOPED_TRACE(c.label);
    EXPECT_EQ(update_option_label(u, c.max_chars), c.label);
    EXPECT_LE(chars(update_option_label(u, c.max_chars)), std::max<usize>(c.max_chars, 24));
  }
  // On the page the selection mark takes two of the line's characters.
  updater::Updater u;
  u.status = UpdateStatus::Failed{long_text};
  u.available = Manifest{"v2", "h", "", 1};
  MainPageInput input{false, nullptr, Option::Update, std::nullopt, &u};
  // Of 45 characters the mark "> " takes 2, leaving 43 for the label; minus the 24 of frame and
  // ellipsis, 19 of the message remain.
  input.line_chars = 45;
  const auto lines = main_page_lines(input);
  EXPECT_EQ(lines.front().text, "> UPDATE FAILED: " + std::string(19, 'x') + "… — RETRY");
  EXPECT_EQ(chars(lines.front().text), 45u);
}

TEST(MenuLineChars, TheRoomRightOfTheTextInCharacters) {
  // Here 20 of the width stays free and a character counts as 6.2 wide at size 10; 158.06 is
  // rounded down, so a line never gets a character that only partly fits.
  EXPECT_EQ(menu_line_chars(1000.0f, 0.0f, 10.0f), 158u);  // 980 / 6.2
  EXPECT_EQ(menu_line_chars(960.0f, 950.0f, 20.0f), 0u);
  EXPECT_EQ(menu_line_chars(std::nanf(""), 0.0f, 20.0f), kUnlimitedLabel);
}

TEST(MainPage, UpAndDownWalkTheShownOptionsAndWrap) {
  const auto plain = shown_main_options(false, false);
  Option o = Option::Play;
  std::vector<Option> walked;
  for (int i = 0; i < 4; ++i) walked.push_back(o = stepped_main_option(plain, o, true));
  EXPECT_EQ(walked, (std::vector<Option>{Option::CareerStats, Option::Settings, Option::Quit, Option::Play}));
  EXPECT_EQ(stepped_main_option(plain, Option::Play, false), Option::Quit);
  const auto connected = shown_main_options(true, true);
  // An option missing from the list counts as its first entry, here Resume: one step down gives
  // Disconnect, one step up wraps to Quit.
  EXPECT_EQ(stepped_main_option(connected, Option::Play, true), Option::Disconnect) << "Play is not shown: first";
  EXPECT_EQ(stepped_main_option(connected, Option::Play, false), Option::Quit);
  EXPECT_EQ(stepped_main_option(shown_main_options(false, true), Option::Quit, true), Option::Update);
}

TEST(NameEntry, EightPlainLinesAroundTheBuffer) {
  const auto lines = name_entry_lines("Ann");
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"WELCOME", "", "Enter player name:", "", " Ann_", "", "",
                                                    "[Enter] Confirm"}));
  EXPECT_TRUE(options(lines).empty());
}

TEST(MenuTypeSize, TheRoomBelowTheTextSharedOutWithinTenAndTwentyTwo) {
  struct Case {
    f32 height;
    bool list;
    usize lines;
    f32 size;
  };
  // A line takes 1.3 times the type size. The list page at 720 has 660 of room, so 40 lines give
  // 660 / 52, about 12.7. At height 100 the other page still counts 100 of room: 5 lines give 100
  // / 6.5, about 15.4, and 80 lines would give under 1 and are raised to 10. No lines at all give
  // the upper bound.
  for (const Case c : {Case{720, false, 9, 22.0f}, Case{720, false, 30, 10.0f},
                       Case{720, true, 40, 660.0f / 52.0f}, Case{720, true, 0, 22.0f}, Case{100, false, 5, 100.0f / 6.5f},
                       Case{100, false, 80, 10.0f}}) {
    SCOPED_TRACE(c.lines);
    EXPECT_FLOAT_EQ(menu_type_size(c.height, c.list, c.lines), c.size);
  }
}

TEST(DisplayPage, EveryLineStaysOneLineSoTheActionsMatchTheBreaks) {
  const std::vector<MenuLine> lines = {
      {std::nullopt, "reason:\nline\rtwo\u2029x\u0085y\x01"},
      {MenuAction{MenuAction::Main{Option::Play}}, "> PLAY"},
      {std::nullopt, "bad \xff byte"},
  };
  const DisplayedPage page = display_page(lines);
  EXPECT_EQ(page.text, "reason: line two x y \n> PLAY\nbad \uFFFD byte");
  // A line number found in the text is used as an index into the actions, so one stray break would
  // shift every action after it.
  EXPECT_EQ(std::ranges::count(page.text, '\n') + 1, static_cast<long>(page.actions.size()));
  EXPECT_EQ(page_line_of_char(page.text, 0), 0u);
  // Characters, not bytes: "reason: line two x y " is 21 characters and 22 with its break.
  EXPECT_EQ(page_line_of_char(page.text, 22), 1u);
  // A break belongs to the line it ends: "> PLAY" covers 22 to 27, its break is 28, and the next
  // line starts at 29. Positions past the end give the last line.
  EXPECT_EQ(page_line_of_char(page.text, 28), 1u);
  EXPECT_EQ(page_line_of_char(page.text, 29), 2u);
  EXPECT_EQ(page_line_of_char(page.text, 1000), 2u);
}

TEST(WrappedRows, BreakAfterTheLastSpaceThatFitsAndCutAWordLongerThanARow) {
  struct Case {
    std::string text;
    usize chars;
    std::vector<std::string> rows;
  };
  // The space at a break is dropped: "one two three four" in 9 breaks after "one two", and "three
  // four" needs 10, so it splits again. A long word is cut at the row width and its remainder
  // shares a row with what follows, as in "kl mn". Empty text still gives one row, and a width of
  // 0 acts as 1.
  const Case cases[] = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"exactly ten", 11, {"exactly ten"}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}},
      {"a→b·c d→e", 5, {"a→b·c", "d→e"}},  // characters, not bytes
      {"no room", 0, {"n", "o", "r", "o", "o", "m"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapped_rows(c.text, c.chars), c.rows) << c.text << " in " << c.chars;
}

TEST(DisplayPage, TheKeyLinesOfTheSettingsPageAreMarkedAsPadded) {
  const std::vector<MenuLine> lines = {
      {std::nullopt, "▲ more above"},
      {MenuAction{MenuAction::Settings{SettingsOption::KeyForward}}, "  Forward              [ W ]"},
      {MenuAction{MenuAction::Settings{SettingsOption::FieldOfView}}, "  Horizontal FOV < 90 >"},
      {MenuAction{MenuAction::Settings{SettingsOption::KeyPtt}}, "> Push-to-Talk         [ F ]"},
  };
  // Ranges are character positions with an exclusive end. The Forward line starts at 13 and has 28
  // characters, so skipping two gives 15 to 41. The field-of-view line, 42 to 65 with its break,
  // is not a key line and gets no range. The last line starts at 66, giving 68 to 94.
  const DisplayedPage page = display_page(lines);
  // "▲ more above" is 12 characters and its break the 13th; the two of the cursor column are not
  // padded.
  EXPECT_EQ(page.padded, (std::vector<std::pair<usize, usize>>{{15, 41}, {68, 94}}));
}

TEST(MonitorCycling, AutomaticThenEachMonitorAndAroundAgain) {
  using Index = std::optional<u32>;
  // Automatic is one more stop in the ring, between the last monitor and the first.
  EXPECT_EQ(cycled_monitor_index(std::nullopt, 2, 1), Index(0));
  EXPECT_EQ(cycled_monitor_index(0, 2, 1), Index(1));
  EXPECT_EQ(cycled_monitor_index(1, 2, 1), std::nullopt);
  EXPECT_EQ(cycled_monitor_index(std::nullopt, 2, -1), Index(1));
  EXPECT_EQ(cycled_monitor_index(7, 2, 1), std::nullopt) << "an index past the list counts as the last";
  EXPECT_EQ(cycled_monitor_index(7, 2, -1), Index(0));
  EXPECT_EQ(cycled_monitor_index(1, 0, 1), std::nullopt) << "no monitors";
}

}  // namespace
}  // namespace varlen::client
