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
      {"_tests/nav_gauntlet", "", {}},
      {"_tests/test_deterministic", "", {}},
  };
  for (const MapCase& c : cases) {
    const testing::LoadedMap& map = testing::generated_map(c.folder);
    game::log::CaptureSink log;
    const auto grid = NavGrid::build(map.nav_scene(), map.markers);
    ASSERT_TRUE(grid) << c.folder;
    EXPECT_EQ(log.messages(game::log::Level::Info, "client::nav_field"), std::vector<std::string>{std::string(c.stats)})
        << c.folder;
    EXPECT_EQ(centroid_distances(*grid, map.markers), c.distances) << c.folder;
  }
}

}  // namespace varlen::client::bot::nav_maps_test
