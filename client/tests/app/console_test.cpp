// The developer console: lines and their exact output, completions, history, the settings table
// and the `tuning.log` record.
#include "client/config/console_text.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "console_test_support.hpp"

namespace varlen::client::app_test {
namespace console_test {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Binary mode keeps carriage returns as they are on disk, which the newline test further down
// relies on. A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on '\n' alone: a final newline adds no empty last entry, while a '\r' before it would
// stay in the line and fail an exact comparison.
Lines file_lines(const std::filesystem::path& path) {
  Lines lines;
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A state with the default settings (a valid client id) and no connection.
std::unique_ptr<Game> fresh_game() {
  auto game = std::make_unique<Game>();
  game->settings = GameSettings::make_default();
  return game;
}

class Console : public ::testing::Test {
 protected:
  Workspace workspace;
  TunableReset tunables;
};

// ---- Lines and their output --------------------------------------------------------------------

struct LineCase {
  const char* line;
  bool dev_mode;
  // When false, the game keeps no network client at all, which is what the "not connected" reply
  // needs.
  bool connected;
  Lines expected;  // the echo included
};

// A signed number is relative to the current value and is clamped afterwards. "cl_fov +5" gives 90
// + 5 = 95, while "cl_fov -100" gives 90 - 100 = -10, which becomes the minimum 60. The echo drops
// the blanks around a line but keeps those inside it, and words after the value are ignored.
TEST_F(Console, EachLinePrintsExactlyItsText) {
  const std::vector<LineCase> cases = {
      {"help extra words",
       false,
       false,
       {"] help extra words", "commands: <cvar> [val|+d|-d] | list [category] | reset <cvar> | help",
        "every command is logged to tuning.log; categories: grenade weapon movement audio misc client"}},
      {"list nosuch", false, false, {"] list nosuch", "no cvars match 'nosuch'"}},
      {"reset", false, false, {"] reset", "usage: reset <cvar>"}},
      {"reset cl_fov", false, false, {"] reset cl_fov", "unknown cvar 'cl_fov'"}},
      {"reset snd_occlusion_lpf_base",
       true,
       false,
       {"] reset snd_occlusion_lpf_base", "snd_occlusion_lpf_base = 2200"}},
      {"snd_occlusion_lpf_base",
       false,
       false,
       {"] snd_occlusion_lpf_base",
        "snd_occlusion_lpf_base = 2200 (default 2200, range [60, 22000]) — 1-wall LPF cutoff anchor (Hz): "
        "f_occ = base * per_wall^walls"}},
      {"cl_sensitivity",
       false,
       false,
       {"] cl_sensitivity", "cl_sensitivity = 2 (range [0.05, 20]) — mouse sensitivity"}},
      {"cl_fov 200", false, false, {"] cl_fov 200", "cl_fov = 120 (saved)"}},
      {"cl_fov -100", false, false, {"] cl_fov -100", "cl_fov = 60 (saved)"}},
      {"cl_fov +5", false, false, {"] cl_fov +5", "cl_fov = 95 (saved)"}},
      {"cl_fov inf", false, false, {"] cl_fov inf", "cl_fov = 120 (saved)"}},
      {"cl_fov -inf", false, false, {"] cl_fov -inf", "cl_fov = 60 (saved)"}},
      {"cl_fov +", false, false, {"] cl_fov +", "bad value '+'"}},
      {"cl_fov 1e", false, false, {"] cl_fov 1e", "bad value '1e'"}},
      {"  \t cl_volume   3   extra ", false, false, {"] cl_volume   3   extra", "cl_volume = 3 (saved)"}},
      {"snd_occlusion_lpf_base 100",
       false,
       false,
       {"] snd_occlusion_lpf_base 100",
        "'snd_occlusion_lpf_base' is locked (sv_developer is 0) — dev/host-map server only"}},
      {"snd_occlusion_lpf_base 10",
       true,
       false,
       {"] snd_occlusion_lpf_base 10", "snd_occlusion_lpf_base = 60"}},
      {"snd_occlusion_lpf_base -100",
       true,
       false,
       {"] snd_occlusion_lpf_base -100", "snd_occlusion_lpf_base = 2100"}},
      {"movement_air_accel 20",
       false,
       false,
       {"] movement_air_accel 20",
        "'movement_air_accel' is locked (sv_developer is 0) — only a dev/host-map server can change it"}},
      {"movement_air_accel 20",
       false,
       true,
       {"] movement_air_accel 20",
        "'movement_air_accel' is locked (sv_developer is 0) — only a dev/host-map server can change it"}},
      {"movement_air_accel 20",
       true,
       false,
       {"] movement_air_accel 20", "not connected — can't change a replicated cvar"}},
      {"movement_air_accel +2",
       true,
       true,
       {"] movement_air_accel +2", "movement_air_accel -> 20 (sent to server)"}},
      {"sv_developer 1",
       false,
       false,
       {"] sv_developer 1", "sv_developer is server-owned — set it on the host server"}},
      {"sv_developer 1",
       true,
       true,
       {"] sv_developer 1", "sv_developer is server-owned — set it on the host server"}},
      {"nosuch 3", false, false, {"] nosuch 3", "unknown command or cvar 'nosuch'"}},
      {"CL_FOV 100", false, false, {"] CL_FOV 100", "unknown command or cvar 'CL_FOV'"}},
      // NaN cannot be stored: not in settings.json, not in a tunable, not on the wire.
      {"cl_fov nan", false, false, {"] cl_fov nan", "bad value 'nan'"}},
      {"cl_fov NaN", false, false, {"] cl_fov NaN", "bad value 'NaN'"}},
      {"cl_fov -nan", false, false, {"] cl_fov -nan", "bad value '-nan'"}},
      {"snd_occlusion_lpf_base +nan", true, false, {"] snd_occlusion_lpf_base +nan", "bad value '+nan'"}},
      {"movement_air_accel nan", true, true, {"] movement_air_accel nan", "bad value 'nan'"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Tunables belong to the process, not to the game object. Without this, the case that stores
    // 60 in snd_occlusion_lpf_base would leak into the next one, which expects 2200 - 100 = 2100.
    game::reset_tunables_to_defaults();
    // Must follow the reset, because sv_developer is itself a tunable and would go back to its
    // default of 0.
    set_dev_mode(c.dev_mode);
    StandInServer server;
    // A new game per case brings back the default settings and an empty log, so "cl_fov +5" starts
    // from 90 and not from an earlier case's 120.
    auto game = fresh_game();
    if (c.connected) game->network = server.client();
    game->execute_console_command(c.line);
    // Compares the whole log, so a surplus line fails just as a missing or altered one does.
    EXPECT_EQ(game->console.console_log, c.expected);
  }
}

TEST_F(Console, EmptyAndBlankLinesDoNothingAtAll) {
  auto game = fresh_game();
  // The last line holds an ideographic space and a no-break space, so blank means Unicode white
  // space and not just the ASCII kind. Such lines are not even echoed.
  for (const char* line : {"", "   ", "\t\n", "\u3000 \u00a0"}) game->execute_console_command(line);
  EXPECT_TRUE(game->console.console_log.empty());
  EXPECT_FALSE(std::filesystem::exists("tuning.log"));
}

TEST_F(Console, ListingsAreNameSortedAndFilteredByCategory) {
  auto game = fresh_game();
  game->execute_console_command("list");
  // Entry 0 is the echo of the command, so the listing begins one later.
  Lines all(game->console.console_log.begin() + 1, game->console.console_log.end());
  // 35 tunables plus 11 client settings. Adding a row to either table means changing this count.
  ASSERT_EQ(all.size(), 35u + 11u);
  // Settings and tunables share one sorted sequence; they are not listed as two blocks.
  EXPECT_TRUE(std::ranges::is_sorted(all));
  EXPECT_NE(std::ranges::find(all, "  cl_fov = 90  [client]"), all.end());
  EXPECT_NE(std::ranges::find(all, "  movement_air_accel = 18  [movement]"), all.end());
  EXPECT_NE(std::ranges::find(all, "  weapon_shotgun_cone_rad = 0.05  [weapon]"), all.end());

  // Empties the log before the command, so that dropping the first entry removes this command's
  // echo and leaves just its own listing.
  auto only = [&](const char* line) {
    game->console.console_log.clear();
    game->execute_console_command(line);
    return Lines(game->console.console_log.begin() + 1, game->console.console_log.end());
  };
  // The first word after "list" is the filter and the second is ignored: no weapon line may appear
  // among the eleven.
  const Lines grenade = only("list grenade weapon");
  EXPECT_EQ(grenade.size(), 11u);
  for (const std::string& l : grenade) EXPECT_TRUE(l.ends_with("  [grenade]")) << l;
  const Lines client = only("list client");
  ASSERT_EQ(client.size(), 11u);
  EXPECT_EQ(client.front(), "  cl_ambience_volume = 1  [client]");
  for (const std::string& l : client) EXPECT_TRUE(l.ends_with("  [client]")) << l;
  EXPECT_EQ(only("list misc"), Lines{"  sv_developer = 0  [misc]"});
}

TEST_F(Console, AReplicatedTunableIsAskedOfTheServerAndNotChangedHere) {
  // With dev mode off the two movement_air_accel lines would be refused as locked, and neither the
  // send nor the NaN check would be reached.
  set_dev_mode(true);
  StandInServer server;
  auto game = fresh_game();
  game->network = server.client();
  (void)server.receive();  // the Connect
  game->execute_console_command("movement_air_accel 1000");
  game->execute_console_command("movement_air_accel nan");
  game->execute_console_command("sv_developer 0");
  // Index 0 is the echo and index 1 the reply. The reply shows the requested 1000, since the
  // client does not apply the range before sending.
  EXPECT_EQ(game->console.console_log.at(1), "movement_air_accel -> 1000 (sent to server)");
  EXPECT_EQ(game::tuned(game::TunableId::movement_air_accel), 18.0f);
  // Only the first line reaches the wire, unclamped: clamping is the server's.
  const auto sent = server.receive();
  // Three lines were entered and one message went out: NaN is refused while the value is read, and
  // sv_developer is refused as server-owned even in dev mode.
  ASSERT_EQ(sent.size(), 1u);
  const auto* set = std::get_if<proto::ClientMessage::SetCvar>(&sent[0].value);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->name, "movement_air_accel");
  EXPECT_EQ(set->value, 1000.0f);
}

TEST_F(Console, ALocalNanLeavesTheTunableAndTheSettingsFileAlone) {
  // Lifts the lock on the local tunable, so the refusal that follows comes from the value and not
  // from the gate.
  set_dev_mode(true);
  auto game = fresh_game();
  game->execute_console_command("snd_occlusion_lpf_base nan");
  game->execute_console_command("cl_fov nan");
  EXPECT_EQ(game::tuned(game::TunableId::snd_occlusion_lpf_base), 2200.0f);
  EXPECT_EQ(game->settings.fov.value, 90.0f);
  // A refused value must not trigger a save; in this fresh folder even an unchanged settings file
  // would show up here.
  EXPECT_FALSE(std::filesystem::exists("settings.json"));
}

TEST_F(Console, SettingAClientSettingSavesOnlyThatField) {
  // Parsing a scenario command line turns settings writes off for the whole process, as a scenario
  // run must; a test of that which ran earlier in this process leaves nothing to check here.
  if (!settings_writes_enabled()) GTEST_SKIP() << "settings writes are off in this process";
  auto game = fresh_game();
  const GameSettings before = game->settings;
  game->execute_console_command("cl_fov 100");
  // Starts from a copy of the earlier settings, client id included, so the comparison catches a
  // change to any other field as well.
  GameSettings expected = before;
  expected.fov.value = 100.0f;
  EXPECT_EQ(game->settings, expected);
  // Loads the settings back, which shows that the new value was stored and not just held in
  // memory.
  EXPECT_EQ(GameSettings::load(), expected);
}

TEST(ConsoleNumbers, FmtKeepsFourDecimalsWithoutTrailingZeros) {
  // Rounding comes before trimming: 0.00004 becomes 0.0000 and then "0". The float nearest to
  // 0.00025 lies slightly above it, so it rounds up to 0.0003, where an exact tie could go the
  // other way.
  const std::vector<std::pair<f32, std::string>> cases = {
      {0.05f, "0.05"}, {2200.0f, "2200"}, {5.67f, "5.67"}, {1.0f, "1"},         {0.00004f, "0"},
      {0.1f, "0.1"},   {100.0f, "100"},   {-2.5f, "-2.5"}, {0.00025f, "0.0003"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(console::fmt(value), text) << value;
}

TEST(ConsoleNumbers, ValuesReadAbsoluteOrRelativeAndNeverNan) {
  struct Case {
    const char* word;
    std::optional<f32> value;  // against a current value of 10
  };
  // The first sign selects relative mode and the rest is read as a number with its own sign: "+-2"
  // is 10 + (-2) = 8 and "--2" is 10 - (-2) = 12. Overflow such as "1e60" yields infinity, which a
  // later clamp can turn into the end of a range, whereas NaN, hexadecimal and partly numeric
  // words yield no value.
  const std::vector<Case> cases = {
      {"3", 3.0f},        {"+3", 13.0f}, {"-3", 7.0f},   {".5", 0.5f},      {"5.", 5.0f},
      {"1e2", 100.0f},    {"+-2", 8.0f}, {"--2", 12.0f}, {"INF", INFINITY}, {"-Infinity", -INFINITY},
      {"1e60", INFINITY}, {"", {}},      {"+", {}},      {"-", {}},         {"1 2", {}},
      {"0x10", {}},       {"abc", {}},   {"nan", {}},    {"-NaN", {}},      {"nan(1)", {}},
      {"e5", {}},         {".", {}},     {" 1", {}},     {"1,5", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(console::read_value(c.word, 10.0f), c.value);
  }
}

// ---- Completion, history, output --------------------------------------------------------------------

TEST_F(Console, CompletionsOfferSortedNamesOfOneBareWord) {
  auto game = fresh_game();
  Lines cl;
  for (const ClSetting& row : CL_SETTINGS) cl.emplace_back(row.name);
  // The table is not in name order (cl_sensitivity comes before cl_fov), but completions are. All
  // eleven names fit under the limit of twelve checked in the next test; with more than twelve
  // rows this comparison would no longer hold.
  std::ranges::sort(cl);
  EXPECT_EQ(game->console_suggestions("cl_"), cl);
  EXPECT_EQ(game->console_suggestions("cl_f"), Lines{"cl_fov"});
  // Matching is case-sensitive, and a blank on either side ends completion because the input is
  // then no longer one bare word.
  EXPECT_EQ(game->console_suggestions("CL_F"), Lines{});
  EXPECT_EQ(game->console_suggestions("cl_f "), Lines{});
  EXPECT_EQ(game->console_suggestions(" cl_f"), Lines{});
  EXPECT_EQ(game->console_suggestions(""), Lines{});
  EXPECT_EQ(game->console_suggestions("help"), Lines{"help"});
  EXPECT_EQ(
      game->console_suggestions("grenade_throw_strength_"),
      (Lines{"grenade_throw_strength_hard", "grenade_throw_strength_medium", "grenade_throw_strength_soft"}));
}

TEST(ConsoleCompletion, AtMostTwelveOfManyInSortedOrder) {
  std::vector<std::string> names;
  // Added from k20 down to k01, so the expected order can only come from sorting. The zero padding
  // makes text order equal number order.
  for (int i = 20; i > 0; --i) names.push_back(fmt::format("k{:02}", i));
  names.push_back("k05");  // a repeat is offered once
  // These views point into the strings of `names`, which therefore must not change from here on.
  const std::vector<std::string_view> candidates(names.begin(), names.end());
  const Lines got = console::complete("k", candidates);
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(got.front(), "k01");
  // Shows that repeats go before the cut to twelve: with k05 counted twice, the twelfth entry
  // would be k11.
  EXPECT_EQ(got.back(), "k12");
}

TEST_F(Console, AcceptingACompletionFillsInTheCurrentValue) {
  auto game = fresh_game();
  // A cvar is completed with its current value, ready for editing; a command gets just a trailing
  // blank; input with no completion stays as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cl_f", "cl_fov 90"},
      {"he", "help "},
      {"movement_air_a", "movement_air_accel 18"},
      {"weapon_shotgun_c", "weapon_shotgun_cone_rad 0.05"},
      {"nothing", "nothing"},
  };
  for (const auto& [input, after] : cases) {
    game->console.console_input = input;
    // Deliberately past the end of these one-entry lists, so the index has to be limited before it
    // is used.
    game->console.console_suggest_sel = 7;
    game->console.console_history_pos = 0;
    game->console_accept_suggestion();
    EXPECT_EQ(game->console.console_input, after) << input;
  }
  // The highlight picks among several; past the end it means the last.
  game->console.console_input = "grenade_throw_strength_";
  // Three names match, so 9 is taken as index 2, the "soft" one in sorted order.
  game->console.console_suggest_sel = 9;
  game->console_accept_suggestion();
  EXPECT_EQ(game->console.console_input, "grenade_throw_strength_soft 0.54");
  // Accepting puts the highlight back at the top and leaves history browsing, so the next arrow
  // key starts afresh.
  EXPECT_EQ(game->console.console_suggest_sel, 0u);
  EXPECT_FALSE(game->console.console_history_pos.has_value());
}

TEST_F(Console, TheHighlightWrapsBothWays) {
  auto game = fresh_game();
  game->console.console_input = "grenade_throw_strength_";  // three completions
  game->console.console_suggest_sel = 2;
  game->console_suggest_move(+1);
  EXPECT_EQ(game->console.console_suggest_sel, 0u);
  game->console_suggest_move(-1);
  EXPECT_EQ(game->console.console_suggest_sel, 2u);
  game->console.console_suggest_sel = 40;  // stale, from a longer list
  // The stale index is first limited to 2 and then moved to 1. Moving first would give 39, which
  // ends up at 2 when limited or at 0 when wrapped.
  game->console_suggest_move(-1);
  EXPECT_EQ(game->console.console_suggest_sel, 1u);
}

TEST_F(Console, TheArrowsWalkTheHistory) {
  auto game = fresh_game();
  // An entry equal to the one before it is not stored again, blank lines are dropped, and " bar "
  // is stored trimmed.
  for (const char* line : {"foo", "foo", " bar ", "", "  "}) game->console_push_history(line);
  EXPECT_EQ(game->console.console_history, (Lines{"foo", "bar"}));
  std::vector<std::string> seen;
  // The same call that moves the highlight walks the history here. Up gives "bar" and then "foo"
  // and stays at the oldest; down gives "bar", then passes the newest entry to an empty input and
  // stays there.
  for (int step : {-1, -1, -1, +1, +1, +1}) {
    game->console_suggest_move(step);
    seen.push_back(game->console.console_input);
  }
  EXPECT_EQ(seen, (Lines{"bar", "foo", "foo", "bar", "", ""}));
  EXPECT_FALSE(game->console.console_history_pos.has_value());
}

TEST_F(Console, HistoryAndOutputKeepTheirNewestEntries) {
  auto game = fresh_game();
  // 101 entries against a limit of 100, so exactly the oldest, h0, falls out. The output below
  // does the same with 201 lines against 200.
  for (int i = 0; i <= 100; ++i) game->console_push_history(fmt::format("h{}", i));
  ASSERT_EQ(game->console.console_history.size(), 100u);
  EXPECT_EQ(game->console.console_history.front(), "h1");
  for (int i = 0; i <= 200; ++i) game->console_println(fmt::format("l{}", i));
  ASSERT_EQ(game->console.console_log.size(), 200u);
  EXPECT_EQ(game->console.console_log.front(), "l1");
  EXPECT_EQ(game->console.console_log.back(), "l200");
}

// ---- The settings table ------------------------------------------------------------------------

TEST(ConsoleSettings, ElevenRowsWithTheirBoundsAndNamesApartFromTheTunables) {
  const std::vector<std::tuple<std::string_view, std::string_view, f32, f32>> expected = {
      {"cl_sensitivity", "mouse sensitivity", 0.05f, 20.0f},
      {"cl_fov", "field of view (degrees)", 60.0f, 120.0f},
      {"cl_volume", "master volume", 0.0f, 5.0f},
      {"cl_combat_volume", "gunfire volume", 0.0f, 5.0f},
      {"cl_explosion_volume", "explosion volume", 0.0f, 5.0f},
      {"cl_ambience_volume", "ambient/world volume", 0.0f, 5.0f},
      {"cl_movement_volume", "footstep/movement volume", 0.0f, 5.0f},
      {"cl_ui_volume", "UI/menu volume", 0.0f, 5.0f},
      {"cl_reverb_volume", "reverb wet volume", 0.0f, 5.0f},
      {"cl_voice_teammate_volume", "teammate voice volume", 0.0f, 5.0f},
      {"cl_voice_enemy_volume", "enemy voice-leak volume", 0.0f, 5.0f},
  };
  // Has to stop the test on a mismatch, because the loop uses one index for both tables.
  ASSERT_EQ(CL_SETTINGS.size(), expected.size());
  std::set<std::string_view> tunable_names;
  for (const game::Tunable& t : game::tunables()) tunable_names.insert(t.name);
  std::set<const void*> getters;
  for (usize i = 0; i < CL_SETTINGS.size(); ++i) {
    const ClSetting& row = CL_SETTINGS[i];
    const auto& [name, description, min, max] = expected[i];
    EXPECT_EQ(row.name, name);
    EXPECT_EQ(row.description, description);
    EXPECT_EQ(row.min, min);
    EXPECT_EQ(row.max, max);
    EXPECT_LE(row.min, row.max);
    // The console accepts settings and tunables alike by bare name, so a name in both tables would
    // be ambiguous.
    EXPECT_FALSE(tunable_names.contains(row.name)) << row.name;
    // Compares addresses: the lookup returns the table's own row, not a copy.
    EXPECT_EQ(find_cl_setting(row.name), &row);
    // The setter stores unclamped, into its own field only.
    GameSettings settings;
    // 1000 and up lies above every maximum in the table, so reading the same number back proves
    // that the setter does not clamp. Keeping to the range is up to the caller.
    row.set(settings, 1000.0f + static_cast<f32>(i));
    EXPECT_EQ(row.get(settings), 1000.0f + static_cast<f32>(i));
    for (const ClSetting& other : CL_SETTINGS)
      if (&other != &row) {
        // The settings object is new for each row and one setter has run on it, so a value of 1000
        // or more here means two rows share a field.
        EXPECT_LT(other.get(settings), 1000.0f) << row.name << " also set " << other.name;
      }
  }
  EXPECT_EQ(find_cl_setting("cl_nosuch"), nullptr);
  GameSettings settings;
  find_cl_setting("cl_volume")->set(settings, 0.25f);
  EXPECT_EQ(settings.master_volume, 0.25f);
}

TEST(ConsoleTunables, EveryReplicatedTunableButSvDeveloperIsDevGated) {
  for (const game::Tunable& t : game::tunables()) {
    // The lock messages name sv_developer as the switch, so it cannot sit behind its own lock: at
    // 0 it could never be raised. It is still replicated like the tunables it unlocks.
    if (t.name == "sv_developer") {
      EXPECT_TRUE(t.replicated());
      EXPECT_FALSE(t.dev_gated());
    } else if (t.replicated()) {
      EXPECT_TRUE(t.dev_gated()) << t.name;
    }
    EXPECT_LE(t.min, t.max) << t.name;
  }
}

// ---- tuning.log --------------------------------------------------------------------------------

TEST(ConsoleTuningLog, StampsAreUtcFromTheGivenClock) {
  using std::chrono::system_clock;
  EXPECT_EQ(console::utc_stamp(system_clock::time_point(std::chrono::seconds(1740837909))),
            "2025-03-01 14:05:09");
  // Fractions of a second are cut off, not rounded: .999 after 14:05:09 is still 14:05:09.
  EXPECT_EQ(console::utc_stamp(system_clock::time_point(std::chrono::milliseconds(1740837909999))),
            "2025-03-01 14:05:09");
  // Times before 1970 are held at the epoch instead of running backwards into 1969.
  EXPECT_EQ(console::utc_stamp(system_clock::time_point(-std::chrono::seconds(5))), "1970-01-01 00:00:00");
  // Leap day of a century year, which exists because 2000 is divisible by 400.
  EXPECT_EQ(console::utc_stamp(system_clock::time_point(std::chrono::seconds(951782400))),
            "2000-02-29 00:00:00");
}

TEST_F(Console, TheLogKeepsTheNewestThousandLinesWithPlainNewlines) {
  const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1740837909));
  {
    // The inner block closes the stream, so all lines are on disk before the append reads the
    // file.
    std::ofstream out("tuning.log", std::ios::binary);
    for (int i = 0; i < 1000; ++i) out << "old " << i << "\r\n";
  }
  // 1000 old lines plus this one make 1001, so "old 0" goes. That leaves "old 1" in front and "old
  // 999" at index 998, with the new line last.
  console::append_tuning_log("tuning.log", "cl_fov 100", at);
  const Lines lines = file_lines("tuning.log");
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines.front(), "old 1");
  EXPECT_EQ(lines[998], "old 999");
  EXPECT_EQ(lines.back(), "[2025-03-01 14:05:09] cl_fov 100");
  const std::string text = read_file("tuning.log");
  // The old lines were written with "\r\n", so the append also converts the lines it keeps.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.ends_with("cl_fov 100\n"));
  EXPECT_FALSE(std::filesystem::exists("tuning.log.tmp"));
}

TEST_F(Console, AnUnreadableLogStartsOver) {
  const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(0));
  // The bytes ff fe are not valid UTF-8. One bad line discards the whole old content, the readable
  // "kept?" included.
  workspace.write("tuning.log", "kept?\n\xff\xfe broken\n");
  console::append_tuning_log("tuning.log", "help", at);
  EXPECT_EQ(read_file("tuning.log"), "[1970-01-01 00:00:00] help\n");
  // The name must be free before a directory can take it.
  std::filesystem::remove("tuning.log");
  std::filesystem::create_directory("tuning.log");  // neither readable nor replaceable
  // Logging is best effort: when the file can be neither read nor replaced, the call still returns
  // normally and leaves nothing behind.
  console::append_tuning_log("tuning.log", "help", at);
  EXPECT_TRUE(std::filesystem::is_directory("tuning.log"));
  EXPECT_FALSE(std::filesystem::exists("tuning.log.tmp"));
}

TEST_F(Console, ExecutedLinesReachTheLogTrimmed) {
  auto game = fresh_game();
  game->execute_console_command("  list   client ");
  game->execute_console_command("nosuch");
  const Lines lines = file_lines("tuning.log");
  // Just the commands are recorded, not what they print: the listing adds many lines to the
  // console but one here. An unknown command is recorded too.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("] list   client"));
  // The real clock makes the stamp unpredictable, so its fixed width is checked through the total
  // length.
  EXPECT_EQ(lines[0].size(), std::string("[2025-03-01 14:05:09] list   client").size());
  EXPECT_TRUE(lines[1].ends_with("] nosuch"));
}

// The child half of the next test: appends once under the file-size limit its parent set.
TEST(ConsoleTuningLogChild, AppendUnderAFileSizeLimit) {
  // The variable is set just by the parent test, so in an ordinary run this test skips itself.
  const char* file = std::getenv("VARLEN_TUNING_LOG_CHILD");
  if (file == nullptr) GTEST_SKIP() << "run by ConsoleTuningLog.AFailedWriteKeepsTheOldFile";
  console::append_tuning_log(file, "cl_fov 100", std::chrono::system_clock::now());
}

TEST_F(Console, AFailedWriteKeepsTheOldFile) {
  {
    std::ofstream out("tuning.log", std::ios::binary);
    // Each line takes 43 to 45 bytes, nearly 45 KB in total, so rewriting the log cannot fit under
    // the child's limit.
    for (int i = 0; i < 1000; ++i) out << "[2025-03-01 14:05:09] movement_air_accel " << i << "\n";
  }
  const std::string before = read_file("tuning.log");
  ASSERT_GT(before.size(), 8192u);
  const std::filesystem::path file = workspace.path() / "tuning.log";
  // The limit is lowered in a child because it applies to the whole process, and an unprivileged
  // process cannot raise a hard limit again. Later tests here keep writing freely.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The write stops at 4 KiB with EFBIG instead of a signal.
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit in bytes. Both this limit and the ignored signal survive the exec below,
    // so they hold in the new test process.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::setenv("VARLEN_TUNING_LOG_CHILD", file.c_str(), 1);
    ::execl("/proc/self/exe", "tests", "--gtest_filter=ConsoleTuningLogChild.AppendUnderAFileSizeLimit",
            nullptr);
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Death by a signal, such as the one for exceeding the file size, would be caught here; an exit
  // status of 127 below would mean the exec itself failed.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The old log must survive byte for byte. Writing over it in place would have left it cut off at
  // 4096 bytes.
  EXPECT_EQ(read_file("tuning.log"), before);
  EXPECT_FALSE(std::filesystem::exists("tuning.log.tmp"));
}

}  // namespace console_test
}  // namespace varlen::client::app_test
