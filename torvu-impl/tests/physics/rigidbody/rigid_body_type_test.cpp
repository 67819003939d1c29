/*
 * Saves a body type, checks that it is written as a numeric id and read back, then changes the id
 * in the text to one that names no type and checks the error.
 */
#include "torvu-impl/physics/rigidbody/rigid_body_type.hpp"

#include <gtest/gtest.h>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu::rigid_body_type_test {
namespace {

TEST(RigidBodyType, SavedAsIdAndUnknownIdsRefused) {
  RigidBodyType type = RigidBodyType::KinematicVelocityBased;
  Visitor writer;
  ASSERT_TRUE(torvu::visit("BodyType", type, writer));
  std::string text = writer.save_ascii_to_string();
  EXPECT_NE(text.find("BodyType[Id<u32:3>]"), std::string::npos) << text;
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  RigidBodyType loaded = RigidBodyType::Dynamic;
  ASSERT_TRUE(torvu::visit("BodyType", loaded, *reader));
  EXPECT_EQ(loaded, RigidBodyType::KinematicVelocityBased);

  // The 9 is the length of the replaced text. Id 4 is one past the highest known id, 3, and the
  // error message must name it.
  text.replace(text.find("Id<u32:3>"), 9, "Id<u32:4>");
  reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  const VisitResult result = torvu::visit("BodyType", loaded, *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "user defined error: Unknown ID for type `RigidBodyType`: `4`");
  EXPECT_EQ(ReflectRef::of(loaded).type_name(), "torvu_impl::scene::rigidbody::RigidBodyType");
}

}  // namespace
}  // namespace torvu::rigid_body_type_test
