/*
 * Checks the text of kill feed lines together with the spans that mark names inside them. Small
 * tests build a line piece by piece to pin how spans are counted, then a table composes whole
 * lines from a death record. The last test covers the weapon names used outside the composed line.
 */
#include "game/protocol/kill_feed.hpp"

#include <gtest/gtest.h>

namespace varlen::game::protocol {
namespace kill_feed_test {

using Spans = std::vector<CharSpan>;

// Without a killer the assisters and the flash helper are dropped too, though both are passed in;
// the suffix stays.
TEST(KillFeed, HeadWithoutKillerIsAQuestionMarkAndNoSpans) {
  KillFeedMessage line;
  const std::vector<std::string> assisters = {"A"};
  push_killer_head(line, std::nullopt, " (Team kill)", assisters, "F");
  EXPECT_EQ(line.text, "? (Team kill)");
  EXPECT_TRUE(line.killer_spans.empty());

  KillFeedMessage full;
  push_killer_head(full, "K", " (Team kill)", assisters, "F");
  EXPECT_EQ(full.text, "K (Team kill) + A + F (flash)");
  // Spans are half-open: "K" is 0 to 1, the suffix ends at 13, " + " takes three characters, so
  // "A" is 16 to 17 and "F" is 20 to 21.
  EXPECT_EQ(full.killer_spans, (Spans{{0, 1}, {16, 17}, {20, 21}}));
}

// "ë" takes two bytes in UTF-8, so counting bytes would end the first span at 4 and shift the
// later ones. An empty name still records a span, with equal ends.
TEST(KillFeed, SpansCountCharactersNotBytes) {
  KillFeedMessage line;
  line.killer_name("Zoë");
  line.text += " ";
  line.victim_name("");
  line.victim_name("Bo");
  EXPECT_EQ(line.killer_spans, (Spans{{0, 3}}));
  EXPECT_EQ(line.victim_spans, (Spans{{4, 4}, {4, 6}}));
}

TEST(KillFeed, LinesByKillType) {
  using K = KillType;
  struct Case {
    KillType kill_type;
    std::optional<std::string> killer;
    Team killer_team;
    std::string_view text;
  };
  // A missing killer reads differently by kill type: an unknown kill becomes "Bob died", a grenade
  // shows "?", and a bomb puts "BOMB" in the name's place.
  const Case cases[] = {
      {K{K::Unknown{}}, "Ann", Team::Red, "Ann killed Bob"},
      {K{K::Unknown{}}, std::nullopt, Team::Red, "Bob died"},
      {K{K::Weapon{5, true}}, "Ann", Team::Red, "Ann [HS Rifle] Bob"},
      {K{K::Weapon{5, false}}, "Ann", Team::Blue, "Ann (Team kill) [Rifle] Bob"},
      {K{K::Weapon{200, false}}, "Ann", Team::Red, "Ann [?] Bob"},
      {K{K::PlayerCollision{}}, "Ann", Team::Red, "Ann [COLLISION] Bob"},
      {K{K::Bomb{}}, std::nullopt, Team::Red, "BOMB's BOMB killed Bob"},
      {K{K::Bomb{}}, "Ann", Team::Red, "Ann's BOMB killed Bob"},
      {K{K::Grenade{10}}, "Ann", Team::Red, "Ann [HE Grenade] Bob"},
      {K{K::Grenade{9}}, std::nullopt, Team::Red, "? [Molotov] Bob"},
      {K{K::FallDamage{}}, std::nullopt, Team::Red, "Bob fell to their death"},
      {K{K::WallCollision{}}, std::nullopt, Team::Red, "Bob hit a wall too hard"},
      {K{K::KillZone{}}, std::nullopt, Team::Red, "Bob entered a kill zone"},
      {K{K::TeamSwitch{}}, std::nullopt, Team::Red, "Bob switched teams"},
      {K{K::Disconnect{}}, std::nullopt, Team::Red, "Bob disconnected"},
  };
  for (const Case& c : cases) {
    KillFeedDeath death;
    death.kill_type = c.kill_type;
    death.killer = c.killer;
    death.killer_team = c.killer_team;
    death.victim = "Bob";
    // The victim is Blue throughout, so the row with a Blue killer is the one that gets "(Team
    // kill)".
    death.victim_team = Team::Blue;
    const KillFeedMessage line = compose_kill_feed_line(death);
    EXPECT_EQ(line.text, c.text);
    ASSERT_EQ(line.victim_spans.size(), 1u) << c.text;
    // A byte count serves as a character count here because these lines are plain ASCII; a name
    // such as "Zoë" would break the comparison.
    const usize chars = line.text.size();
    // The victim either opens the line, as in "Bob died", or closes it, as in "Ann killed Bob", so
    // the span must touch one end.
    const bool victim_last = line.victim_spans[0].second == chars;
    const bool victim_first = line.victim_spans[0].first == 0;
    EXPECT_TRUE(victim_last || victim_first) << c.text;
  }
  // Spectators are never team-mates.
  KillFeedDeath spectators;
  // Neither team is set, so killer and victim both keep the default.
  spectators.kill_type = K{K::Weapon{1, false}};
  spectators.killer = "Ann";
  spectators.victim = "Bob";
  EXPECT_EQ(compose_kill_feed_line(spectators).text, "Ann [Pistol] Bob");
}

TEST(KillFeed, WeaponNames) {
  using K = KillType;
  // The headshot mark follows the name here, whereas the feed line puts it in front: "Rifle HS"
  // against "[HS Rifle]".
  EXPECT_EQ(get_kill_type_weapon_name(K{K::Weapon{5, true}}), "Rifle HS");
  EXPECT_EQ(get_kill_type_weapon_name(K{K::Weapon{200, false}}), "?");
  EXPECT_EQ(get_kill_type_weapon_name(K{K::Grenade{7}}), "Flashbang");
  EXPECT_EQ(get_kill_type_weapon_name(K{K::FallDamage{}}), "Fall");
  EXPECT_EQ(get_kill_type_weapon_name(K{K::Unknown{}}), "Unknown");
  EXPECT_EQ(get_kill_type_weapon_name(K{K::KillZone{}}), "KillZone");
  // 11 is the last weapon number with a label in this check; 12 falls back to "?" as 200 does.
  EXPECT_EQ(kill_feed_weapon_label(11), "Bomb");
  EXPECT_EQ(kill_feed_weapon_label(12), "?");
}

}  // namespace kill_feed_test
}  // namespace varlen::game::protocol
