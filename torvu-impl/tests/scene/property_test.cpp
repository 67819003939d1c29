/*
 * Checks how a property's value is saved, loaded and reflected according to the case it holds. The
 * first test saves a string property, loads it back, then changes the case id in the text to one
 * that has no case.
 */
#include "torvu-impl/scene/property.hpp"

#include <gtest/gtest.h>

#include "torvu-impl/scene/node.hpp"

namespace torvu::property_test {
namespace {

TEST(Property, SavedWithTheCaseIdAndThePayloadUnderZero) {
  Property property{"greeting", PropertyValue::String{"hello"}};
  Visitor writer;
  ASSERT_TRUE(property.visit("Item0", writer));
  const std::string text = writer.save_ascii_to_string();
  EXPECT_NE(text.find("Value[Id<u32:2>0<str:\"hello\">]"), std::string::npos) << text;
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  Property loaded;
  ASSERT_TRUE(loaded.visit("Item0", *reader));
  EXPECT_EQ(loaded, property);

  std::string unknown = text;
  // Unlike a parameter of the wrong kind, an unknown case id makes the whole visit fail, with the
  // id in the message.
  unknown.replace(unknown.find("Id<u32:2>"), 9, "Id<u32:13>");
  reader = Visitor::load_from_memory(unknown);
  ASSERT_TRUE(reader);
  const VisitResult result = loaded.visit("Item0", *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "user defined error: Unknown ID for type `PropertyValue`: `13`");
}

TEST(Property, ReflectsTheActiveCase) {
  const PropertyValue value = PropertyValue::F32{1.5f};
  std::vector<std::string> names;
  ReflectRef::of(value).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.emplace_back(f.name());
  });
  // The field list follows the case held: an F32 shows one field, named by the case and the
  // payload's position.
  EXPECT_EQ(names, (std::vector<std::string>{"F32@0"}));
  EXPECT_EQ(value.debug(), "F32(1.5)");
  EXPECT_EQ(*PropertyValue::zero_of(3), PropertyValue(PropertyValue::I64{0}));
  EXPECT_FALSE(PropertyValue::zero_of(13));
}

}  // namespace
}  // namespace torvu::property_test
