/*
 * Pins the text form, the loading behaviour and the reflected names of the collider shape
 * variants. Each shape in the table is written by a local helper, compared with a literal
 * fragment, then read back and compared by value. Later tests edit the saved text by hand to reach
 * the failure paths, and walk the reflected fields with a callback. Ids and field names in the
 * literals are the saved format, so changing one here means that existing data reads differently.
 */
#include "torvu-impl/physics/collider/collider_shape.hpp"

#include <gtest/gtest.h>

namespace torvu::collider_shape_test {
namespace {

// Takes the shape by value because visit needs a mutable object, while the table entries are
// const. The check is EXPECT rather than ASSERT since a fatal assertion cannot be used in a
// function that returns a value.
std::string saved(ColliderShape shape) {
  Visitor writer;
  EXPECT_TRUE(shape.visit("Value", writer));
  return writer.save_ascii_to_string();
}

TEST(ColliderShape, SavedFormsOfEveryVariant) {
  struct Case {
    ColliderShape shape;
    std::string_view text;
  };
  // The id picks the variant and the nested region named 0 holds its payload. Handle-based shapes
  // nest deeper: the trimesh lists Item0 under Sources, and its handle (3, 1) ends up as Index 3,
  // Generation 1. The fragments stop at the innermost braces, so closing braces and header text
  // are not compared.
  const Case cases[] = {
      {ColliderShape::ball(1.5f), "Value[Id<u32:0>]\n\t{\n\t\t0[Radius<f32:1.5>]{}"},
      {ColliderShape::cylinder(1, 2), "Value[Id<u32:1>]\n\t{\n\t\t0[HalfHeight<f32:1>Radius<f32:2>]{}"},
      {ColliderShape::cone(1, 2), "Value[Id<u32:2>]\n\t{\n\t\t0[HalfHeight<f32:1>Radius<f32:2>]{}"},
      {ColliderShape::cuboid({1, 2, 3}), "Value[Id<u32:3>]\n\t{\n\t\t0[HalfExtents<vec3f32:1; 2; 3>]{}"},
      {ColliderShape::capsule({0, 0, 0}, {0, 2, 0}, 0.5f),
       "Value[Id<u32:4>]\n\t{\n\t\t0[Begin<vec3f32:0; 0; 0>End<vec3f32:0; 2; 0>Radius<f32:0.5>]{}"},
      {ColliderShape::segment({1, 0, 0}, {0, 1, 0}),
       "Value[Id<u32:5>]\n\t{\n\t\t0[Begin<vec3f32:1; 0; 0>End<vec3f32:0; 1; 0>]{}"},
      {ColliderShape::triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1}),
       "Value[Id<u32:6>]\n\t{\n\t\t0[A<vec3f32:0; 0; 0>B<vec3f32:1; 0; 0>C<vec3f32:0; 0; 1>]{}"},
      {ColliderShape::trimesh({GeometrySource{Handle<Node>(3, 1)}}),
       "Value[Id<u32:7>]\n\t{\n\t\t0[]\n\t\t{\n\t\t\tSources[Length<u32:1>]\n\t\t\t{\n\t\t\t\tItem0[]\n\t\t\t\t{\n\t\t\t\t\t0["
       "Index<u32:3>Generation<u32:1>]{}"},
      {ColliderShape::heightfield(Handle<Node>(4, 2)),
       "Value[Id<u32:8>]\n\t{\n\t\t0[]\n\t\t{\n\t\t\tGeometrySource[]\n\t\t\t{\n\t\t\t\t0[Index<u32:4>Generation<u32:2>]{}"},
      {ColliderShape::polyhedron(Handle<Node>(5, 1)),
       "Value[Id<u32:9>]\n\t{\n\t\t0[]\n\t\t{\n\t\t\tGeometrySource[]\n\t\t\t{\n\t\t\t\t0[Index<u32:5>Generation<u32:1>]{}"},
  };
  for (const Case& c : cases) {
    const std::string text = saved(c.shape);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    auto reader = Visitor::load_from_memory(text);
    ASSERT_TRUE(reader);
    // Starts as a default shape, so equality below shows that loading switched the variant as well
    // as its values.
    ColliderShape loaded;
    ASSERT_TRUE(loaded.visit("Value", *reader)) << text;
    EXPECT_EQ(loaded, c.shape) << text;
  }
}

TEST(ColliderShape, ReadingStartsFromTheVariantDefaultAndRefusesUnknownIds) {
  // A cuboid record without its field keeps the default half extents, not the old shape's.
  std::string text = saved(ColliderShape::cuboid({7, 7, 7}));
  // 28 is the exact length of the removed field; the id stays, so the reader still selects the
  // cuboid.
  text.replace(text.find("HalfExtents<vec3f32:7; 7; 7>"), 28, "");
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  ColliderShape loaded = ColliderShape::cuboid({2, 2, 2});
  EXPECT_FALSE(loaded.visit("Value", *reader));
  // Neither the old 2s nor the saved 7s remain: the variant default was put in place before the
  // missing field made the visit fail.
  EXPECT_EQ(*loaded.as<ColliderShape::Cuboid>(), (ColliderShape::Cuboid{CuboidShape{}}));

  text = saved(ColliderShape::ball(1));
  text.replace(text.find("Id<u32:0>"), 9, "Id<u32:10>");
  reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  const VisitResult result = loaded.visit("Value", *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "user defined error: Unknown ID for type `ColliderShape`: `10`");
  // Ids run from 0 to 9 in the table above, so 10 is the first one without a default.
  EXPECT_FALSE(ColliderShape::default_of(10));
  EXPECT_EQ(ColliderShape::default_of(4)->as<ColliderShape::Capsule>()->value, CapsuleShape{});
}

TEST(ColliderShape, ReflectionNamesTheActiveVariant) {
  const ColliderShape shape = ColliderShape::cylinder(1, 2);
  const ReflectRef reflected = ReflectRef::of(shape);
  EXPECT_EQ(reflected.type_name(), "torvu_impl::scene::collider::ColliderShape");
  std::vector<std::string> names;
  reflected.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields)
      names.push_back(std::string(f.descriptor->name) + "/" + std::string(f.descriptor->display_name));
  });
  EXPECT_EQ(names, std::vector<std::string>{"Cylinder@0/0"});
  std::vector<std::string> record;
  // The temporary shape lives until the end of the full expression, so the callback can still use
  // its fields.
  ReflectRef::of(CylinderShape{}).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields)
      record.push_back(std::string(f.descriptor->display_name) + "|" + std::to_string(*f.descriptor->minimum) + "|" +
                       std::string(f.descriptor->doc));
  });
  // std::to_string prints six decimals, which turns the 0.001 minimum into 0.001000. The doc text
  // keeps its leading space.
  EXPECT_EQ(record, (std::vector<std::string>{
                        "Half Height|0.001000| Half height of the cylinder, actual height will be 2 times bigger.",
                        "Radius|0.001000| Radius of the cylinder."}));
}

}  // namespace
}  // namespace torvu::collider_shape_test
