// The career texts and the progression chart's plan.
#include "client/menu/career_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

#include "client/menu/progression_chart.hpp"

namespace varlen::client {
namespace {

using game::protocol::WeaponCareer;

// Keeps the order of the plan, because the tests address labels by position: four grid values from
// top to bottom, then the 1.0 label if there is one, the two times and the summary.
std::vector<ChartLabel> labels(const std::vector<ChartItem>& items) {
  std::vector<ChartLabel> out;
  for (const ChartItem& item : items)
    if (const auto* label = std::get_if<ChartLabel>(&item)) out.push_back(*label);
  return out;
}
// Also in plan order. The trend and the curve come last, so a reference line moves both up by one
// index.
std::vector<ChartImage> images(const std::vector<ChartItem>& items) {
  std::vector<ChartImage> out;
  for (const ChartItem& item : items)
    if (const auto* image = std::get_if<ChartImage>(&item)) out.push_back(*image);
  return out;
}
std::vector<ChartPoint> values(std::initializer_list<f32> list) {
  std::vector<ChartPoint> out;
  for (const f32 v : list) out.push_back({v, 0});
  return out;
}

// With no matches, figures that would need a division show a dash, plain counts show 0, and the
// chart plan is empty instead of an empty frame.
TEST(CareerOverview, AFreshProfileShowsDashesAndZeros) {
  const LocalStats fresh;
  const std::string text = career_overview_text(fresh, HomeRankMode::Auto);
  EXPECT_TRUE(text.starts_with("OVERVIEW\n--------\nWORLD RANK unranked (need 5)\nRATING     -\nWIN RATE   -\n"))
      << text;
  EXPECT_NE(text.find("OPENING    0 / 0\nMATCHES    0\n"), std::string::npos) << text;
  EXPECT_EQ(weapon_usage_text({}), "WEAPON USAGE\n------------\nNo weapon data yet.");
  EXPECT_EQ(map_performance_text({}), "MAP PERFORMANCE\n---------------\nNo map data yet.");
  EXPECT_EQ(career_summary_text(fresh, HomeRankMode::Auto),
            "YOUR STATS\n----------\nPlay a match to start\ntracking your stats.");
  EXPECT_TRUE(plan_progression_chart({}, {0, 0, 100, 100}, 1.0f).empty());
}

TEST(CareerOverview, RankModes) {
  LocalStats s;
  s.career.matches = 1;
  // Only the casual rank is set, so Auto falls back to it, while Competitive still reports
  // unranked.
  s.ranks.casual = {9, 120};
  EXPECT_NE(career_overview_text(s, HomeRankMode::Auto).find("WORLD RANK #9 of 120 (casual)\n"), std::string::npos);
  EXPECT_NE(career_overview_text(s, HomeRankMode::Competitive).find("WORLD RANK unranked (need 5)\n"),
            std::string::npos);
  // Auto is showing the casual rank here, so the switch offers the competitive one.
  EXPECT_EQ(rank_toggle_text(s.ranks, HomeRankMode::Auto), "[ Switch to Competitive ]");
  s.ranks.comp = {12, 500};
  // With a competitive rank present Auto shows that one, so the same toggle now leads to Casual.
  EXPECT_EQ(toggled_rank_mode(s.ranks, HomeRankMode::Auto), HomeRankMode::Casual);
  s.rating_history = {{1.23f, 0.0f, 0}};
  EXPECT_NE(career_overview_text(s, HomeRankMode::Auto).find("RATING     1.23\n"), std::string::npos);
}

TEST(CareerWeapons, NineOfTwelveListedWithUseOverAllAndNoWrappingTotal) {
  std::vector<WeaponCareer> weapons;
  // Ids 0 to 11 get 12 down to 1 kills, so id 0, the knife, leads the list. Its 6 headshots out of
  // 12 kills give the 50% in the last column.
  for (u8 id = 0; id < 12; ++id) weapons.push_back({id, u32{12} - id, 100.0f, 0, 0, 0});
  weapons[0].headshots = 6;
  const std::string text = weapon_usage_text(weapons);
  // Kills 12 + 11 + ... + 1 = 78; the knife's 12 are 15 %.
  EXPECT_NE(text.find("Knife       15%     12     100   50%\n"), std::string::npos) << text;
  // Three heading lines and nine rows, each ended by a newline. The three weapons left out still
  // count in the total of 78; 12 / 78 is 15.4 %, shown as 15%.
  EXPECT_EQ(std::ranges::count(text, '\n'), 3 + 9) << text;
  EXPECT_EQ(text.find("C4 Bomb"), std::string::npos);
  // A weapon without kills makes the total zero as well. The row must still appear, with 0% in
  // place of a division by zero.
  weapons = {{5, 0, 0.0f, 0, 0, 3}};
  EXPECT_NE(weapon_usage_text(weapons).find("Rifle        0%      0       0    0%\n"), std::string::npos)
      << weapon_usage_text(weapons);
  // Two counts near the 32-bit limit: their sum needs 33 bits.
  const u32 big = std::numeric_limits<u32>::max() - 1;
  // Each count is 4294967294. A 32-bit sum would wrap to 4294967292 and give both weapons about
  // 100% instead of 50%.
  weapons = {{5, big, 0.0f, 0, 0, 0}, {3, big, 0.0f, 0, 0, 0}};
  const std::string wide = weapon_usage_text(weapons);
  EXPECT_NE(wide.find("Rifle       50%"), std::string::npos) << wide;
  EXPECT_NE(wide.find("SMG         50%"), std::string::npos) << wide;
}

TEST(CareerMaps, NoDeathsGiveTheKillsAsKd) {
  // The first map has 9 kills and no deaths, so its ratio is 9.00, and its sums are divided by 2
  // matches: 1.0 gives 50% and 150 gives 75.0. The line break in the second name must become a
  // space, or the row would split in two.
  std::vector<MapStat> maps = {{"Dust two", 2, 1, 9, 0, 1.0f, 150.0f, 0.0f}, {"Yard\nX", 3, 0, 3, 3, 0.0f, 0.0f, 0}};
  const std::string text = map_performance_text(maps);
  EXPECT_NE(text.find("Yard X        3    0%  1.00    0%    0.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Dust two      2   50%  9.00   50%   75.0\n"), std::string::npos) << text;
}

TEST(ProgressionChart, OnePoint) {
  // A single value gets 0.03 of room on either side, so the axis runs from 1.17 to 1.23. 1.0 lies
  // outside it, hence no reference line and no label for it. The value sits halfway up: 200 + 60 /
  // 2 = 230.
  const auto items = plan_progression_chart(values({1.2f}), {100, 200, 300, 60}, 1.0f);
  const auto l = labels(items);
  ASSERT_EQ(l.size(), 7u) << "four grid values, the two times and the summary; no 1.0";
  EXPECT_EQ(l[0].text, "1.23");
  EXPECT_EQ(l[3].text, "1.17");
  EXPECT_EQ(l[4].text, "start");
  EXPECT_EQ(l[5].text, "now");
  EXPECT_EQ(l[6].text, "now 1.20   high 1.20   low 1.20   1 games");
  const auto im = images(items);
  ASSERT_EQ(im.size(), 3u);
  const auto& marker = std::get<ChartSquare>(im[2].primitives.at(0));
  EXPECT_EQ(im[2].primitives.size(), 1u) << "no curve, the marker alone";
  // The square is stored by its corner, so half a side is added to get the centre: 100 + 300 / 2 =
  // 250.
  EXPECT_FLOAT_EQ(marker.min.x + marker.side / 2, 250.0f) << "in the middle";
  EXPECT_NEAR(marker.min.y + marker.side / 2, 230.0f, 1e-3f);
  for (const ChartPrimitive& dash : im[1].primitives)
    EXPECT_NEAR(std::get<ChartLine>(dash).begin.y, 230.0f, 1e-3f) << "a flat trend at the value";
}

TEST(ProgressionChart, AReferenceLineBetweenPointsAroundOne) {
  // The axis runs from 0.87 to 1.13, a span of 0.26, and 1.0 lies inside it. That adds a label and
  // an image, so the trend moves to index 2 and the curve to index 3.
  const auto items = plan_progression_chart(values({0.9f, 1.1f}), {0, 0, 140, 26}, 1.0f);
  const auto l = labels(items);
  EXPECT_EQ(l[0].text, "1.13");
  EXPECT_EQ(l[3].text, "0.87");
  EXPECT_EQ(l[4].text, "1.0");
  const auto im = images(items);
  ASSERT_EQ(im.size(), 4u);
  EXPECT_EQ(im[1].color, (torvu::Color{190, 150, 70, 220}));
  const auto& first_dash = std::get<ChartLine>(im[2].primitives.front());
  // 0.9 lies 0.03 above the bottom of the axis, which is 3 of the 26 units of height, so the dash
  // begins at y = 23.
  EXPECT_NEAR(first_dash.begin.y, 26.0f * (1.0f - 0.03f / 0.26f), 1e-3f) << "starts at 0.9";
  EXPECT_EQ(im[2].primitives.size(), 7u);
  // Twelve line pieces join two neighbouring points; the one extra primitive is the marker.
  EXPECT_EQ(im[3].primitives.size(), 12u + 1u);
}

TEST(ProgressionChart, FiftyPointsAreFiveHundredEightyEightCurveLines) {
  std::vector<ChartPoint> points;
  for (int i = 0; i < 50; ++i) points.push_back({1.0f + 0.3f * std::sin(i * 0.7f), 0});
  const auto im = images(plan_progression_chart(points, {0, 0, 400, 100}, 1.5f));
  // 50 points have 49 gaps, and 49 × 12 = 588, plus the marker.
  EXPECT_EQ(im.back().primitives.size(), 588u + 1u);
  for (const ChartPrimitive& p : im.back().primitives)
    if (const auto* line = std::get_if<ChartLine>(&p)) {
      EXPECT_GE(line->end.y, 0.0f);
      EXPECT_LE(line->end.y, 100.0f) << "overshoots are clamped into the range";
      EXPECT_EQ(line->thickness, 3.0f);
    }
}

TEST(ProgressionChart, NonFiniteAndHugeValuesGiveOnlyFinitePrimitives) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  // When no finite value is left the plan is empty, as it is for no points at all.
  EXPECT_TRUE(plan_progression_chart(values({nan, inf, -inf}), {0, 0, 100, 100}, 1.0f).empty());
  // The middle set holds finite values only, but 3e38 - -3e38 overflows a 32-bit float, so
  // computing the span directly would give infinity.
  for (const auto& points : {values({nan, 1.0f, 1.2f}), values({3e38f, -3e38f, 1.0f}), values({1.0f, inf, 1.1f})}) {
    const auto items = plan_progression_chart(points, {10, 10, 200, 80}, 1.0f);
    ASSERT_FALSE(items.empty());
    for (const ChartImage& image : images(items))
      for (const ChartPrimitive& p : image.primitives) {
        if (const auto* line = std::get_if<ChartLine>(&p)) {
          EXPECT_TRUE(std::isfinite(line->begin.x) && std::isfinite(line->begin.y) && std::isfinite(line->end.x) &&
                      std::isfinite(line->end.y));
        } else {
          const auto& square = std::get<ChartSquare>(p);
          EXPECT_TRUE(std::isfinite(square.min.x) && std::isfinite(square.min.y));
        }
      }
    for (const ChartLabel& label : labels(items)) EXPECT_EQ(label.text.find("nan"), std::string::npos) << label.text;
  }
  const auto l = labels(plan_progression_chart(values({nan, 1.0f, 1.2f}), {0, 0, 100, 100}, 1.0f));
  // The NaN is dropped before counting: 2 games remain, and the low is 1.00.
  EXPECT_EQ(l.back().text, "now 1.20   high 1.20   low 1.00   2 games");
}

}  // namespace
}  // namespace varlen::client
