// The bot's goal rule over hand-made match states: spawn and site keys, the attackers' rotation
// and the defenders' spread (the SplitMix64 values worked out by hand), malformed states, goal
// positions and the push away from fire.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "client/bot/objective.hpp"

namespace varlen::client::bot::objective_test {

using game::Team;

// Keeps the rosters short; the number is the whole identity, so id(4) built twice names the same
// player.
PlayerId id(u32 v) { return PlayerId{v}; }

// A cache holding (empty) fields under the given keys.
FlowFieldCache fields_with(std::initializer_list<std::string_view> keys) {
  // The fields stay empty because the goal rule is tested on which keys exist, not on distances. A
  // key left out here stands for a goal that has no field.
  FlowFieldCache cache;
  for (std::string_view k : keys) cache.emplace(std::string(k), FlowField{});
  return cache;
}

// Red sites lie at positive x and blue ones at negative x, so a position taken from the wrong list
// can't pass for the right one. Both lists live as long as the program, so inputs that only view
// them never dangle.
const std::vector<glm::vec3> kRedSites = {{10, 0, 0}, {20, 0, 0}};
const std::vector<glm::vec3> kBlueSites = {{-10, 0, 0}, {-20, 0, 0}};

// Common starting point: red is on the attack toward the blue list, sides not swapped. Round,
// roster, own id, carrier and plant keep their defaults, and a test sets just those it is about.
ObjectiveInputs red_attacker() {
  ObjectiveInputs in;
  in.local_team = Team::Red;
  in.red_sites = kRedSites;
  in.blue_sites = kBlueSites;
  return in;
}

TEST(BotObjective, SplitMixOutputFunction) {
  // The input is the attack rule's round 0 value, since 0 × φ leaves the constant alone after the
  // xor. The result ends in the hex digit b, so it is odd, which is the u = 1 that the attacker
  // tables below rely on.
  EXPECT_EQ(splitmix64_finish(0xA11A5A17ull), 0x5b63f99acd2a314bull);
  // Shifts, xors and multiplications all keep zero at zero, so this one input comes out unmixed.
  EXPECT_EQ(splitmix64_finish(0), 0u);
}

TEST(BotObjective, GoalKeys) {
  const FlowFieldCache all = fields_with({"red_spawn", "blue_spawn", "bomb_blue_0", "bomb_blue_1"});
  struct Case {
    std::string_view what;
    std::function<void(ObjectiveInputs&)> setup;
    FlowFieldCache fields;
    std::string key;
  };
  // An empty key means no goal. The cache is given per case because a goal without a field is not
  // chosen: with red_spawn alone cached, the enemy's blue_spawn gives way to red_spawn.
  const Case cases[] = {
      {"no carrier and no plant: the enemy spawn", [](ObjectiveInputs&) {}, all, "blue_spawn"},
      {"the enemy spawn without a field: the own", [](ObjectiveInputs&) {}, fields_with({"red_spawn"}), "red_spawn"},
      {"no fields at all: nothing", [](ObjectiveInputs&) {}, {}, ""},
      {"after the swap red defends the red spawn side", [](ObjectiveInputs& in) { in.sides_swapped = true; }, all,
       "red_spawn"},
      {"a spectator has no goal",
       [](ObjectiveInputs& in) {
         // The carrier is set as well, so that the spectator's empty answer is seen to win over a
         // site goal and not just over the spawn goal.
         in.local_team = Team::Spectator;
         in.bomb_carrier_team = Team::Red;
       },
       all, ""},
      {"a carrier whose site list is empty: the spawn goal",
       [](ObjectiveInputs& in) {
         in.bomb_carrier_team = Team::Red;
         // The cache still holds both bomb_blue keys, so it is the empty site list that leads back
         // to the spawn.
         in.blue_sites = {};
       },
       all, "blue_spawn"},
      {"planted exactly between two sites: the lower index",
       [](ObjectiveInputs& in) {
         in.bomb_planted = true;
         in.planted_by_team = Team::Red;
         // x = -15 is 5 m from the sites at -10 and -20 alike, and the tie must go to index 0 so
         // that all bots agree.
         in.bomb_position = {-15, 0, 0};
       },
       all, "bomb_blue_0"},
      {"planted nearer the second site",
       [](ObjectiveInputs& in) {
         in.bomb_planted = true;
         in.planted_by_team = Team::Red;
         // 9 m from the first site and 1 m from the second.
         in.bomb_position = {-19, 0, 0};
       },
       all, "bomb_blue_1"},
      {"planted without a planter's team: the spawn goal", [](ObjectiveInputs& in) { in.bomb_planted = true; }, all,
       "blue_spawn"},
      {"a defender of a one-site map",
       [](ObjectiveInputs& in) {
         in.local_team = Team::Blue;
         in.bomb_carrier_team = Team::Red;
         // One site in the list, though the cache also has bomb_blue_1: the list's length bounds
         // the index, not the cache.
         in.blue_sites = std::span(kBlueSites).first(1);
       },
       all, "bomb_blue_0"},
      {"a carrier team of spectators (a malformed state) gives no goal",
       [](ObjectiveInputs& in) { in.bomb_carrier_team = Team::Spectator; }, all, ""},
      {"a bomb planted by spectators gives no goal",
       [](ObjectiveInputs& in) {
         in.bomb_planted = true;
         in.planted_by_team = Team::Spectator;
       },
       all, ""},
  };
  for (const Case& c : cases) {
    // Fresh inputs for each case, so that no setup leaks into the next.
    ObjectiveInputs in = red_attacker();
    c.setup(in);
    EXPECT_EQ(choose_goal_key(in, c.fields), c.key) << c.what;
  }
}

TEST(BotObjective, FourAttackersInRoundZeroSendOnlyTheFirstNonCarrierToTheOtherSite) {
  const std::vector<PlayerId> roster = {id(1), id(2), id(3), id(4)};
  const FlowFieldCache fields = fields_with({"bomb_blue_0", "bomb_blue_1"});
  // Indexed by player number less one. Round 0 over two sites has default site 0 (0 mod 2), where
  // the carrier and two others go; player 1 alone gets site 1.
  const std::string expected[] = {"bomb_blue_1", "bomb_blue_0", "bomb_blue_0", "bomb_blue_0"};
  for (u32 me = 1; me <= 4; ++me) {
    ObjectiveInputs in = red_attacker();
    in.roster = roster;
    in.my_player_id = id(me);
    in.bomb_carrier = id(4);
    in.bomb_carrier_team = Team::Red;
    in.carries_bomb = me == 4;
    EXPECT_EQ(choose_goal_key(in, fields), expected[me - 1]) << "player " << me;
  }
}

TEST(BotObjective, AttackSiteIndexOverFourRounds) {
  // Five attackers over three sites, the carrier (14) always at the round's default site; u is
  // mix((round × φ) ^ 0xA11A5A17) mod 2, odd in every round here, so two of the four others move.
  const std::vector<PlayerId> roster = {id(10), id(11), id(12), id(13), id(14)};
  const std::vector<glm::vec3> three = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  // One row per round, one column per roster place. The last column is the carrier's and shows the
  // default, round mod 3: 0, 1, 2, 0.
  const std::vector<std::vector<u32>> expected = {
      {1, 2, 0, 0, 0}, {1, 0, 1, 1, 1}, {2, 2, 0, 2, 2}, {2, 0, 0, 1, 0}};
  for (u32 round = 0; round < 4; ++round)
    for (u32 k = 0; k < 5; ++k) {
      ObjectiveInputs in = red_attacker();
      in.round_number = round;
      in.roster = roster;
      in.my_player_id = roster[k];
      // The carrier is named by id alone; carries_bomb keeps its default even when place 4 is the
      // one asking.
      in.bomb_carrier = id(14);
      in.blue_sites = three;
      EXPECT_EQ(attack_site_index(in, 3), expected[round][k]) << "round " << round << " place " << k;
    }
  ObjectiveInputs alone = red_attacker();
  // With no id and no roster there is no place to work from, so the default 3 mod 2 = 1 is left.
  alone.round_number = 3;
  EXPECT_EQ(attack_site_index(alone, 2), 1u) << "without an own id: the default";
  // A count of zero still returns 0, so a caller must check that the list has an entry before
  // using the index.
  EXPECT_EQ(attack_site_index(alone, 0), 0u) << "no sites";
}

TEST(BotObjective, FiveDefendersSpreadOverTwoSites) {
  // (p + round) mod 5 below 2 is taken as it is; the others hash p ^ 0xDEFE0000 with the round.
  const std::vector<PlayerId> roster = {id(5), id(6), id(7), id(8), id(9)};
  // Round 1 as an example: place 0 gives (0 + 1) mod 5 = 1 and place 4 gives 0, so they take sites
  // 1 and 0 directly, while places 1 to 3 get 2 to 4 and are hashed. The direct places ensure that
  // each site has a defender in every round.
  const std::vector<std::vector<std::string>> expected = {
      {"bomb_blue_0", "bomb_blue_1", "bomb_blue_1", "bomb_blue_1", "bomb_blue_1"},
      {"bomb_blue_1", "bomb_blue_1", "bomb_blue_0", "bomb_blue_0", "bomb_blue_0"},
      {"bomb_blue_0", "bomb_blue_0", "bomb_blue_1", "bomb_blue_0", "bomb_blue_1"}};
  const FlowFieldCache fields = fields_with({"bomb_blue_0", "bomb_blue_1"});
  for (u32 round = 0; round < 3; ++round)
    for (u32 p = 0; p < 5; ++p) {
      ObjectiveInputs in;
      in.local_team = Team::Red;
      in.sides_swapped = true;  // after the swap blue carries toward the blue list
      in.bomb_carrier_team = Team::Blue;
      in.round_number = round;
      in.roster = roster;
      in.my_player_id = roster[p];
      in.red_sites = kRedSites;
      in.blue_sites = kBlueSites;
      EXPECT_EQ(choose_goal_key(in, fields), expected[round][p]) << "round " << round << " place " << p;
    }
}

TEST(BotObjective, PositionsOfGoalKeys) {
  const std::optional<glm::vec3> red_mean = glm::vec3(1, 0, 1), blue_mean = glm::vec3(2, 0, 2);
  struct Case {
    std::string_view key;
    std::optional<glm::vec3> position;
  };
  // The index is read as an unsigned decimal with an optional plus sign. Empty text, letters, a
  // minus sign, a number too large and an index past the list (2 of two sites) all give no
  // position instead of failing.
  const Case cases[] = {
      {"", std::nullopt},
      {"red_spawn", red_mean},
      {"blue_spawn", blue_mean},
      {"bomb_red_1", kRedSites[1]},
      {"bomb_red_+1", kRedSites[1]},
      {"bomb_blue_0", kBlueSites[0]},
      {"bomb_red_x", std::nullopt},
      {"bomb_red_", std::nullopt},
      {"bomb_red_-1", std::nullopt},
      {"bomb_red_99999999999999999999999", std::nullopt},
      {"bomb_red_2", std::nullopt},
      {"nounderscore", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(objective_position(c.key, red_mean, blue_mean, kRedSites, kBlueSites), c.position) << c.key;
  EXPECT_EQ(objective_position("blue_spawn", red_mean, std::nullopt, kRedSites, kBlueSites), std::nullopt)
      << "no blue spawns";
  // A well-formed key with an unknown colour ends the process, unlike the bad indices above. The
  // death test runs the call in a child process and matches the message on its stderr.
  EXPECT_DEATH((void)objective_position("bomb_green_0", red_mean, blue_mean, kRedSites, kBlueSites),
               "bot_objective_pos: unknown flow goal key 'bomb_green_0'");
}

TEST(BotObjective, AttendedSite) {
  ObjectiveInputs in = red_attacker();
  in.round_number = 3;
  EXPECT_EQ(attended_site_index(in), 1u) << "the blue list: the attack rule's default, 3 mod 2";
  // Both lists hold two sites, so the two rules agree on 3 mod 2 = 1 and differ only in how they
  // reach it.
  in.sides_swapped = true;
  EXPECT_EQ(attended_site_index(in), 1u) << "the red list: the round mod its length";
  in.local_team = Team::Spectator;
  EXPECT_EQ(attended_site_index(in), 0u);
}

TEST(BotObjective, FireRepulsionAndTheBentFlow) {
  const glm::vec3 player(0, 0, 0);
  // 6.8 m is the last distance at which a fire still pushes. The push there is (4.8 / 6.8)² ≈
  // 0.498 and not zero, so it stops abruptly at the reach instead of fading out.
  const std::vector<glm::vec3> at_reach = {{-6.8f, 0, 0}};
  const glm::vec2 r = fire_repulsion(player, at_reach);
  EXPECT_NEAR(r.x, (4.8f / 6.8f) * (4.8f / 6.8f), 1e-5f);
  EXPECT_NEAR(r.x, 0.498f, 0.001f);
  // The result is a plane vector: its y is the world's z, which is zero for a fire straight along
  // x.
  EXPECT_FLOAT_EQ(r.y, 0.0f);
  // The second fire is 3 m off in height but only 0.0005 m to the side. It gives no push, so
  // height does not count and a side offset that small yields no direction.
  const std::vector<glm::vec3> beyond = {{-6.81f, 0, 0}}, under = {{0.0005f, 3, 0}};
  EXPECT_EQ(fire_repulsion(player, beyond), glm::vec2(0.0f));
  EXPECT_EQ(fire_repulsion(player, under), glm::vec2(0.0f)) << "a fire right under the player";
  const glm::vec3 bent = bend_away_from_fire({0, 0, 1}, player, at_reach);
  EXPECT_NEAR(glm::length(bent), 1.0f, 1e-5f);
  // The fire lies at negative x, so a flow along z must lean toward positive x.
  EXPECT_GT(bent.x, 0.0f);
  // With no push and a length of 0.0005 the input comes back as it was; dividing by so small a
  // length would blow up noise into a full direction.
  EXPECT_EQ(bend_away_from_fire({0, 0, 0.0005f}, player, beyond), glm::vec3(0, 0, 0.0005f))
      << "too short to normalise";
}

}  // namespace varlen::client::bot::objective_test
