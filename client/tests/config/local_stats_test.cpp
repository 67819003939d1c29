#include "client/config/local_stats.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/log.hpp"

namespace varlen::client {
namespace local_stats_test {

using game::log::Level;

class StatsFolder : public ::testing::Test {
 protected:
  StatsFolder() {
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("varlen-stats-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~StatsFolder() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  static void write(const char* file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string read(const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path previous_, dir_;
};

std::string warning(std::string_view reason) {
  return fmt::format("stats.json at stats.json is unreadable ({}); starting an empty stats panel", reason);
}

constexpr std::string_view kRanks = R"({"comp":{"rank":3,"total":40},"casual":{"rank":0,"total":0}})";

TEST_F(StatsFolder, TheFileIsReadOrTheCareerStartsEmptyWithTheReason) {
  struct Case {
    const char* what;
    std::optional<std::string> text;    // none: no file
    std::optional<std::string> reason;  // none: read without a warning
    std::string player_name;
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
      {"the array form", R"(["Ada",)" + std::string(kRanks) + "]", std::nullopt, "Ada"},
      {"a longer array", R"(["Ada",null,null,null,[],[],[],0,1])",
       "invalid length 9, expected struct LocalStats with 8 elements", ""},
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
      {"not UTF-8", std::string("{\"player_name\":\"\xff\"}"), std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("stats.json");
    if (c.text) write("stats.json", *c.text);
    game::log::CaptureSink log;
    LocalStats stats = LocalStats::load();
    EXPECT_EQ(stats.player_name, c.player_name);
    if (c.reason) {
      EXPECT_EQ(log.messages(Level::Warn, "client::local_stats"),
                std::vector<std::string>{warning(*c.reason)});
      EXPECT_EQ(stats, LocalStats{});
      EXPECT_TRUE(stats.unreadable_file_on_disk);
    } else {
      EXPECT_TRUE(log.lines().empty()) << log.lines()[0].message;
      EXPECT_FALSE(stats.unreadable_file_on_disk);
    }
    // Loading leaves the file as it was.
    EXPECT_EQ(std::filesystem::exists("stats.json"), c.text.has_value());
    if (c.text) {
      EXPECT_EQ(read("stats.json"), *c.text);
    }
  }
}

TEST_F(StatsFolder, ARecordReadsBackAsItWasSaved) {
  LocalStats stats;
  stats.player_name = "Ada";
  stats.ranks.comp = {3, 40};
  stats.career.matches = 12;
  stats.career.hs_pct = 0.375f;
  stats.weapons.push_back({5, 7, 812.5f, 90, 30, 4});
  stats.maps.push_back({"yard", 2, 1, 30, 20, 0.75f, 160.5f, 2.25f});
  stats.rating_history.push_back({1.25f, 1.0f, 1700000000});
  game::protocol::MatchStatLine line;
  line.name = "Ada";
  line.team = game::Team::Blue;
  stats.last_match = line;
  stats.updated_unix = 1700000001;
  game::log::CaptureSink log;
  stats.save();
  EXPECT_EQ(log.messages(Level::Info, "client::local_stats"),
            std::vector<std::string>{"Saved stats to stats.json"});
  EXPECT_EQ(LocalStats::load(), stats);
}

TEST_F(StatsFolder, TheEmptyRecordIsWrittenWithEveryKey) {
  LocalStats{}.save();
  const std::string text = read("stats.json");
  EXPECT_TRUE(
      text.starts_with("{\n  \"player_name\": \"\",\n  \"ranks\": {\n    \"comp\": {\n      \"rank\": 0,"))
      << text;
  EXPECT_NE(
      text.find("\n  \"last_match\": null,\n  \"weapons\": [],\n  \"maps\": [],\n  \"rating_history\": [],\n"
                "  \"updated_unix\": 0\n}"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("\"hours\": 0.0,"), std::string::npos) << text;
  EXPECT_FALSE(text.ends_with("\n"));
}

TEST_F(StatsFolder, AnUnreadableCareerIsKeptAsideByTheFirstSave) {
  const std::string broken = R"({"player_name":"Ada","player_name":"newer format"})";
  write("stats.json", broken);
  write("stats.json.unreadable", "an older one");
  LocalStats stats = LocalStats::load();
  ASSERT_TRUE(stats.unreadable_file_on_disk);
  stats.player_name = "Bob";
  {
    game::log::CaptureSink log;
    stats.save();
    EXPECT_EQ(
        log.messages(Level::Warn, "client::local_stats"),
        std::vector<std::string>{"Kept the unreadable stats.json as stats.json.unreadable before saving"});
  }
  EXPECT_EQ(read("stats.json.unreadable"), broken);
  EXPECT_EQ(LocalStats::load().player_name, "Bob");
  EXPECT_FALSE(stats.unreadable_file_on_disk);
  // Later saves replace only the new file.
  stats.player_name = "Cy";
  game::log::CaptureSink log;
  stats.save();
  EXPECT_TRUE(log.messages(Level::Warn, "client::local_stats").empty());
  EXPECT_EQ(read("stats.json.unreadable"), broken);
  EXPECT_EQ(LocalStats::load().player_name, "Cy");
}

TEST_F(StatsFolder, ACareerThatCannotBeKeptAsideIsNotOverwritten) {
  const std::string broken = "{";
  write("stats.json", broken);
  LocalStats stats = LocalStats::load();
  // A folder where the copy would go: the rename cannot replace it.
  std::filesystem::create_directories("stats.json.unreadable/inside");
  game::log::CaptureSink log;
  stats.save();
  ASSERT_EQ(log.messages(Level::Error, "client::local_stats").size(), 1u);
  EXPECT_TRUE(log.messages(Level::Error, "client::local_stats")[0].starts_with(
      "Failed to keep the unreadable stats.json as stats.json.unreadable: "));
  EXPECT_EQ(read("stats.json"), broken);
  EXPECT_TRUE(stats.unreadable_file_on_disk) << "tried again by the next save";
}

}  // namespace local_stats_test
}  // namespace varlen::client
