// Property and collider layers, tile colliders and their text form.
#include <gtest/gtest.h>

#include <bit>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/scene_test_support.hpp"
#include "scene/tilemap/tilemap_test_support.hpp"
#include "torvu-impl/scene/tilemap/property.hpp"
#include "torvu-impl/scene/tilemap/tile_collider.hpp"
#include "torvu-test/visit_support.hpp"

namespace torvu::tilemap::layers_test {
namespace {

using test_util::error_text;
using test_util::read_text;
using test_util::reread;

// Saves value under name with a new Visitor and returns its ASCII text, which tests patch with
// replaced and read back. The name must match the one later given to visit. value is a non-const
// reference because the same visit call also loads. A failed save is recorded but the text is
// still returned.
template <class T>
std::string written_text(T& value, std::string_view name = "Value") {
  Visitor writer;
  EXPECT_TRUE(value.visit(name, writer));
  return writer.save_ascii_to_string();
}

// Swaps only the first match of from, so the pattern must be long enough to hit the right field.
// text is a copy, so the caller's string stays usable for another patch. If nothing matches, the
// test fails and the text returns unchanged; the second check is needed because
// std::string::replace throws when given npos.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const usize at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(TileSetLayers, ValuesRoundTripAndUnknownCasesAreRefused) {
  NineI8 nine;
  for (usize i = 0; i < 9; ++i) nine.values[i] = static_cast<i8>(i + 1);
  EXPECT_EQ(nine.debug(), "NineI8[1 2 3/4 5 6/7 8 9]");
  NineI8 extremes;
  // Holds both ends of the i8 range, so a narrowing or sign error on the way through the text
  // would show.
  extremes.values = {-128, 127, 0, -1, 1, -128, 127, 5, -5};
  for (TileSetPropertyValue value :
       {TileSetPropertyValue(TileSetPropertyValue::I32{-7}),
        TileSetPropertyValue(TileSetPropertyValue::F32{2.5f}),
        TileSetPropertyValue(TileSetPropertyValue::String{ImmutableString("ice")}),
        TileSetPropertyValue(TileSetPropertyValue::NineSlice{extremes})}) {
    TileSetPropertyValue back;
    ASSERT_TRUE(test_util::round_trip("Value", value, back));
    EXPECT_EQ(back, value);
  }

  TileSetPropertyValue four = TileSetPropertyValue::I32{1};
  const std::string text = written_text(four);
  // Starts as an F32 while the text holds an I32 of 1, so a switched case or an overwritten number
  // would both break the comparison after the refusal.
  TileSetPropertyValue refused = TileSetPropertyValue::F32{3.0f};
  Visitor reader = read_text(replaced(text, "Id<u32:0>", "Id<u32:4>"));
  EXPECT_EQ(error_text(refused.visit("Value", reader)),
            "user defined error: Unknown ID for type `TileSetPropertyValue`: `4`");
  EXPECT_EQ(refused, TileSetPropertyValue(TileSetPropertyValue::F32{3.0f}))
      << "a refused number changes nothing";

