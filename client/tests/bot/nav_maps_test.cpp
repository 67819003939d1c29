// The navigation grid of the generated test maps: the statistics line and the distances at both
// spawn centroids in every goal's field, as golden values; and a stray vertex far out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "bot/support/bot_maps.hpp"
#include "client/bot/nav_field.hpp"
#include "game/log.hpp"

namespace varlen::client::bot::nav_maps_test {

std::string optional_text(std::optional<u32> d) { return d ? fmt::format("Some({})", *d) : "None"; }

// "name: red=… blue=…" for every field of the cache, in its order.
std::vector<std::string> centroid_distances(const NavGrid& grid, const NavMarkers& markers) {
  std::vector<std::string> lines;
  const glm::vec3 red = marker_centroid(markers.spawns_red);
  const glm::vec3 blue = marker_centroid(markers.spawns_blue);
  for (const auto& [name, field] : compute_goal_fields(grid, markers))
    lines.push_back(fmt::format("{}: red={} blue={}", name, optional_text(field.distance_at(grid, red)),
                                optional_text(field.distance_at(grid, blue))));
  return lines;
}

struct MapCase {
  std::string_view folder;
  std::string_view stats;
  std::vector<std::string> distances;
};

TEST(NavMaps, GeneratedMapsGiveTheirGoldenGridAndFields) {
  const MapCase cases[] = {
      {"_tests/nav_gauntlet",
       "NavGrid sample stats: cols=46×17 columns=782 multilayer_columns=56 nodes=578 "
       "walkable_nodes_before_prune=446 "
       "walkable_nodes=358 largest_component=358 components_removed=88 riser_edges=20 jump_edges=11 "
       "no_floor=260 "
       "no_headroom=530 wall_adjacent=132 in_kill=0 non_floor_hits=0",
       {"blue_spawn: red=Some(463) blue=Some(0)", "bomb_blue_0: red=Some(434) blue=Some(24)",
        "bomb_red_0: red=Some(30) blue=Some(470)", "red_spawn: red=Some(0) blue=Some(450)"}},
      {"_tests/test_deterministic",
       "NavGrid sample stats: cols=122×106 columns=12932 multilayer_columns=682 nodes=10444 "
       "walkable_nodes_before_prune=10200 walkable_nodes=9412 largest_component=9412 components_removed=788 "
       "riser_edges=635 jump_edges=604 no_floor=3248 no_headroom=10503 wall_adjacent=44 in_kill=200 "
       "non_floor_hits=0",
       {"blue_spawn: red=Some(590) blue=Some(0)", "bomb_blue_0: red=Some(504) blue=Some(84)",
        "bomb_red_0: red=Some(376) blue=Some(894)", "red_spawn: red=Some(0) blue=Some(580)"}},
  };
  for (const MapCase& c : cases) {
    const testing::LoadedMap& map = testing::generated_map(c.folder);
    game::log::CaptureSink log;
    const auto grid = NavGrid::build(map.nav_scene(), map.markers);
    ASSERT_TRUE(grid) << c.folder;
    EXPECT_EQ(log.messages(game::log::Level::Info, "client::nav_field"),
              std::vector<std::string>{std::string(c.stats)})
        << c.folder;
    EXPECT_EQ(centroid_distances(*grid, map.markers), c.distances) << c.folder;
  }
}

// One stray box 10 km out, on both axes, would make a grid of 10⁸ columns: the build refuses it at
// once, and says so apart from a map without bounds.
TEST(NavMaps, AStrayVertexFarOutMakesTheGridTooLarge) {
  const std::string text = std::string(testing::shipped_map_text("_tests/nav_gauntlet")) +
                           "\nbox material_concrete_stray size 0.1 0.1 0.1 at 10000 0 10000\n";
  const testing::SceneFromText scene(text);
  game::log::CaptureSink log;
  const auto grid = scene.build();
  ASSERT_FALSE(grid);
  EXPECT_EQ(grid.error(), NavBuildError::TooLarge);
  EXPECT_EQ(log.messages(game::log::Level::Warn, "client::game_tick_loop"),
            std::vector<std::string>{"Nav grid skipped: 10020×10011 columns exceed the limit"});
}

}  // namespace varlen::client::bot::nav_maps_test
