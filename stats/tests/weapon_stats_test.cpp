/*
 * Pins how per-weapon stats stored as JSON text are handled: the backfill tests expect a rewritten
 * text with derived damage and headshots, or nullopt, while the career tests add such texts into a
 * map keyed by weapon and collect problem strings.
 */
#include "weapon_stats.hpp"

#include <gtest/gtest.h>

namespace varlen::stats {
namespace {

TEST(WeaponStatsBackfill, DerivesDamageAndHeadshotsPerWeapon) {
  // Damage is shared by hits: 400 * 30 / 40 = 300 and 400 * 10 / 40 = 100. Headshots are shared by
  // kills and rounded: 4 * 2 / 5 = 1.6 gives 2, 1 * 2 / 5 = 0.4 gives 0.
  EXPECT_EQ(backfill_weapon_stats(R"({"7":{"k":4,"h":10},"3":{"k":1,"h":30}})", 400.0, 2, 5),
            R"({"3":{"d":300,"h":30,"hs":0,"k":1},"7":{"d":100,"h":10,"hs":2,"k":4}})");
  // Other members stay; a fractional or negative kill count counts as no kills; no hits, no damage.
  EXPECT_EQ(backfill_weapon_stats(R"({"1":{"k":2.5,"f":9,"d":77},"2":{"k":-1},"x":5})", 100.0, 1, 1),
            R"({"1":{"d":0,"f":9,"hs":0,"k":2.5},"2":{"d":0,"hs":0,"k":-1},"x":5})");
}

TEST(WeaponStatsBackfill, LeavesTextsThatAreNotObjectsAlone) {
  for (const char* text : {"", "not json", "[1,2]", "7", "{\"a\":"}) {
    EXPECT_EQ(backfill_weapon_stats(text, 100.0, 1, 2), std::nullopt) << text;
  }
}

TEST(WeaponStatsCareer, AddsRoundedCountsAndExactDamage) {
  std::map<u8, WeaponAgg> lines;
  std::vector<std::string> problems;
  add_weapon_stats(R"({"7":{"k":2.5,"d":10.25,"f":20,"h":5,"hs":1},"9":{"k":-4}})", lines, problems);
  // Each count is rounded before it is added, halves upwards: 2.5 and 3.5 give 3 + 4 = 7, not 6.
  // The key "+7" reads as 7, and a count that is text adds nothing and reports no problem.
  add_weapon_stats(R"({"+7":{"k":3.5,"f":"many"}})", lines, problems);
  EXPECT_TRUE(problems.empty());
  // Checked before the lookups below, since operator[] would insert a missing weapon.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[7], (WeaponAgg{7, 10.25f, 20, 5, 1, 7}));
  EXPECT_EQ(lines[9], (WeaponAgg{0, 0.0f, 0, 0, 0, 9}));
}

TEST(WeaponStatsCareer, DropsWhatCannotBeReadAndKeepsTheRest) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"{oops", "stats: weapon_stats is not valid JSON: "},
      {"[1]", "stats: weapon_stats is not a JSON object: [1]"},
      {R"({"256":{"k":1},"1":{"k":1}})", "stats: weapon_stats key 256 is not a u8: "},
      {R"({"-1":{"k":1},"1":{"k":1}})", "stats: weapon_stats key -1 is not a u8: "},
      {R"({"":{"k":1},"1":{"k":1}})", "stats: weapon_stats key  is not a u8: "},
      {R"({"1":{"k":1},"2":3})", "stats: weapon_stats entry for 2 is not an object"},
  };
  for (const Case& c : cases) {
    std::map<u8, WeaponAgg> lines;
    std::vector<std::string> problems;
    add_weapon_stats(c.text, lines, problems);
    ASSERT_EQ(problems.size(), 1u) << c.text;
    EXPECT_TRUE(problems[0].starts_with(c.problem)) << problems[0];
    // Only the object cases begin with a brace and a quote; each of them holds one good entry,
    // which must survive its bad neighbour.
    const bool readable = std::string_view(c.text).starts_with("{\"");
    EXPECT_EQ(lines.size(), readable ? 1u : 0u) << c.text;
  }
}

}  // namespace
}  // namespace varlen::stats