  // A short nine-slice fills its first positions; a long one does not fit.
  TileSetPropertyValue slice = TileSetPropertyValue::NineSlice{nine};
  const std::string nine_text = written_text(slice);
  // Only the stored length changes; the data behind it stays as written for nine values. With
  // length 3 the read takes 1 2 3 and the other six positions come out as 0.
  std::string three = replaced(nine_text, "Length<u32:9>", "Length<u32:3>");
  Visitor short_reader = read_text(three);
  TileSetPropertyValue read;
  ASSERT_TRUE(read.visit("Value", short_reader));
  EXPECT_EQ(std::get<TileSetPropertyValue::NineSlice>(read.value).value.debug(), "NineI8[1 2 3/0 0 0/0 0 0]");
  // Ten is one more than NineI8 holds, and the read must report that instead of cutting the list
  // to nine.
  Visitor long_reader = read_text(replaced(nine_text, "Length<u32:9>", "Length<u32:10>"));
  EXPECT_EQ(error_text(read.visit("Value", long_reader)),
            "user defined error: Not enough space in static array, got 10, needed 9!");
}

TEST(TileSetLayers, LayersSaveTheirFieldsAndPresets) {
  TileSetPropertyLayer empty{
      testing::kSurfaceLayer, ImmutableString("Surface"), TileSetPropertyType::F32, {}};
  Visitor writer;
  ASSERT_TRUE(empty.visit("Item0", writer));
  const VisitorNode* values = test_util::find_node(writer, {"Item0", "NamedValues"});
  ASSERT_NE(values, nullptr);
  // An empty list still writes its NamedValues node, holding nothing but the length.
  EXPECT_EQ(test_util::field_layout(*values), "Length:U32");
  Visitor reader = reread(writer);
  TileSetPropertyLayer back;
  // One preset is put in beforehand, so the equality below also proves that reading a list of
  // length 0 removes old entries.
  back.named_values.push_back({});
  ASSERT_TRUE(back.visit("Item0", reader));
  EXPECT_EQ(back, empty);

  // A preset read with Id 0 becomes an I8 whatever it held before.
  NamedValue lava{"lava", NamableValue::I8{-5}, Color{255, 0, 0, 255}};
  const std::string text = written_text(lava, "Item0");
  // Starts in a different case from the saved one, so the read has to change the case as well as
  // the number.
  NamedValue into{"x", NamableValue::F32{1.0f}, Color{}};
  Visitor preset = read_text(text);
  ASSERT_TRUE(into.visit("Item0", preset));
  EXPECT_EQ(into.value, NamableValue(NamableValue::I8{-5}));
  Visitor unknown = read_text(replaced(text, "Id<u32:0>", "Id<u32:3>"));
  EXPECT_EQ(error_text(into.visit("Item0", unknown)),
            "user defined error: Unknown ID for type `NamableValue`: `3`");

  TileSetPropertyLayer typed = empty;
  const std::string layer_text = written_text(typed, "Item0");
  // The pattern includes PropType because replaced takes the first match, and a bare Id could
  // belong to another field. F32 is stored as Id 1.
  Visitor bad_type = read_text(replaced(layer_text, "PropType[Id<u32:1>]", "PropType[Id<u32:9>]"));
  EXPECT_EQ(error_text(back.visit("Item0", bad_type)),
            "user defined error: Unknown ID for type `TileSetPropertyType`: `9`");

  TileSetColliderLayer walls{testing::kWallsLayer, ImmutableString("Walls"), Color{1, 2, 3, 4}};
  TileSetColliderLayer walls_back;
  ASSERT_TRUE(test_util::round_trip("Item0", walls, walls_back));
  EXPECT_EQ(walls_back, walls);
}

TEST(TileColliders, ShapesAppendTheirTrianglesAfterTheExistingOnes) {
  // The indices 0, 1, 2 count from the collider's own first vertex, so building must shift them by
  // the number of vertices already in the output.
  const auto custom =
      CustomTileColliderResource::new_embedded(CustomTileCollider({{0, 0}, {1, 0}, {0, 1}}, {{{0, 1, 2}}}));
  // vertices and triangles hold only what the collider is expected to add, not the entries that
  // were there before.
  struct Case {
    std::string name;
    TileCollider collider;
    glm::vec3 position;
    std::vector<glm::vec2> vertices;
    std::vector<std::array<u32, 3>> triangles;
  };
  // Four vertices are already present, so new indices start at 4: the custom triangle 0, 1, 2
  // becomes 4, 5, 6, and the rectangle gives 4, 5, 6 and 4, 6, 7. With empty output, a forgotten
  // shift would go unnoticed.
  const std::vector<glm::vec2> four{{9, 9}, {9, 9}, {9, 9}, {9, 9}};
  const Case cases[] = {
      {"rectangle",
       TileCollider::Rectangle{},
       {2, 3, 0},
       {{2, 3}, {3, 3}, {3, 4}, {2, 4}},
       {{4, 5, 6}, {4, 6, 7}}},
      {"custom", TileCollider::custom(custom), {5, -1, 0}, {{5, -1}, {6, -1}, {5, 0}}, {{4, 5, 6}}},
      {"none", TileCollider::None{}, {1, 1, 0}, {}, {}},
      {"mesh", TileCollider::Mesh{}, {1, 1, 0}, {}, {}},
      {"unloaded custom",
       TileCollider::custom(
           CustomTileColliderResource(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External))),
       {1, 1, 0},
       {},
       {}},
  };
  for (const Case& c : cases) {
    std::vector<glm::vec2> vertices = four;
    std::vector<std::array<u32, 3>> triangles{{0, 1, 2}};
    c.collider.build_collider_shape(glm::mat4(1.0f), c.position, vertices, triangles);
    EXPECT_EQ(std::vector<glm::vec2>(vertices.begin() + 4, vertices.end()), c.vertices) << c.name;
    // The extra parentheses keep the macro from splitting its arguments at the comma in
    // std::array<u32, 3>.
    EXPECT_EQ((std::vector<std::array<u32, 3>>(triangles.begin() + 1, triangles.end())), c.triangles)
        << c.name;
  }
}

