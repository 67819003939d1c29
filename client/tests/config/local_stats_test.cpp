#include "client/config/local_stats.hpp"

#include <sys/stat.h>

#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/config/settings.hpp"
#include "config_test_support.hpp"
#include "game/json.hpp"
#include "game/log.hpp"

namespace varlen::client {
namespace local_stats_test {

namespace json = game::json;
namespace log = game::log;
namespace proto = game::protocol;
using config_test::read_file;
using config_test::write_file;

constexpr const char* kTarget = "client::local_stats";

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
  s.map_stat("Dust").add_match(line, true);
  s.append_rating_point({1.5f, 1.1f, 1700000000});
  s.updated_unix = 1700000001;
  return s;
}

// One key of the object found at `path` (outer keys; a list stands for its first element)
// replaced, or removed when `value` is none.
json::Value edit(json::Value root, const std::vector<std::string>& path, std::string_view key,
                 std::optional<std::string_view> value) {
  json::Value* at = &root;
  for (const std::string& p : path) {
    for (json::Member& m : at->as_object_mut())
      if (m.first == p) at = &m.second;
    if (at->kind() == json::Value::Kind::Array) at = &at->as_array_mut().front();
  }
  json::Object& members = at->as_object_mut();
  std::erase_if(members, [&](const json::Member& m) { return m.first == key; });
  if (value) members.emplace_back(std::string(key), *json::parse(*value));
  return root;
}

std::string edited(const LocalStats& stats, const std::vector<std::string>& path, std::string_view key,
                   std::optional<std::string_view> value) {
  return edit(to_json(stats), path, key, value).dump(2);
}

TEST(LocalStatsFile, TheEmptyRecordIsWrittenInFull) {
  const std::string golden = read_file(VARLEN_SOURCE_DIR "/client/tests/config/golden/empty_stats.json");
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
    std::function<void(const LocalStats&)> check = nullptr;
  };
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
    auto read = local_stats_from_json(*json::parse(c.text));
    ASSERT_EQ(read.has_value(), !c.error.has_value()) << (read ? "" : read.error().message);
    if (c.error) {
      EXPECT_EQ(read.error().message, *c.error);
    } else {
      c.check(*read);
    }
  }
}

TEST(LocalStatsFile, LoadGivesTheEmptyRecordWithoutAFileAndWarnsOnAnUnreadableOne) {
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
    std::string reason;  // empty: no warning
  };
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
  const std::string broken = local_stats_file_text(sample_stats()).substr(0, 300);
  write_file("stats.json", broken);
  const mode_t previous = ::umask(022);
  LocalStats stats = LocalStats::load();
  stats.player_name = "Ann";
  {
    log::CaptureSink sink;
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
  EXPECT_EQ(stats.maps[0], (MapStat{"Dust", 2, 1, 40, 20, 80.0f, 180.0f, 2.4f}));
  EXPECT_EQ(stats.maps[1].map, "Harbor");
  EXPECT_EQ(stats.map_stat("dust").matches, 0u);  // names compare exactly

  using R = proto::ModeRank;
  struct Case {
    R comp, casual;
    HomeRankMode mode;
    std::optional<R> shown;
  };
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

}  // namespace local_stats_test
}  // namespace varlen::client
