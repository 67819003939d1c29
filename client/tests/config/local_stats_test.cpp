/*
 * Checks the player's career record: how it is written as JSON, read back under strict rules, kept
 * in stats.json and updated after a match. Text passes through the JSON parser first and the
 * record reader second, so broken syntax and a broken record are caught at different steps.
 * Loading and saving take no path and work in the current folder, so the tests that use them run
 * inside a temporary one. A load that meets an unreadable file gives the empty record, and the
 * next save moves that file aside before it writes.
 */
#include "client/config/local_stats.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/config/settings.hpp"
#include "config_test_support.hpp"
#include "game/json.hpp"
#include "game/log.hpp"
#include "torvu-test/source_dir.hpp"

namespace varlen::client {
namespace local_stats_test {

namespace json = game::json;
namespace log = game::log;
namespace proto = game::protocol;
using config_test::read_file;
using config_test::write_file;

constexpr const char* kTarget = "client::local_stats";

// Each top-level part gets a value other than its default, so a part lost in writing or reading
// breaks the equality checks. Each list gets an entry as well, because `edit` steps into the first
// element. The result is the same on every call, so a test can build it again to compare.
LocalStats sample_stats() {
  LocalStats s;
  s.player_name = "Ann";
  s.ranks.comp = {3, 120};
  s.career.matches = 7;
  s.career.kd = 1.25f;
  s.career.clutch_won_by = {1, 2, 3, 4, 5};
  proto::MatchStatLine line;
  line.name = "Ann";
  line.team = game::Team::Blue;
  line.kills = 21;
  line.rating = 1.5f;
  line.had_ace = true;
  s.last_match = line;
  s.weapons.push_back({5, 10, 950.5f, 300, 120, 12});
  // The first use of a map name creates its entry, so this line adds "Dust" and counts a won match
  // on it.
  s.map_stat("Dust").add_match(line, true);
  s.append_rating_point({1.5f, 1.1f, 1700000000});
  s.updated_unix = 1700000001;
  return s;
}

// One key of the object found at `path` (outer keys; a list stands for its first element)
// replaced, or removed when `value` is none.
json::Value edit(json::Value root, const std::vector<std::string>& path, std::string_view key,
                 std::optional<std::string_view> value) {
  // `root` is the function's own copy, so the walk edits that copy and leaves the caller's value
  // as it was.
  json::Value* at = &root;
  for (const std::string& p : path) {
    // The range is evaluated once on entry, so moving `at` in the body does not change which
    // members are looked through.
    for (json::Member& m : at->as_object_mut())
      if (m.first == p) at = &m.second;
    // For the path {"maps"} the walk lands on the list and moves on to its first entry, so the key
    // is edited in there. The list must not be empty.
    if (at->kind() == json::Value::Kind::Array) at = &at->as_array_mut().front();
  }
  json::Object& members = at->as_object_mut();
  // Removing and then appending moves a replaced member to the end of its object, so the edited
  // texts also differ from written ones in key order. An empty path edits the members of the root
  // itself.
  std::erase_if(members, [&](const json::Member& m) { return m.first == key; });
  if (value) members.emplace_back(std::string(key), *json::parse(*value));
  return root;
}

std::string edited(const LocalStats& stats, const std::vector<std::string>& path, std::string_view key,
                   std::optional<std::string_view> value) {
  return edit(to_json(stats), path, key, value).dump(2);
}

TEST(LocalStatsFile, TheEmptyRecordIsWrittenInFull) {
  // Comparing with a stored text pins the key order, the indentation and the form of each default,
  // which a round trip alone would not notice.
  const std::string golden = read_file(torvu::test::source_dir() / "client/tests/config/golden/empty_stats.json");
  EXPECT_EQ(local_stats_file_text(LocalStats{}), golden);
  auto back = local_stats_from_json(*json::parse(golden));
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, LocalStats{});
  const LocalStats full = sample_stats();
  EXPECT_EQ(local_stats_from_json(to_json(full)), full);
}

TEST(LocalStatsFile, ReadingRules) {
  const LocalStats full = sample_stats();
  struct Case {
    std::string text;
    std::optional<std::string> error;  // none: reads
    // A case without an error has to set this, because calling an empty std::function throws.
    std::function<void(const LocalStats&)> check = nullptr;
  };
  // Unknown keys are skipped, and a missing top-level key keeps its default. Inside a nested
  // record a missing key is an error, except for the time of a rating point and the crosshair and
  // clutch figures of the career, which read as zero. Numbers must fit their type exactly: 256 is
  // refused for a u8 and -1 for a u32. Names of teams are case-sensitive, so "red" is not `Red`.
  const Case cases[] = {
      {"{}", std::nullopt, [](const LocalStats& s) { EXPECT_EQ(s, LocalStats{}); }},
      {R"({"player_name": "Solo", "extra": [1]})", std::nullopt,
       [](const LocalStats& s) {
         LocalStats expected;
         expected.player_name = "Solo";
         EXPECT_EQ(s, expected);
       }},
      {R"({"last_match": null})", std::nullopt, [](const LocalStats& s) { EXPECT_FALSE(s.last_match); }},
      {edited(full, {"rating_history"}, "ts_unix", std::nullopt), std::nullopt,
       [](const LocalStats& s) { EXPECT_EQ(s.rating_history.at(0).ts_unix, 0u); }},
      {edit(edit(edit(to_json(full), {"career"}, "crosshair_deg", std::nullopt), {"career"}, "clutch_won_by",
                 std::nullopt),
            {"career"}, "clutch_att_by", std::nullopt)
           .dump(2),
       std::nullopt,
       [](const LocalStats& s) {
         EXPECT_EQ(s.career.crosshair_deg, 0.0f);
         EXPECT_EQ(s.career.clutch_won_by, (std::array<u32, 5>{}));
         EXPECT_EQ(s.career.clutch_att_by, (std::array<u32, 5>{}));
       }},
      {edited(full, {"rating_history"}, "match_rating", std::nullopt), "missing field `match_rating`"},
      {edited(full, {"maps"}, "wins", std::nullopt), "missing field `wins`"},
      {edited(full, {"career"}, "bait_share", std::nullopt), "missing field `bait_share`"},
      {edited(full, {"last_match"}, "team", "\"red\""),
       "unknown variant `red`, expected one of `Spectator`, `Red`, `Blue`"},
      {edited(full, {"maps"}, "kills", "-1"), "invalid value: integer `-1`, expected u32"},
      {edited(full, {"weapons"}, "weapon_id", "256"), "invalid value: integer `256`, expected u8"},
      {edited(full, {"career"}, "clutch_won_by", "[1, 2]"),
       "invalid length 2, expected an array of length 5"},
      {edited(full, {}, "updated_unix", "1.5"), "invalid type: floating point `1.5`, expected u64"},
      {R"({"player_name": "a", "player_name": "b"})", "duplicate field `player_name`"},
      {R"({"maps": [{"map": "x", "map": "y"}]})", "duplicate field `map`"},
      {R"({"maps": 3})", "invalid type: integer `3`, expected a sequence"},
      {R"({"maps": [3]})", "invalid type: integer `3`, expected struct MapStat"},
      {R"({"rating_history": ["x"]})", "invalid type: string \"x\", expected struct RatingPoint"},
      {R"({"career": true})", "invalid type: boolean `true`, expected struct CareerCard"},
      {"[]", "invalid type: sequence, expected struct LocalStats"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 200));
    // The texts are all valid JSON, so unwrapping the parser's result holds. A repeated key passes
    // the parser and is refused by the record reader.
    auto read = local_stats_from_json(*json::parse(c.text));
    // This has to stop the test on a mismatch, because the branches below use either the error or
    // the value, and only one of them exists.
    ASSERT_EQ(read.has_value(), !c.error.has_value()) << (read ? "" : read.error().message);
    if (c.error) {
      EXPECT_EQ(read.error().message, *c.error);
    } else {
      c.check(*read);
    }
  }
}

