#include "varlen-tools/map_description.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace varlen::tools {
namespace {

TEST(MapDescription, ReadsShapesWithDefaultsCommentsAndLines) {
  const auto map = parse_map_description(
      "# heading\n"
      "map test_yard\n"
      "\n"
      "box floor size 10 1 10 at 0 -0.5 0   # trailing comment\n"
      "\tramp Ramp.001 rot 0 90 0 at 1 2 3\r\n"
      "marker spawn_red_1 at -1.5 0 2e1\n"
      "box unit\n");
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(map->name, "test_yard");
  ASSERT_EQ(map->shapes.size(), 4u);

  struct Expected {
    ShapeKind kind;
    std::string name;
    glm::vec3 size, position, rotation;
    usize line;
  };
  const Expected expected[] = {
      {ShapeKind::Box, "floor", {10, 1, 10}, {0, -0.5f, 0}, {0, 0, 0}, 4},
      {ShapeKind::Ramp, "Ramp.001", {1, 1, 1}, {1, 2, 3}, {0, 90, 0}, 5},
      {ShapeKind::Marker, "spawn_red_1", {1, 1, 1}, {-1.5f, 0, 20}, {0, 0, 0}, 6},
      {ShapeKind::Box, "unit", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 7},
  };
  for (usize i = 0; i < 4; ++i) {
    const MapShape& s = map->shapes[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(s.kind, expected[i].kind);
    EXPECT_EQ(s.name, expected[i].name);
    EXPECT_EQ(s.size, expected[i].size);
    EXPECT_EQ(s.position, expected[i].position);
    EXPECT_EQ(s.rotation_degrees, expected[i].rotation);
    EXPECT_EQ(s.line, expected[i].line);
  }
}

TEST(MapDescription, RefusesBadTextWithItsLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "the map has no shapes"},
      {"map only_a_name\n", "the map has no shapes"},
      {"cube a\n", "line 1: unknown statement 'cube' (expected map, box, ramp or marker)"},
      {"box\n", "line 1: missing name after 'box'"},
      {"box a\nbox b size 1 2\n", "line 2: 'size' needs three numbers"},
      {"box a at 1 x 3\n", "line 1: 'x' is not a finite number"},
      {"box a at 1 2 3.5.\n", "line 1: '3.5.' is not a finite number"},
      {"box a at 1 inf 3\n", "line 1: 'inf' is not a finite number"},
      {"box a at 1 2 1e99\n", "line 1: '1e99' is not a finite number"},
      {"box a at 0 0 0 at 1 1 1\n", "line 1: 'at' given twice"},
      {"box a colour 1 1 1\n", "line 1: unknown option 'colour' (expected size, at or rot)"},
      {"marker m size 1 1 1\n", "line 1: marker 'm' has no size"},
      {"box a size 1 0 1\n", "line 1: box 'a' needs a positive size, got 1 0 1"},
      {"ramp r size 1 -2 1\n", "line 1: ramp 'r' needs a positive size, got 1 -2 1"},
      {"box a/b\n", "line 1: invalid name 'a/b': names use letters, digits, '_', '.' and '-'"},
      {"box caf\xC3\xA9\n", "line 1: invalid name 'caf?" "?': names use letters, digits, '_', '.' and '-'"},
      {"box " + std::string(kMaxNameLength + 1, 'n') + "\n",
       "line 1: invalid name '" + std::string(64, 'n') + "...': names use letters, digits, '_', '.' and '-'"},
      {"box a\n\nramp a\n", "line 3: duplicate name 'a' (first used on line 1)"},
      {"map a\nmap b\nbox c\n", "line 2: 'map' given twice"},
      {"map a b\nbox c\n", "line 1: 'map' takes exactly one name"},
      {"map bad!\nbox c\n", "line 1: invalid map name 'bad!': names use letters, digits, '_', '.' and '-'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto map = parse_map_description(c.text);
    ASSERT_FALSE(map);
    EXPECT_EQ(map.error().to_string(), c.error);
  }
}

TEST(MapDescription, ShapesMadeInCodeAreValidatedWithoutLines) {
  MapDescription map;
  map.shapes.push_back(MapShape{ShapeKind::Box, "a", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0});
  map.shapes.push_back(MapShape{ShapeKind::Box, "a", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0});
  EXPECT_EQ(validate_map(map).error().to_string(), "duplicate name 'a'");
  map.shapes.pop_back();
  map.shapes[0].position.y = std::numeric_limits<f32>::quiet_NaN();
  EXPECT_EQ(validate_map(map).error().to_string(), "box 'a' has a number that is not finite");
}

// X is applied first, then Y, then Z: +Y turned 90° about X points along +Z, which 90° about Y
// turns to +X (the other order would leave it at +Z).
TEST(MapDescription, RotationsApplyXThenYThenZ) {
  struct Case {
    glm::vec3 degrees;
    glm::vec3 from;
    glm::vec3 to;
  };
  const Case cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 180, 0}, {0, 0, 1}, {0, 0, -1}},
      {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
      {{0, 90, 90}, {0, 0, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    MapShape shape;
    shape.rotation_degrees = c.degrees;
    const glm::vec3 turned = shape.rotation() * c.from;
    EXPECT_LT(glm::distance(turned, c.to), 1e-5f) << c.degrees.x << " " << c.degrees.y << " " << c.degrees.z;
  }
}

TEST(MapDescription, DefaultMapCarriesTheGameplayNamesAndReadsBackFromItsText) {
  const MapDescription map = default_map();
  auto has = [&](auto predicate) { return std::ranges::any_of(map.shapes, predicate); };
  auto named = [](std::string_view word) { return [word](const MapShape& s) { return s.name.find(word) != std::string::npos; }; };
  EXPECT_TRUE(has(named("spawn_red")));
  EXPECT_TRUE(has(named("spawn_blue")));
  EXPECT_TRUE(has(named("bomb_zone_red")));
  EXPECT_TRUE(has(named("bomb_zone_blue")));
  EXPECT_TRUE(has(named("wallbang_")));
  EXPECT_TRUE(has([](const MapShape& s) { return s.kind == ShapeKind::Ramp; }));
  // Spawns are markers standing on the floor, within the height the game accepts.
  for (const MapShape& s : map.shapes) {
    if (s.name.find("spawn") == std::string::npos) continue;
    EXPECT_EQ(s.kind, ShapeKind::Marker) << s.name;
    EXPECT_EQ(s.position.y, 0.0f) << s.name;
  }

  const auto again = parse_map_description(format_map_description(map));
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->name, map.name);
  ASSERT_EQ(again->shapes.size(), map.shapes.size());
  for (usize i = 0; i < map.shapes.size(); ++i) {
    EXPECT_EQ(again->shapes[i].name, map.shapes[i].name);
    EXPECT_EQ(again->shapes[i].kind, map.shapes[i].kind);
    EXPECT_EQ(again->shapes[i].size, map.shapes[i].size);
    EXPECT_EQ(again->shapes[i].position, map.shapes[i].position);
    EXPECT_EQ(again->shapes[i].rotation_degrees, map.shapes[i].rotation_degrees);
  }
}

TEST(MapDescription, BlockMapsAreValidAndRepeatable) {
  const MapDescription a = make_block_map(50, 7);
  EXPECT_TRUE(validate_map(a));
  EXPECT_EQ(a.shapes.size(), 50u + 1 + 6);
  const MapDescription b = make_block_map(50, 7);
  EXPECT_EQ(format_map_description(a), format_map_description(b));
  EXPECT_NE(format_map_description(a), format_map_description(make_block_map(50, 8)));
}

}  // namespace
}  // namespace varlen::tools
