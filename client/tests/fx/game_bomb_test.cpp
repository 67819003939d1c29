// What the bomb-site and spawn labels say to each viewer, and how large they are drawn.
#include "client/fx/game_bomb.hpp"

#include <gtest/gtest.h>

#include "torvu-test/expect_panic.hpp"

namespace varlen::client {
namespace {

using game::Team;

// Checks the text and the size of sky labels without a scene, by passing hand-built labels and
// viewer states to two functions. The label helpers fill in just the side, the spawn flag and the
// letter, and a table pairs each label with a view and the text expected. The other tests cover a
// site that lacks its letter and the limits of the size.
SkyLabel site(bool blue, char32_t letter) { return SkyLabel{{}, {}, blue, false, letter, ""}; }
SkyLabel spawn(bool blue) { return SkyLabel{{}, {}, blue, true, std::nullopt, ""}; }

TEST(SkyLabels, EachViewerReadsTheTextOfItsSideAndTheBomb) {
  const SkyLabel red_a = site(false, U'A'), blue_b = site(true, U'B');
  const SkyLabel red_spawn = spawn(false), blue_spawn = spawn(true);
  struct Case {
    const char* what;
    SkyLabelView view;
    const SkyLabel* label;
    std::optional<std::string> text;
  };
  // The fields are the viewer's team, whether the sides are swapped, whether the bomb is planted,
  // the planting team and the carrying team. An empty team means it is not known.
  const SkyLabelView spectator{Team::Spectator, false, false, std::nullopt, std::nullopt};
  const SkyLabelView swapped_spectator{Team::Spectator, true, false, std::nullopt, std::nullopt};
  const SkyLabelView red{Team::Red, false, false, std::nullopt, std::nullopt};
  // A label keeps the side it was made with and the swap flag turns it over: the blue spawn now
  // counts as red's, so a blue viewer reads it as the enemy's.
  const SkyLabelView blue_swapped{Team::Blue, true, false, std::nullopt, std::nullopt};
  const SkyLabelView red_carries{Team::Red, false, false, std::nullopt, Team::Red};
  const SkyLabelView blue_sees_red_carry{Team::Blue, false, false, std::nullopt, Team::Red};
  // Red is still given as the carrier in both planted views, which shows that a planted bomb takes
  // precedence over the plant and defend texts.
  const SkyLabelView red_planted{Team::Red, false, true, Team::Red, Team::Red};
  const SkyLabelView blue_planted{Team::Blue, false, true, Team::Red, Team::Red};
  // An expected nullopt means that no label is shown at all, which is not the same as an empty
  // text.
  const Case cases[] = {
      {"a spectator sees side words", spectator, &red_a, "RED A"},
      {"a spectator, blue site", spectator, &blue_b, "BLUE B"},
      {"after a swap the words change places", swapped_spectator, &red_a, "BLUE A"},
      {"a spectator sees no spawn", spectator, &red_spawn, std::nullopt},
      {"no carrier known", red, &red_a, "BOMB SITE A"},
      {"no carrier known, other side", red, &blue_b, "BOMB SITE B"},
      {"the enemy spawn", red, &blue_spawn, "ENEMY SPAWN"},
      {"the own spawn", red, &red_spawn, std::nullopt},
      {"a swap turns the spawns", blue_swapped, &blue_spawn, "ENEMY SPAWN"},
      {"the carriers plant at the other side", red_carries, &blue_b, "PLANT BOMB SITE B"},
      {"and see nothing over their own", red_carries, &red_a, std::nullopt},
      {"the others defend their own", blue_sees_red_carry, &blue_b, "DEFEND BOMB SITE B"},
      {"and see nothing over the carriers'", blue_sees_red_carry, &red_a, std::nullopt},
      {"planted: the planters see nothing", red_planted, &blue_b, std::nullopt},
      {"planted: the others defuse anywhere", blue_planted, &red_a, "DEFUSE BOMB"},
      {"planted by an unknown team", SkyLabelView{Team::Red, false, true, std::nullopt, std::nullopt}, &red_a, "DEFUSE BOMB"},
  };
  for (const Case& c : cases) EXPECT_EQ(sky_label_text(*c.label, c.view), c.text) << c.what;
}

TEST(SkyLabels, ASiteWithoutALetterStopsTheProgram) {
  const SkyLabel broken{{}, {}, false, false, std::nullopt, ""};
  // With this view a lettered site reads "BOMB SITE A", so the missing letter is the one thing
  // that can stop it. Spawn labels have no letter either, but their spawn flag is set.
  EXPECT_PANIC(sky_label_text(broken, SkyLabelView{Team::Red, false, false, std::nullopt, std::nullopt}), "bomb-site sky label must carry a letter");
}

TEST(SkyLabels, TheSizeGrowsWithDistanceBetweenItsBounds) {
  const glm::vec3 at{0.0f, 29.0f, 0.0f};
  // The three distances fit 0.32 per unit: 100 gives 32, 1 would give 0.32 and is raised to 0.5,
  // and 400 would give 128 and is cut to 80. Each lies along another axis, so height counts too.
  EXPECT_FLOAT_EQ(sky_label_size(at + glm::vec3(100.0f, 0.0f, 0.0f), at), 32.0f);
  EXPECT_FLOAT_EQ(sky_label_size(at + glm::vec3(0.0f, 1.0f, 0.0f), at), 0.5f);
  EXPECT_FLOAT_EQ(sky_label_size(at + glm::vec3(0.0f, 0.0f, 400.0f), at), 80.0f);
  // Without a viewer position there is no distance, and a fixed size is used.
  EXPECT_FLOAT_EQ(sky_label_size(std::nullopt, at), 6.0f);
}

}  // namespace
}  // namespace varlen::client