TEST(LocalStatsFile, LoadGivesTheEmptyRecordWithoutAFileAndWarnsOnAnUnreadableOne) {
  // This comes first because the load below looks for stats.json in the current folder, which must
  // be an empty one and not the folder the tests were started from.
  config_test::TempWorkingDir dir;
  {
    log::CaptureSink sink;
    EXPECT_EQ(LocalStats::load(), LocalStats{});
    EXPECT_TRUE(sink.lines().empty());
    EXPECT_FALSE(std::filesystem::exists("stats.json"));
  }
  const std::string good = local_stats_file_text(sample_stats());
  struct Case {
    std::string text;
    // This is compared as the start of the reason, so a case may leave off the part that depends
    // on the length of the text, such as the line number.
    std::string reason;  // empty: no warning
  };
  // The cut-off text {"player_name": with its final blank is 16 characters long, so the parser
  // reports column 17, one past the end. Blanks after the record are accepted, but any other
  // character there makes the whole file unreadable.
  const Case cases[] = {
      {good, ""},
      {"{}", ""},
      {good + "\n\t ", ""},
      {good + " x", "trailing characters at line "},
      {"{\"player_name\": ", "EOF while parsing a value at line 1 column 17"},
      {R"({"maps": [{"map": "x"}]})", "missing field `matches`"},
      {"\xff", ""},  // not UTF-8: empty, nothing logged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    write_file("stats.json", c.text);
    // A new sink for each case keeps the warnings of earlier cases out of the count.
    log::CaptureSink sink;
    const LocalStats loaded = LocalStats::load();
    const auto warnings = sink.messages(log::Level::Warn, kTarget);
    if (c.reason.empty()) {
      EXPECT_TRUE(warnings.empty());
      if (c.text == good) {
        EXPECT_EQ(loaded, sample_stats());
      }
    } else {
      EXPECT_EQ(loaded, LocalStats{});
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_TRUE(
          warnings[0].starts_with(fmt::format("stats.json at stats.json is unreadable ({}", c.reason)))
          << warnings[0];
      EXPECT_TRUE(warnings[0].ends_with("); starting an empty stats panel")) << warnings[0];
    }
    EXPECT_EQ(read_file("stats.json"), c.text);  // loading never writes
  }
}

