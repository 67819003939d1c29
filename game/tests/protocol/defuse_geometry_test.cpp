/*
 * Checks the defuse range and facing test against a table of bomb positions and yaws, with cases
 * just on either side of each limit.
 */
#include "game/protocol/defuse_geometry.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace varlen::game::protocol {
namespace defuse_geometry_test {

TEST(DefuseGeometry, DistanceAndFacing) {
  const f32 pi = std::numbers::pi_v<f32>;
  struct Case {
    std::string_view what;
    glm::vec3 bomb;
    f32 yaw;
    bool inside;
  };
  // The player stands at the origin; yaw 0 looks along +z.
  const Case cases[] = {
      {"exactly 1.5 away is outside", {0, 0, 1.5f}, 0, false},
      {"1.4999 ahead is inside", {0, 0, 1.4999f}, 0, true},
      {"behind the player", {0, 0, -1.0f}, 0, false},
      {"exactly across the view", {1.0f, 0, 0}, 0, false},
      {"to the side, turned towards it", {1.0f, 0, 0}, pi / 2, true},
      {"straight below, any yaw", {0, -1.0f, 0}, 2.0f, true},
      {"ahead and below", {0, -1.0f, 0.5f}, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_within_defuse_geometry({0, 0, 0}, c.bomb, c.yaw), c.inside) << c.what;
  // Away from the origin the result must depend on the offset between player and bomb, here 1
  // along +z.
  EXPECT_TRUE(is_within_defuse_geometry({10, 2, 10}, {10, 2, 11}, 0));
}

}  // namespace defuse_geometry_test
}  // namespace varlen::game::protocol
