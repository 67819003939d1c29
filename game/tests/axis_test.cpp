/*
 * Checks how angles in degrees pass through JSON in both directions, and how a world position
 * prints for debugging.
 */
#include "game/axis.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/json.hpp"

namespace varlen::game {
namespace axis_test {

TEST(Degrees, JsonReadsAnyNumberAndWritesShortestOrNull) {
  struct Case {
    std::string_view json;
    std::optional<f32> value;
  };
  // A number inside quotes is refused, not converted, and null gives no value either, although NaN
  // is written as null below. A NaN therefore doesn't survive a round trip.
  const Case cases[] = {{"90", 90.0f},   {"-45", -45.0f},          {"0.1", 0.1f},
                        {"1e2", 100.0f}, {"\"90\"", std::nullopt}, {"null", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto parsed = json::parse(c.json);
    ASSERT_TRUE(parsed);
    auto degrees = degrees_from_json(*parsed);
    ASSERT_EQ(degrees.has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_EQ(degrees->value, *c.value);
    }
  }
  EXPECT_EQ(to_json(Degrees{0.1f}).dump(), "0.1");
  EXPECT_EQ(to_json(Degrees{90.0f}).dump(), "90.0");
  EXPECT_EQ(to_json(Degrees{NAN}).dump(), "null");
  EXPECT_EQ(WorldPos(1, 2.5f, -3).debug(), "WorldPos(1.0, 2.5, -3.0)");
}

}  // namespace axis_test
}  // namespace varlen::game