TEST(LocalStatsFile, AnUnreadableFileSurvivesTheNextSave) {
  config_test::TempWorkingDir dir;
  // The first 300 bytes end in the middle of the record, as a write that was interrupted would
  // leave it.
  const std::string broken = local_stats_file_text(sample_stats()).substr(0, 300);
  write_file("stats.json", broken);
  // Under this mask a file created with the usual 0666 would end up as 0644. The check for 0600
  // below therefore shows that saving narrows the permissions itself. The mask belongs to the
  // whole process, so it is put back afterwards.
  const mode_t previous = ::umask(022);
  LocalStats stats = LocalStats::load();
  stats.player_name = "Ann";
  {
    log::CaptureSink sink;
    // The failed load is remembered until this save, which renames the old file before it writes
    // the new one. In the other order the unreadable text would be lost.
    stats.save();
    EXPECT_EQ(sink.messages(log::Level::Warn, kTarget),
              std::vector<std::string>{
                  "stats.json could not be read at start; kept it as stats.json.unreadable before saving"});
    EXPECT_EQ(sink.messages(log::Level::Info, kTarget),
              std::vector<std::string>{"Saved stats to stats.json"});
  }
  ::umask(previous);
  EXPECT_EQ(read_file("stats.json.unreadable"), broken);
  EXPECT_EQ(read_file("stats.json"), local_stats_file_text(stats));
  struct stat info {};
  ASSERT_EQ(::stat("stats.json", &info), 0);
  // The mask removes the file type bits that `st_mode` also holds and leaves just the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Set aside once: the next save replaces the file it wrote.
  stats.updated_unix = 5;
  log::CaptureSink sink;
  stats.save();
  EXPECT_TRUE(sink.messages(log::Level::Warn, kTarget).empty());
  EXPECT_EQ(read_file("stats.json.unreadable"), broken);
  EXPECT_EQ(local_stats_from_json(*json::parse(read_file("stats.json")))->updated_unix, 5u);
}

