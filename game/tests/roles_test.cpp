#include "game/roles.hpp"

#include <gtest/gtest.h>

namespace varlen::game::roles_test {

using protocol::CareerCard;

CareerCard card(u32 matches) {
  CareerCard c;
  c.matches = matches;
  c.adr = 80;
  c.kast = 0.7f;
  c.awp_share = 0.1f;
  return c;
}

TEST(Roles, LabelsAndDescriptions) {
  EXPECT_EQ(role_label(Role::AllRound), "All-round");
  EXPECT_EQ(role_label(Role::Lurker), "Lurker");
  EXPECT_EQ(role_description(Role::Trader), "Trades by killing whoever just killed a teammate");
}

TEST(Roles, Assignment) {
  EXPECT_TRUE(assign_roles({}).empty());
  const std::vector<CareerCard> alone = {card(20)};
  EXPECT_EQ(assign_roles(alone), std::vector<Role>{Role::AllRound});
  // Two eligible cards differing only in kill isolation: z-scores −1 and +1.
  std::vector<CareerCard> pair = {card(10), card(10), card(4), card(0)};
  pair[0].kill_isolation = 0.2f;
  pair[1].kill_isolation = 0.8f;
  pair[2].kill_isolation = 50.0f;  // four matches: not compared, whatever it holds
  EXPECT_EQ(assign_roles(pair),
            (std::vector<Role>{Role::AllRound, Role::Lurker, Role::AllRound, Role::AllRound}));
  // Entry wins a tie with Sniper: z0 and z8 both one, z2 and z4 both 0.4.
  std::vector<CareerCard> tie = {card(10), card(10)};
  tie[0].opening_kills = 0;
  tie[1].opening_kills = 10;
  tie[0].awp_share = 0.0f;
  tie[1].awp_share = 0.5f;
  const auto roles = assign_roles(tie);
  EXPECT_EQ(roles[1], Role::Entry);
}

}  // namespace varlen::game::roles_test