TEST(TileColliders, RectangleCornersAreTheTransformedUnitSquareBitForBit) {
  // Each corner is the full product m × (x, y, z, 1), divided by its w unless w is 0.
  const auto through = [](const glm::mat4& m, glm::vec3 p) {
    const glm::vec4 h = m * glm::vec4(p, 1.0f);
    return h.w != 0.0f ? glm::vec2(h.x / h.w, h.y / h.w) : glm::vec2(h.x, h.y);
  };
  glm::mat4 projective = glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0.3f, 0.2f, 1.0f));
  // glm indexes by column first, so these three entries belong to the bottom row and give w =
  // 0.125x - 0.0625y + 1.5. At (-3, 5, 0) that is 0.8125, so the division really changes the
  // corner.
  projective[0][3] = 0.125f;
  projective[1][3] = -0.0625f;
  projective[3][3] = 1.5f;
  glm::mat4 vanishing(1.0f);
  // The whole bottom row is now zero, so w is 0 at each tested position and x and y are expected
  // undivided.
  vanishing[3][3] = 0.0f;  // w is 0 at the origin
  glm::mat4 scaled = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.3f, -7.1f, 2.0f)),
                                glm::vec3(0.37f, 1.9f, 1.0f));
  const glm::mat4 transforms[] = {glm::mat4(1.0f), scaled, projective, vanishing};
  // The extreme values expose rounding: in f32, 1e-30 + 1 is 1, and -1e30 + 1 stays -1e30. The
  // expected corners therefore add 1 before multiplying by the matrix.
  const glm::vec3 positions[] = {{0, 0, 0}, {-3, 5, 0}, {123456.5f, -7.25f, 0.5f}, {1e-30f, -1e30f, 0}};
  for (usize t = 0; t < std::size(transforms); ++t) {
    for (const glm::vec3& p : positions) {
      std::vector<glm::vec2> vertices;
      std::vector<std::array<u32, 3>> triangles;
      TileCollider(TileCollider::Rectangle{}).build_collider_shape(transforms[t], p, vertices, triangles);
      // The corner order goes around the square, which the index pattern 0, 1, 2 and 0, 2, 3
      // relies on.
      const std::vector<glm::vec2> want{through(transforms[t], p),
                                        through(transforms[t], {p.x + 1.0f, p.y, p.z}),
                                        through(transforms[t], {p.x + 1.0f, p.y + 1.0f, p.z}),
                                        through(transforms[t], {p.x, p.y + 1.0f, p.z})};
      ASSERT_EQ(vertices.size(), 4u);
      for (usize k = 0; k < 4; ++k) {
        for (int axis = 0; axis < 2; ++axis) {
          // Comparing bits instead of floats tells -0 from 0 and lets identical NaN patterns
          // match.
          EXPECT_EQ(std::bit_cast<u32>(vertices[k][axis]), std::bit_cast<u32>(want[k][axis]))
              << "transform " << t << ", corner " << k << " of (" << p.x << ", " << p.y << ")";
        }
      }
    }
  }
}

TEST(TileColliders, BrokenCustomShapesAddNothingAndAreWarnedOnce) {
  // Fault: one bad custom collider made the physics refuse the whole map's mesh.
  for (CustomTileCollider broken :
       {CustomTileCollider({{0, 0}, {1, 0}}, {{{0, 1, 2}}}),
        CustomTileCollider({{0, 0}, {1, std::numeric_limits<f32>::infinity()}, {0, 1}}, {{{0, 1, 2}}})}) {
    const TileCollider collider =
        TileCollider::custom(CustomTileColliderResource::new_embedded(std::move(broken)));
    std::vector<glm::vec2> vertices;
    std::vector<std::array<u32, 3>> triangles;
    // Three builds of one collider must log one warning in total. Each broken shape sits in its
    // own resource, so the second one has to warn as well.
    const auto logged = scene_testing::logged_during([&] {
      for (int i = 0; i < 3; ++i)
        collider.build_collider_shape(glm::mat4(1.0f), {0, 0, 0}, vertices, triangles);
    });
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Warning).size(), 1u);
  }
}