TEST(LocalStatsRules, RatingHistoryMapTotalsAndTheRankShown) {
  LocalStats stats;
  // This appends one point more than the limit, with times 0 to 200. The point with time 0 drops
  // out at the front, so the history runs from 1 to 200 and stays in order.
  for (u32 i = 0; i < 201; ++i) stats.append_rating_point({static_cast<f32>(i), 0.0f, i});
  ASSERT_EQ(stats.rating_history.size(), kMaxRatingPoints);
  EXPECT_EQ(stats.rating_history.front().ts_unix, 1u);
  EXPECT_EQ(stats.rating_history.back().ts_unix, 200u);

  proto::MatchStatLine line;
  line.kills = 20;
  line.deaths = 10;
  line.hs_pct = 40.0f;
  line.adr = 90.0f;
  line.rating = 1.2f;
  stats.map_stat("Dust").add_match(line, true);
  stats.map_stat("Harbor").add_match(line, false);
  stats.map_stat("Dust").add_match(line, false);
  ASSERT_EQ(stats.maps.size(), 2u);
  // "Dust" gets the same line twice, once as a win, so the figures are sums: 20 + 20 kills, 40 +
  // 40 for hs, 90 + 90 for adr and 1.2 + 1.2 for the rating. An average needs a division by
  // `matches`. Entries stay in the order the maps were first seen.
  EXPECT_EQ(stats.maps[0], (MapStat{"Dust", 2, 1, 40, 20, 80.0f, 180.0f, 2.4f}));
  EXPECT_EQ(stats.maps[1].map, "Harbor");
  // Asking for an unknown name creates an entry with no matches, so even a lookup meant only to
  // read changes the record.
  EXPECT_EQ(stats.map_stat("dust").matches, 0u);  // names compare exactly

  using R = proto::ModeRank;
  struct Case {
    R comp, casual;
    HomeRankMode mode;
    std::optional<R> shown;
  };
  // Rank 0 means no rank. Auto shows the competitive rank if there is one, then the casual one,
  // then none. A fixed mode does not look elsewhere and shows its own rank even when that is 0, as
  // in the last case.
  const Case cases[] = {
      {{3, 10}, {7, 20}, HomeRankMode::Auto, R{3, 10}},
      {{0, 10}, {7, 20}, HomeRankMode::Auto, R{7, 20}},
      {{0, 10}, {0, 20}, HomeRankMode::Auto, std::nullopt},
      {{3, 10}, {7, 20}, HomeRankMode::Casual, R{7, 20}},
      {{0, 10}, {7, 20}, HomeRankMode::Competitive, R{0, 10}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown_rank(proto::PlayerRanks{c.comp, c.casual}, c.mode), c.shown)
        << home_rank_mode_name(c.mode);
  EXPECT_GT(unix_seconds_now(), 1600000000u);
}

// ---- The career file in a working folder, as start-up and the first save meet it ----------------

class StatsFolder : public ::testing::Test {
 private:
  // GoogleTest builds a new fixture object for each test, so each one has its own folder and does
  // not meet files left by another.
  config_test::TempWorkingDir dir_;
};

std::string unreadable_warning(std::string_view reason) {
  return fmt::format("stats.json at stats.json is unreadable ({}); starting an empty stats panel", reason);
}

// This is a well-formed value, put into the array case below so that the array form itself is the
// reason for the refusal.
constexpr std::string_view kRanks = R"({"comp":{"rank":3,"total":40},"casual":{"rank":0,"total":0}})";

TEST_F(StatsFolder, TheFileIsReadOrTheCareerStartsEmptyWithTheReason) {
  struct Case {
    const char* what;
    std::optional<std::string> text;    // none: no file
    std::optional<std::string> reason;  // none: read without a warning
    std::string player_name;
    bool kept_aside_silently = false;  // read no record, logged nothing, set aside by the next save
  };
  const std::string object = R"({"player_name":"Ada","updated_unix":1700000000})";
  const Case cases[] = {
      {"missing", std::nullopt, std::nullopt, ""},
      {"zero bytes", "", "EOF while parsing a value at line 1 column 1", ""},
      {"an empty object", "{}", std::nullopt, ""},
      {"an object and a newline", object + "\n", std::nullopt, "Ada"},
      {"trailing blanks", object + " \t\r\n", std::nullopt, "Ada"},
      {"a second object", object + "\n{}", "trailing characters at line 2 column 1", ""},
      {"trailing text", object + " x", "trailing characters at line 1 column 49", ""},
      {"an extra key", R"({"player_name":"Ada","favourite":{"any":[1,2]}})", std::nullopt, "Ada"},
      {"a key twice", R"({"player_name":"Ada","player_name":"Bob"})", "duplicate field `player_name`", ""},
      // The file's top level is an object; the array form of a record is not read.
      {"the array form", R"(["Ada",)" + std::string(kRanks) + "]",
       "invalid type: sequence, expected struct LocalStats", ""},
      {"a longer array", R"(["Ada",null,null,null,[],[],[],0,1])",
       "invalid type: sequence, expected struct LocalStats", ""},
      {"a value of the wrong type", R"({"player_name":5})", "invalid type: integer `5`, expected a string",
       ""},
      {"not a record", "5", "invalid type: integer `5`, expected struct LocalStats", ""},
      {"a negative time", R"({"updated_unix":-1})", "invalid value: integer `-1`, expected u64", ""},
      {"a rating point without its time",
       R"({"player_name":"Ada","rating_history":[{"match_rating":1.5,"career_rating":1.0}]})", std::nullopt,
       "Ada"},
      {"a rating point without its rating", R"({"rating_history":[{"career_rating":1.0}]})",
       "missing field `match_rating`", ""},
      {"a map without wins",
       R"({"maps":[{"map":"yard","matches":1,"kills":2,"deaths":3,"hs_sum":0.5,"adr_sum":80,"rating_sum":1.1}]})",
       "missing field `wins`", ""},
      {"a map entry that is no record", R"({"maps":[7]})",
       "invalid type: integer `7`, expected struct MapStat", ""},
      {"no last match", R"({"last_match":null})", std::nullopt, ""},
      {"not UTF-8", std::string("{\"player_name\":\"\xff\"}"), std::nullopt, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, so both files of the case before have to go. A leftover copy
    // would make the check for a file kept aside pass by mistake.
    std::filesystem::remove("stats.json");
    std::filesystem::remove("stats.json.unreadable");
    if (c.text) write_file("stats.json", *c.text);
    // This is declared outside the block because it is saved further down, after the sink for the
    // load has closed.
    LocalStats stats;
    {
      log::CaptureSink sink;
      stats = LocalStats::load();
      EXPECT_EQ(stats.player_name, c.player_name);
      if (c.reason) {
        EXPECT_EQ(sink.messages(log::Level::Warn, kTarget),
                  std::vector<std::string>{unreadable_warning(*c.reason)});
        // Nothing read before the fault is kept: the file with a repeated key gives an empty name
        // and not "Ada".
        EXPECT_EQ(stats, LocalStats{});
      } else {
        // The message is evaluated only when the check fails, and then there is at least one line,
        // so the index is valid.
        EXPECT_TRUE(sink.lines().empty()) << sink.lines()[0].message;
      }
    }
    // Loading leaves the file as it was.
    EXPECT_EQ(std::filesystem::exists("stats.json"), c.text.has_value());
    if (c.text) {
      EXPECT_EQ(read_file("stats.json"), *c.text);
    }
    // A file that gave no record is kept aside by the next save; a read one is replaced.
    stats.save();
    // A missing file gives no record either but leaves nothing to keep. A zero-byte file does
    // count as unreadable and is moved aside.
    const bool kept_aside = c.reason.has_value() || c.kept_aside_silently;
    EXPECT_EQ(std::filesystem::exists("stats.json.unreadable"), kept_aside);
    if (kept_aside) {
      EXPECT_EQ(read_file("stats.json.unreadable"), *c.text);
    }
    // After the save stats.json is readable again whatever was there before, so a second load
    // gives exactly what was saved.
    EXPECT_EQ(LocalStats::load(), stats);
  }
}

// The fractions here, such as 0.375 and 812.5, are exact in binary, so comparing whole records
// does not depend on how floats are rounded when written.
TEST_F(StatsFolder, ARecordReadsBackAsItWasSaved) {
  LocalStats stats;
  stats.player_name = "Ada";
  stats.ranks.comp = {3, 40};
  stats.career.matches = 12;
  stats.career.hs_pct = 0.375f;
  stats.weapons.push_back({5, 7, 812.5f, 90, 30, 4});
  stats.maps.push_back({"yard", 2, 1, 30, 20, 0.75f, 160.5f, 2.25f});
  stats.rating_history.push_back({1.25f, 1.0f, 1700000000});
  proto::MatchStatLine line;
  line.name = "Ada";
  line.team = game::Team::Blue;
  stats.last_match = line;
  stats.updated_unix = 1700000001;
  log::CaptureSink sink;
  stats.save();
  EXPECT_EQ(sink.messages(log::Level::Info, kTarget), std::vector<std::string>{"Saved stats to stats.json"});
  EXPECT_EQ(LocalStats::load(), stats);
}

TEST_F(StatsFolder, TheEmptyRecordIsWrittenWithEveryKey) {
  // Saving needs no load before it, and with no earlier file there is nothing to move aside.
  LocalStats{}.save();
  const std::string text = read_file("stats.json");
  EXPECT_TRUE(
      text.starts_with("{\n  \"player_name\": \"\",\n  \"ranks\": {\n    \"comp\": {\n      \"rank\": 0,"))
      << text;
  // Empty parts are written out as null or [] and not left out, so the file shows each top-level
  // key even for a new player.
  EXPECT_NE(
      text.find("\n  \"last_match\": null,\n  \"weapons\": [],\n  \"maps\": [],\n  \"rating_history\": [],\n"
                "  \"updated_unix\": 0\n}"),
      std::string::npos)
      << text;
  // A float that is a whole number keeps its decimal part, which sets it apart from the integer
  // fields in the text.
  EXPECT_NE(text.find("\"hours\": 0.0,"), std::string::npos) << text;
  EXPECT_FALSE(text.ends_with("\n"));
}

TEST_F(StatsFolder, AnUnreadableCareerIsKeptAsideByTheFirstSave) {
  const std::string broken = R"({"player_name":"Ada","player_name":"newer format"})";
  write_file("stats.json", broken);
  // A copy from an earlier failure is already there. The rename replaces it, so just the latest
  // unreadable file is kept.
  write_file("stats.json.unreadable", "an older one");
  LocalStats stats = LocalStats::load();
  stats.player_name = "Bob";
  {
    log::CaptureSink sink;
    stats.save();
    EXPECT_EQ(sink.messages(log::Level::Warn, kTarget),
              std::vector<std::string>{
                  "stats.json could not be read at start; kept it as stats.json.unreadable before saving"});
  }
  EXPECT_EQ(read_file("stats.json.unreadable"), broken);
  EXPECT_EQ(LocalStats::load().player_name, "Bob");
  // Later saves replace only the new file.
  stats.player_name = "Cy";
  log::CaptureSink sink;
  stats.save();
  EXPECT_TRUE(sink.messages(log::Level::Warn, kTarget).empty());
  EXPECT_EQ(read_file("stats.json.unreadable"), broken);
  EXPECT_EQ(LocalStats::load().player_name, "Cy");
}

TEST_F(StatsFolder, ACareerThatCannotBeKeptAsideIsNotOverwritten) {
  const std::string broken = "{";
  write_file("stats.json", broken);
  LocalStats stats = LocalStats::load();
  stats.player_name = "Ada";
  // A folder where the copy would go: the rename cannot replace it.
  std::filesystem::create_directories("stats.json.unreadable/inside");
  {
    log::CaptureSink sink;
    stats.save();
    // When the old file cannot be moved, the save gives up before writing: one error, no "Saved"
    // line, and stats.json still holds the unreadable text.
    const auto errors = sink.messages(log::Level::Error, kTarget);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Failed to set aside unreadable stats.json as stats.json.unreadable: "))
        << errors[0];
    EXPECT_TRUE(sink.messages(log::Level::Info, kTarget).empty());
  }
  EXPECT_EQ(read_file("stats.json"), broken);
  // The next save tries again.
  std::filesystem::remove_all("stats.json.unreadable");
  // The failed attempt did not clear the mark left by the load, so this save moves the old file
  // first and then writes the new one.
  stats.save();
  EXPECT_EQ(read_file("stats.json.unreadable"), broken);
  EXPECT_EQ(LocalStats::load().player_name, "Ada");
}

// A match line of `name` with its rating and kills.
proto::MatchStatLine match_line(std::string name, game::Team team, game::f32 rating, game::u32 kills) {
  proto::MatchStatLine l;
  l.name = std::move(name);
  l.team = team;
  l.rating = rating;
  l.kills = kills;
  return l;
}

TEST(CareerRecording, PointsMapsAndNonFiniteFigures) {
  LocalStats stats;
  // The history is filled straight to its limit of 200, so the first recorded match has to push
  // out the point with time 0.
  for (game::u32 i = 0; i < 200; ++i) stats.rating_history.push_back({1.0f, 1.0f, i});
  MatchRecord record;
  record.player_name = "rookie";
  record.map_key = "Yard";
  record.won = true;
  record.now_unix = 5000;
  record.weapons = {{1, 3, 40.0f, 10, 5, 1}};
  proto::MatchStatLine l = match_line("rookie", game::Team::Red, 1.25f, 12);
  l.deaths = 4, l.hs_pct = 0.5f, l.adr = 80.0f, l.career_rating = 1.1f;
  // One call updates the map entry, the rating history, the last match and the weapons. The new
  // point pairs the match rating 1.25 with the career rating 1.1 from the line and takes its time
  // from the record.
  record_match(stats, l, record);
  ASSERT_EQ(stats.rating_history.size(), 200u);
  EXPECT_EQ(stats.rating_history.front().ts_unix, 1u) << "the oldest point left";
  EXPECT_EQ(stats.rating_history.back(), (RatingPoint{1.25f, 1.1f, 5000}));

  record.won = false;  // a draw or a loss: no win
  record.weapons.clear();
  const game::f32 nan = std::numeric_limits<game::f32>::quiet_NaN();
  // All four figures are now NaN or infinite, one of them a NaN with its sign flipped. Each has to
  // be stored as 0, because a single NaN added to a sum would make that sum NaN for good.
  l.rating = nan, l.career_rating = std::numeric_limits<game::f32>::infinity(), l.hs_pct = nan, l.adr = -nan;
  record_match(stats, l, record);
  ASSERT_EQ(stats.maps.size(), 1u) << "two matches on one map: one entry";
  const MapStat& yard = stats.maps[0];
  EXPECT_EQ(yard.map, "Yard");
  EXPECT_EQ(yard.matches, 2u);
  EXPECT_EQ(yard.wins, 1u);
  // The whole-number counters still grow, 12 + 12 kills, because only the figures that are not
  // finite are replaced.
  EXPECT_EQ(yard.kills, 24u);
  EXPECT_FLOAT_EQ(yard.rating_sum, 1.25f) << "the NaN rating counted as 0";
  EXPECT_FLOAT_EQ(yard.hs_sum, 0.5f);
  EXPECT_FLOAT_EQ(yard.adr_sum, 80.0f);
  EXPECT_EQ(stats.rating_history.back(), (RatingPoint{0.0f, 0.0f, 5000}));
  ASSERT_TRUE(stats.last_match);
  EXPECT_EQ(stats.last_match->rating, 0.0f);
  EXPECT_EQ(stats.weapons.size(), 1u) << "no weapon lines this match: the stored ones stay";
  // JSON has no notation for NaN, so a file that held one could not be read back and the career
  // would start empty.
  EXPECT_EQ(local_stats_file_text(stats).find("nan"), std::string::npos);

  record.map_key.reset();
  record_match(stats, l, record);
  EXPECT_EQ(stats.maps[0].matches, 2u) << "without a map name the maps stay";
}

TEST(CareerRecording, MapCountersSaturate) {
  LocalStats stats;
  // Matches and wins already stand at the largest u32, and kills are 5 below it. Adding a win and
  // 4294967295 kills has to stop at 4294967295, since wrapping would throw the totals back to
  // small numbers. Deaths have room and add up as usual, 7 + 3 = 10.
  stats.maps.push_back({"Yard", 4294967295u, 4294967295u, 4294967290u, 7, 0.0f, 0.0f, 0.0f});
  MatchRecord record;
  record.map_key = "Yard";
  record.won = true;
  proto::MatchStatLine l = match_line("rookie", game::Team::Red, 1.0f, 4294967295u);
  l.deaths = 3;
  record_match(stats, l, record);
  EXPECT_EQ(stats.maps[0], (MapStat{"Yard", 4294967295u, 4294967295u, 4294967295u, 10, 0.0f, 0.0f, 1.0f}));
}

}  // namespace local_stats_test
}  // namespace varlen::client
