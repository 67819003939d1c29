/*
 * Checks the text format for maps in both directions, along with the rules a map must meet. Most
 * tests hand text to parse_map_description and inspect the shapes, or the error with its line
 * number. Others build a MapDescription in code and pass it to validate_map, which reports the
 * same kind of error without a line. The rest check the rotation order of a shape, send the
 * shipped maps through format_map_description and back, and pin the default map and the generated
 * block maps.
 */
#include "varlen-tools/map_description.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "varlen-tools/map_library.hpp"

namespace varlen::tools {
namespace {

// The text mixes in what a hand-edited file may hold: comments, an empty line, a leading tab, a
// carriage return before the newline, an exponent (2e1 is 20) and options in a different order,
// such as rot before at.
TEST(MapDescription, ReadsShapesWithDefaultsCommentsAndLines) {
  const auto map = parse_map_description(
      "# heading\n"
      "map test_yard baked\n"
      "\n"
      "box floor size 10 1 10 at 0 -0.5 0   # trailing comment\n"
      "\tramp Ramp.001 rot 0 90 0 at 1 2 3\r\n"
      "marker spawn_red_1 at -1.5 0 2e1\n"
      "cylinder post size 0.2 3 0.2 color 0.5 0.25 1 alpha 0.5 metal 1 rough 0.125\n"
      "volume hdri_default size 4 2 6 at 0 1 0\n"
      "light spot lamp at 0 3 0 rot 90 0 0 color 1 0.5 0 intensity 200 range 8 cone 0.25 0.5\n"
      "light directional sun sun_angle 0.01\n"
      "box unit\n");
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(map->name, "test_yard");
  EXPECT_TRUE(map->baked);
  // The output name depends on the baked flag here and does not contain the map's name.
  EXPECT_EQ(map->file_name(), "map_baked.glb");
  ASSERT_EQ(map->shapes.size(), 8u);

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
      {ShapeKind::Cylinder, "post", {0.2f, 3, 0.2f}, {0, 0, 0}, {0, 0, 0}, 7},
      {ShapeKind::Volume, "hdri_default", {4, 2, 6}, {0, 1, 0}, {0, 0, 0}, 8},
      {ShapeKind::Light, "lamp", {1, 1, 1}, {0, 3, 0}, {90, 0, 0}, 9},
      {ShapeKind::Light, "sun", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 10},
      {ShapeKind::Box, "unit", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 11},
  };
  for (usize i = 0; i < std::size(expected); ++i) {
    const MapShape& s = map->shapes[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(s.kind, expected[i].kind);
    EXPECT_EQ(s.name, expected[i].name);
    EXPECT_EQ(s.size, expected[i].size);
    EXPECT_EQ(s.position, expected[i].position);
    EXPECT_EQ(s.rotation_degrees, expected[i].rotation);
    EXPECT_EQ(s.line, expected[i].line);
    // Light settings exist exactly when the shape is a light; the other kinds leave the optional
    // empty.
    EXPECT_EQ(s.light.has_value(), s.kind == ShapeKind::Light);
  }
  const MapShape& post = map->shapes[3];
  EXPECT_EQ(post.color, std::optional<glm::vec3>(glm::vec3(0.5f, 0.25f, 1.0f)));
  EXPECT_EQ(post.alpha, 0.5f);
  EXPECT_EQ(post.metallic, 1.0f);
  EXPECT_EQ(post.roughness, 0.125f);
  // A colour that is not given stays empty instead of turning into some default colour, so later
  // code can tell the two apart.
  EXPECT_FALSE(map->shapes[0].color);

  const MapLight& lamp = *map->shapes[5].light;
  EXPECT_EQ(lamp.type, LightType::Spot);
  EXPECT_EQ(lamp.color, glm::vec3(1.0f, 0.5f, 0.0f));
  EXPECT_EQ(lamp.intensity, 200.0f);
  EXPECT_EQ(lamp.range, std::optional<f32>(8.0f));
  EXPECT_EQ(lamp.inner_cone, 0.25f);
  EXPECT_EQ(lamp.outer_cone, 0.5f);
  const MapLight& sun = *map->shapes[6].light;
  EXPECT_EQ(sun.type, LightType::Directional);
  EXPECT_EQ(sun.sun_angle, std::optional<f32>(0.01f));
  EXPECT_FALSE(sun.range);
}

// A stairs statement leaves no shape of its own: it turns into one box per step, named after the
// flight with _1, _2 and so on. That makes 3 + 2 = 5 shapes from two lines.
TEST(MapDescription, StairsBecomeStepsFromTheFloorToEachTread) {
  const auto map = parse_map_description(
      "stairs flight steps 3 rise 0.25 run 0.5 width 2 at 10 1 0 color 0.5 0.5 0.5\n"
      "stairs turned steps 2 rise 0.5 run 1 width 1 at 0 0 0 rot 0 90 0\n");
  ASSERT_TRUE(map) << map.error().to_string();
  ASSERT_EQ(map->shapes.size(), 5u);
  struct Expected {
    std::string name;
    glm::vec3 size, position;
  };
  // Step i is run long, i times rise high and width wide, and its centre lies (i - 0.5) runs along
  // and half its height above the start. For flight_3 that is 10 + 2.5 x 0.5 = 11.25 along X, a
  // height of 3 x 0.25 = 0.75 and a centre at 1 + 0.375 = 1.375.
  const Expected expected[] = {
      {"flight_1", {0.5f, 0.25f, 2}, {10.25f, 1.125f, 0}},
      {"flight_2", {0.5f, 0.5f, 2}, {10.75f, 1.25f, 0}},
      {"flight_3", {0.5f, 0.75f, 2}, {11.25f, 1.375f, 0}},
      // Turned 90° about Y, the flight climbs along -Z.
      {"turned_1", {1, 0.5f, 1}, {0, 0.25f, -0.5f}},
      {"turned_2", {1, 1, 1}, {0, 0.5f, -1.5f}},
  };
  for (usize i = 0; i < std::size(expected); ++i) {
    const MapShape& s = map->shapes[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(s.kind, ShapeKind::Box);
    EXPECT_EQ(s.name, expected[i].name);
    EXPECT_EQ(s.size, expected[i].size);
    // Positions pass through a rotation, where 90 degrees leaves small rounding errors, so they
    // get a tolerance. Sizes stay in the step's own frame and are compared exactly.
    EXPECT_LT(glm::distance(s.position, expected[i].position), 1e-5f);
    EXPECT_EQ(s.line, i < 3 ? 1u : 2u);
  }
  EXPECT_EQ(map->shapes[0].color, std::optional<glm::vec3>(glm::vec3(0.5f)));
  // Each turned box needs the flight's rotation as well as a turned position, or its size would
  // lie along the wrong axes.
  EXPECT_EQ(map->shapes[3].rotation_degrees, glm::vec3(0, 90, 0));
}

TEST(MapDescription, RefusesBadTextWithItsLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string unknown_statement =
      "(expected map, box, ramp, cylinder, sphere, dome, volume, marker, light or stairs)";
  const Case cases[] = {
      {"", "the map has no shapes"},
      {"map only_a_name\n", "the map has no shapes"},
      {"cube a\n", "line 1: unknown statement 'cube' " + unknown_statement},
      {"box\n", "line 1: missing name after 'box'"},
      {"box a\nbox b size 1 2\n", "line 2: 'size' needs three numbers"},
      {"box a alpha\n", "line 1: 'alpha' needs a number"},
      {"light spot s cone 0.1\n", "line 1: 'cone' needs two numbers"},
      {"box a at 1 x 3\n", "line 1: 'x' is not a finite number"},
      {"box a at 1 2 3.5.\n", "line 1: '3.5.' is not a finite number"},
      {"box a at 1 inf 3\n", "line 1: 'inf' is not a finite number"},
      {"box a at 1 2 1e99\n", "line 1: '1e99' is not a finite number"},
      {"box a at 0 0 0 at 1 1 1\n", "line 1: 'at' given twice"},
      {"box a colour 1 1 1\n", "line 1: unknown option 'colour' (expected size, at, rot, color, alpha, metal or rough)"},
      {"marker m size 1 1 1\n", "line 1: marker 'm' has no size"},
      {"marker m color 1 1 1\n", "line 1: unknown option 'color' (expected at or rot)"},
      {"volume v alpha 0.5\n", "line 1: unknown option 'alpha' (expected size, at or rot)"},
      {"light point p size 1 1 1\n", "line 1: light 'p' has no size"},
      {"box a size 1 0 1\n", "line 1: box 'a' needs a positive size, got 1 0 1"},
      {"ramp r size 1 -2 1\n", "line 1: ramp 'r' needs a positive size, got 1 -2 1"},
      {"sphere s color 1.5 0 0\n", "line 1: sphere 's' needs color, alpha, metal and rough within 0 to 1"},
      {"box b rough -0.1\n", "line 1: box 'b' needs color, alpha, metal and rough within 0 to 1"},
      {"light\n", "line 1: missing light type after 'light' (expected directional, point or spot)"},
      {"light lamp l\n", "line 1: unknown light type 'lamp' (expected directional, point or spot)"},
      {"light point\n", "line 1: missing name after 'light point'"},
      {"light point p range 0\n", "line 1: light 'p' needs a positive range"},
      {"light point p intensity -1\n",
       "line 1: light 'p' needs a color within 0 to 1 and a finite intensity of at least 0"},
      {"light spot s cone 0.5 0.5\n", "line 1: light 's' needs cone angles with 0 <= inner < outer <= pi/2"},
      {"light spot s cone 0.1 2\n", "line 1: light 's' needs cone angles with 0 <= inner < outer <= pi/2"},
      {"stairs s steps 3 rise 0.2 run 0.3\n", "line 1: stairs 's' needs 'width'"},
      {"stairs s steps 2.5 rise 0.2 run 0.3 width 1\n", "line 1: stairs 's' needs 1 to 256 whole steps"},
      {"stairs s steps 300 rise 0.2 run 0.3 width 1\n", "line 1: stairs 's' needs 1 to 256 whole steps"},
      {"stairs s steps 2 rise 0 run 0.3 width 1\n", "line 1: stairs 's' needs a positive rise, run and width"},
      {"box s_2\nstairs s steps 2 rise 0.2 run 0.3 width 1\n", "line 2: duplicate name 's_2' (first used on line 1)"},
      {"box a/b\n", "line 1: invalid name 'a/b': names use letters, digits, '_', '.', '-' and '+'"},
      {"box caf\xC3\xA9\n", "line 1: invalid name 'caf?" "?': names use letters, digits, '_', '.', '-' and '+'"},
      {"box " + std::string(kMaxNameLength + 1, 'n') + "\n",
       "line 1: invalid name '" + std::string(64, 'n') + "...': names use letters, digits, '_', '.', '-' and '+'"},
      {"box a\n\nramp a\n", "line 3: duplicate name 'a' (first used on line 1)"},
      {"map a\nmap b\nbox c\n", "line 2: 'map' given twice"},
      {"map\nbox c\n", "line 1: 'map' takes a name and optionally 'baked'"},
      {"map a b c\nbox c\n", "line 1: 'map' takes a name and optionally 'baked'"},
      {"map a cooked\nbox c\n", "line 1: unknown map option 'cooked' (expected baked)"},
      {"map bad!\nbox c\n", "line 1: invalid map name 'bad!': names use letters, digits, '_', '.', '-' and '+'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto map = parse_map_description(c.text);
    // A text that parses by mistake ends the whole test here, since there is no error to read; the
    // trace above shows which text it was.
    ASSERT_FALSE(map);
    // The full message is compared, so rewording an error or extending a list of expected options
    // means updating the table.
    EXPECT_EQ(map.error().to_string(), c.error);
  }
}

// The same map is changed step by step, and each fault is taken back before the next is added.
// Otherwise an earlier fault could be the one reported. The shapes never went through the parser,
// so the messages carry no line prefix.
TEST(MapDescription, ShapesMadeInCodeAreValidatedWithoutLines) {
  MapDescription map;
  MapShape a;
  a.name = "a";
  // Both copies are boxes without further settings, the default kind, so the repeated name is the
  // only thing wrong.
  map.shapes = {a, a};
  EXPECT_EQ(validate_map(map).error().to_string(), "duplicate name 'a'");
  map.shapes.pop_back();
  map.shapes[0].position.y = std::numeric_limits<f32>::quiet_NaN();
  EXPECT_EQ(validate_map(map).error().to_string(), "box 'a' has a number that is not finite");
  map.shapes[0].position.y = 0.0f;
  map.shapes[0].light = MapLight{};
  EXPECT_EQ(validate_map(map).error().to_string(), "box 'a' cannot carry light settings");
  // The reverse of the step before: the kind now calls for light settings, and the next line takes
  // them away.
  map.shapes[0].kind = ShapeKind::Light;
  map.shapes[0].light.reset();
  EXPECT_EQ(validate_map(map).error().to_string(), "light 'a' needs light settings");
}

// X is applied first, then Y, then Z: +Y turned 90° about X points along +Z, which 90° about Y
// turns to +X (the other order would leave it at +Z).
TEST(MapDescription, RotationsApplyXThenYThenZ) {
  struct Case {
    glm::vec3 degrees;
    glm::vec3 from;
    glm::vec3 to;
  };
  // The {0, 90, 90} case also depends on the order: +Z goes to +X about Y, and then to +Y about Z.
  // With Z first, +Z would stay put and end at +X. The cases with a single angle fix the direction
  // of each turn.
  const Case cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 180, 0}, {0, 0, 1}, {0, 0, -1}},
      {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
      {{0, 90, 90}, {0, 0, 1}, {0, 1, 0}},
      // A light (shining along -Z) turned -90° about X shines straight down.
      {{-90, 0, 0}, {0, 0, -1}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    MapShape shape;
    shape.rotation_degrees = c.degrees;
    const glm::vec3 turned = shape.rotation() * c.from;
    EXPECT_LT(glm::distance(turned, c.to), 1e-5f) << c.degrees.x << " " << c.degrees.y << " " << c.degrees.z;
  }
}

// The text form is the editable form: every shipped map reads back from its own formatting.
TEST(MapDescription, EveryShippedMapReadsBackFromItsFormattedText) {
  for (const ShippedMap& shipped : shipped_maps()) {
    SCOPED_TRACE(std::string(shipped.folder));
    const auto map = parse_map_description(shipped.text);
    ASSERT_TRUE(map) << map.error().to_string();
    // The second parse reads what the formatter wrote, not the shipped text. Stairs are plain
    // boxes by then, so line numbers may differ and are not compared.
    const auto again = parse_map_description(format_map_description(*map));
    ASSERT_TRUE(again) << again.error().to_string();
    EXPECT_EQ(again->name, map->name);
    EXPECT_EQ(again->baked, map->baked);
    ASSERT_EQ(again->shapes.size(), map->shapes.size());
    // Numbers are compared without a tolerance, so the formatter must write enough digits to
    // restore the exact float. Rounding to a few decimals would fail here.
    for (usize i = 0; i < map->shapes.size(); ++i) {
      const MapShape& a = map->shapes[i];
      const MapShape& b = again->shapes[i];
      SCOPED_TRACE(a.name);
      EXPECT_EQ(b.name, a.name);
      EXPECT_EQ(b.kind, a.kind);
      EXPECT_EQ(b.size, a.size);
      EXPECT_EQ(b.position, a.position);
      EXPECT_EQ(b.rotation_degrees, a.rotation_degrees);
      EXPECT_EQ(b.color, a.color);
      EXPECT_EQ(b.alpha, a.alpha);
      EXPECT_EQ(b.metallic, a.metallic);
      EXPECT_EQ(b.roughness, a.roughness);
      // Must stop the test on a mismatch, because the checks below read b.light whenever a.light
      // is set.
      ASSERT_EQ(b.light.has_value(), a.light.has_value());
      if (a.light) {
        EXPECT_EQ(b.light->type, a.light->type);
        EXPECT_EQ(b.light->color, a.light->color);
        EXPECT_EQ(b.light->intensity, a.light->intensity);
        EXPECT_EQ(b.light->range, a.light->range);
        EXPECT_EQ(b.light->sun_angle, a.light->sun_angle);
        // Cone angles are compared for spot lights only; a difference in another light type does
        // not fail the test.
        if (a.light->type == LightType::Spot) {
          EXPECT_EQ(b.light->inner_cone, a.light->inner_cone);
          EXPECT_EQ(b.light->outer_cone, a.light->outer_cone);
        }
      }
    }
  }
}

TEST(MapDescription, DefaultMapIsTheShippedYard) {
  // Ties the default text to the library entry for kDefaultMapFolder, so the two cannot drift
  // apart.
  EXPECT_EQ(default_map_text(), find_shipped_map(kDefaultMapFolder)->text);
  EXPECT_EQ(default_map().name, "yard");
}

TEST(MapDescription, BlockMapsAreValidAndRepeatable) {
  const MapDescription a = make_block_map(50, 7);
  EXPECT_TRUE(validate_map(a));
  // Seven shapes come on top of the 50 asked for, 57 in all.
  EXPECT_EQ(a.shapes.size(), 50u + 1 + 6);
  const MapDescription b = make_block_map(50, 7);
  // Comparing the formatted text covers whatever the format writes in one step. The same arguments
  // must give the same map, while changing only the second from 7 to 8 must give another.
  EXPECT_EQ(format_map_description(a), format_map_description(b));
  EXPECT_NE(format_map_description(a), format_map_description(make_block_map(50, 8)));
}

}  // namespace
}  // namespace varlen::tools
