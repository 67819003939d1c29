/*
 * Fixes the text and number forms of Team and GameMode that other code reads back: names, JSON
 * strings and enum values. Team goes both ways, and the reading side must reject bad input with an
 * exact message.
 */
#include "game/team.hpp"

#include <gtest/gtest.h>

#include "game/game_mode.hpp"
#include "game/json.hpp"

namespace varlen::game {
namespace team_test {

TEST(Team, NamesAndJson) {
  EXPECT_EQ(team_name(Team::Spectator), "Spectator");
  EXPECT_EQ(to_json(Team::Blue).dump(), "\"Blue\"");
  struct Case {
    std::string_view json;
    std::optional<Team> team;
    std::string_view error;
  };
  // Variant names are case-sensitive, so "red" is refused. A number is refused by its type, even
  // though 1 might pass for an enum value.
  const Case cases[] = {
      {R"("Spectator")", Team::Spectator, ""},
      {R"("Red")", Team::Red, ""},
      {R"("Blue")", Team::Blue, ""},
      {R"("red")", std::nullopt, "unknown variant `red`, expected one of `Spectator`, `Red`, `Blue`"},
      {"1", std::nullopt, "invalid type: integer `1`, expected enum Team"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto value = json::parse(c.json);
    // Every row is valid JSON, so a failure further down comes from team_from_json and not from
    // the parser.
    ASSERT_TRUE(value);
    auto team = team_from_json(*value);
    if (c.team) {
      ASSERT_TRUE(team) << team.error().message;
      EXPECT_EQ(*team, *c.team);
    } else {
      ASSERT_FALSE(team);
      EXPECT_EQ(team.error().message, c.error);
    }
  }
}

TEST(GameMode, WireOrderAndNames) {
  EXPECT_EQ(static_cast<u32>(GameMode::Casual), 0u);
  EXPECT_EQ(static_cast<u32>(GameMode::Comp), 1u);
  EXPECT_EQ(game_mode_name(GameMode::Comp), "Comp");
}

}  // namespace team_test
}  // namespace varlen::game