TEST(TileColliders, TextFormsReadAndWrite) {
  struct Case {
    CustomTileCollider collider;
    std::string text;
  };
  const Case cases[] = {
      {CustomTileCollider({{0, 0}, {1, 0}, {0, 1}}, {{{0, 1, 2}}}), "(0, 0) (1, 0) (0, 1) [0, 1, 2]"},
      {CustomTileCollider({}, {{{0, 1, 2}}}), "[0, 1, 2]"},
      {CustomTileCollider({{0.5f, -1}}, {}), "(0.5, -1)"},
      {CustomTileCollider(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.collider.to_string(), c.text);
    const auto parsed = CustomTileCollider::parse(c.text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, c.collider) << c.text;
  }
  // Brackets and spaces inside a group are optional, since the count of numbers decides: two make
  // a vertex, three make a triangle.
  EXPECT_EQ(*CustomTileCollider::parse("0,0 1,1 1,0 0,1,2"),
            *CustomTileCollider::parse("(0,0) (1,1) (1,0) [0,1,2]"));
  struct Refused {
    std::string text, error;
  };
  // Positions count characters from 0: in "0,0 7 1,1" the lone 7 is at 4, and a bracketed triangle
  // is reported at its first number, after the bracket. The last index, 4294967296, is one above
  // the largest u32.
  const Refused refused[] = {
      {"0,0 7 1,1",
       "The group of 1 numbers at position 4 is neither a vertex (2 numbers) nor a triangle (3 numbers)"},
      {"1,2,3,4",
       "The group of 4 numbers at position 0 is neither a vertex (2 numbers) nor a triangle (3 numbers)"},
      {"[0, -1, 2]", "The triangle at position 1 has the index \"-1\", which is not a u32"},
      {"[0, 1.5, 2]", "The triangle at position 1 has the index \"1.5\", which is not a u32"},
      {"[0, 1, 4294967296]", "The triangle at position 1 has the index \"4294967296\", which is not a u32"},
  };
  for (const Refused& r : refused) EXPECT_EQ(CustomTileCollider::parse(r.text).error(), r.error) << r.text;

  const auto custom =
      CustomTileColliderResource::new_embedded(*CustomTileCollider::parse("(0, 0) [0, 0, 0]"));
  EXPECT_EQ(TileCollider::custom(custom).debug(), "Custom((0, 0) [0, 0, 0])");
  EXPECT_EQ(ReflectRef::of(TileCollider(TileCollider::Rectangle{})).debug(), "Rectangle");
}

TEST(TileColliders, SavedCollidersReadBackAndUnknownIdsFail) {
  const ResourceManager manager = testing::tile_resource_manager();
  TileCollider custom = TileCollider::custom(
      CustomTileColliderResource::new_embedded(CustomTileCollider({{0, 0}, {1, 0}, {0, 1}}, {{{0, 1, 2}}})));
  const std::string text = written_text(custom);
  // This text contains a custom collider's resource, so its reader gets a resource manager. The
  // Rectangle text below is read without one and fails at its Id.
  Visitor reader = testing::with_manager(read_text(text), manager);
  TileCollider back;
  ASSERT_TRUE(back.visit("Value", reader));
  // The debug text includes vertices and triangles, so it shows that the embedded data came back
  // and not just the Custom case.
  EXPECT_EQ(back.debug(), "Custom((0, 0) (1, 0) (0, 1) [0, 1, 2])");
  TileCollider rectangle = TileCollider::Rectangle{};
  Visitor seven = read_text(replaced(written_text(rectangle), "Id<u32:1>", "Id<u32:7>"));
  EXPECT_EQ(error_text(back.visit("Value", seven)),
            "user defined error: Unknown ID for type `TileCollider`: `7`");
}

}  // namespace
}  // namespace torvu::tilemap::layers_test
