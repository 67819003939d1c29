// What the link folds into a scenario's runner, and that an unbound link touches nothing.
#include "client/state/run/scenario_link.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "client/scenario/test_input.hpp"

namespace varlen::client {
namespace {

TEST(ScenarioLinkMeasures, TheLocalPlayerKeepsTheFirstAmmunitionAndTheMixItsLoudest) {
  TestInputPlayer runner;
  const ScenarioLink link(&runner);
  // The two calls differ in every argument: crouching, grounded and ammunition follow the latest
  // one, while the starting count stays at 30.
  link.measure_local_player(true, false, 30);
  link.measure_local_player(false, true, 0);
  EXPECT_FALSE(runner.is_crouching);
  EXPECT_TRUE(runner.is_grounded);
  EXPECT_FALSE(runner.has_ammo);
  EXPECT_EQ(runner.current_ammo, 0u);
  EXPECT_EQ(runner.starting_ammo, 30u) << "the first measurement is the start";

  struct Mix {
    f32 tinnitus;
    std::optional<f32> reduction_db;
  };
  // The last tinnitus follows each call while the maximum stays at 0.9. A mix without a reduction
  // leaves the maximum of 2.0 alone, and so does the lower 1.0 after it.
  for (const Mix& mix : {Mix{0.4f, 2.0f}, Mix{0.9f, std::nullopt}, Mix{0.2f, 1.0f}})
    link.measure_mix(mix.tinnitus, mix.reduction_db);
  EXPECT_EQ(runner.max_tinnitus_observed, 0.9f);
  EXPECT_EQ(runner.last_tinnitus_observed, 0.2f);
  EXPECT_EQ(runner.max_limiter_reduction_db_observed, 2.0f);

  // Maxima are kept per stem: the quieter second wind value changes nothing, and birds starts its
  // own entry.
  link.measure_ambient_gain("wind", 0.5f);
  link.measure_ambient_gain("wind", 0.25f);
  link.measure_ambient_gain("birds", 0.1f);
  EXPECT_EQ(runner.max_ambient_gain_per_stem.at("wind"), 0.5f);
  EXPECT_EQ(runner.max_ambient_gain_per_stem.at("birds"), 0.1f);
}

TEST(ScenarioLinkBallot, ABotsSeedUntilItsBallotIsCastAndNoneForAScriptOrNoRunner) {
  TestInputPlayer script;
  EXPECT_EQ(ScenarioLink(&script).bot_ballot_seed(), std::nullopt);
  EXPECT_EQ(ScenarioLink().bot_ballot_seed(), std::nullopt);
  ScenarioLink().set_bot_ballot_cast(true);  // nothing to tell

  TestInputPlayer bot;
  // The brain is built with 5 but its personality seed is set to 11, so the check below shows
  // which of them the ballot uses.
  bot.bot_brain.emplace(bot::BotBrain(5));
  bot.bot_brain->personality_seed = 11;
  const ScenarioLink link(&bot);
  EXPECT_EQ(link.bot_ballot_seed(), 11u);
  link.set_bot_ballot_cast(true);
  EXPECT_EQ(link.bot_ballot_seed(), std::nullopt) << "one ballot per match";
  // Clearing the flag offers the same seed again, so casting hides the seed without using it up.
  link.set_bot_ballot_cast(false);
  EXPECT_EQ(link.bot_ballot_seed(), 11u);
}

}  // namespace
}  // namespace varlen::client
