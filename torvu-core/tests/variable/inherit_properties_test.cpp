/*
 * Checks how a reflected child object takes property values over from its parent. The prefab cases
 * build a parent, copy it with the MODIFIED flags cleared, change the parent and then resolve the
 * child against it, so the final values show which properties the walk reached. Other cases build
 * both sides by hand to cover pools and type mismatches. Mismatches are observed in the returned
 * error and also in the log, which is read through a listener installed before the call.
 */
#include "torvu-core/variable/inherit_properties.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-core/pool/pool_reflect.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace inherit_properties_test {
using namespace torvu;

// A small prefab: a body with a shape inside, both holding inheritable properties.
struct Shape {
  InheritableVariable<f32> radius{1.0f};
  InheritableVariable<bool> solid{true};
  friend bool operator==(const Shape&, const Shape&) = default;
  TORVU_REFLECT(Shape, "test::Shape", "torvu-impl", TORVU_FIELD(radius), TORVU_FIELD(solid))
};

struct Body {
  InheritableVariable<f32> mass{1.0f};
  InheritableVariable<std::string> name{std::string("body")};
  InheritableVariable<Shape> shape;
  std::vector<Shape> parts;  // a plain list: its elements are walked pairwise
  // Two levels of flags meet here: the list as a whole has one and each element has its own, so a
  // list kept by the child can still hold elements that follow the parent.
  InheritableVariable<std::vector<InheritableVariable<u32>>> layers;
  std::unordered_map<std::string, InheritableVariable<f32>> named;  // never inherited through
  TORVU_REFLECT(Body, "test::Body", "torvu-impl", TORVU_FIELD(mass), TORVU_FIELD(name), TORVU_FIELD(shape),
                TORVU_FIELD(parts), TORVU_FIELD(layers), TORVU_FIELD(named))
};

// An enumeration whose cases hold fields of different types.
struct Sphere {
  f32 radius = 1.0f;
  TORVU_REFLECT_CASE(Sphere, "Sphere", TORVU_FIELD(radius))
};
struct Capsule {
  bool vertical = true;
  TORVU_REFLECT_CASE(Capsule, "Capsule", TORVU_FIELD(vertical))
};
struct Collider {
  std::variant<Sphere, Capsule> kind;
  friend bool operator==(const Collider& a, const Collider& b) { return a.kind.index() == b.kind.index(); }
  TORVU_REFLECT_VARIANT(Collider, "test::Collider", "torvu-impl", kind)
};
struct Physics {
  InheritableVariable<f32> friction{0.5f};
  Collider collider;
  InheritableVariable<f32> restitution{0.0f};
  TORVU_REFLECT(Physics, "test::Physics", "torvu-impl", TORVU_FIELD(friction), TORVU_FIELD(collider),
                TORVU_FIELD(restitution))
};

// Records in a pool, some places vacant.
struct Scene {
  Pool<Shape> shapes;
  TORVU_REFLECT(Scene, "test::Scene", "torvu-impl", TORVU_FIELD(shapes))
};

// The values set here differ from the member defaults, while parts[0] is left at radius 1.0, which
// lets a later check tell an untouched element from an inherited one.
Body prefab() {
  Body body;
  body.mass.replace_and_mark(10.0f);
  body.name.replace_and_mark("crate");
  body.shape.get_mut().radius.replace_and_mark(4.0f);
  body.shape.get_mut().solid.replace_and_mark(false);
  body.parts = {Shape{}, Shape{}};
  body.parts[1].radius.replace_and_mark(7.0f);
  body.layers.replace_and_mark({InheritableVariable<u32>(5), InheritableVariable<u32>(6)});
  body.named.emplace("extra", InheritableVariable<f32>(9.0f));
  return body;
}

// What instantiating does: a copy of the prefab that follows it in everything.
Body instance_of(Body source) {
  // source is a by-value copy, so clearing the flags leaves the caller's prefab marked as it was.
  // Without this step the copied variables would still be MODIFIED and refuse the parent's later
  // values.
  mark_inheritable_properties_non_modified(ReflectMut::of(source), {});
  return source;
}

std::vector<std::string> errors_of(auto body) {
  // The listener has to exist before body runs to receive its messages. Reading stops at the first
  // empty try_recv and other log levels are dropped, so an exact comparison of the result also
  // proves that no further error was logged.
  auto receiver = Log::add_listener();
  ::testing::internal::CaptureStdout();
  body();
  ::testing::internal::GetCapturedStdout();
  std::vector<std::string> texts;
  while (auto message = receiver->try_recv()) {
    if (message->level == LogLevel::Error) texts.push_back(message->text);
  }
  return texts;
}

TEST(InheritProperties, InstanceFollowsItsPrefabWhereItDidNotSetAProperty) {
  Body parent = prefab();
  Body child = instance_of(parent);
  child.name.replace_and_mark("my crate");  // set on the instance
  child.shape.get_mut();                    // MODIFIED, yet its nested variables still follow
  // set_flags overwrites the flags as a whole. NEED_SYNC without MODIFIED still lets the parent's
  // 20.0 in.
  child.mass.set_flags(VariableFlags::NEED_SYNC);

  // The prefab changes; the next resolve brings the changes in.
  parent.mass.replace_and_mark(20.0f);
  parent.name.replace_and_mark("barrel");
  parent.shape.get_mut().radius.replace_and_mark(8.0f);
  parent.parts[1].radius.replace_and_mark(3.0f);
  parent.layers.get_mut().emplace_back(7u);
  parent.named.at("extra").replace_and_mark(1.0f);

  ASSERT_TRUE(try_inherit_properties(ReflectMut::of(child), ReflectRef::of(parent), {}));
  EXPECT_EQ(child.mass.get(), 20.0f);
  EXPECT_EQ(child.mass.flags(), VariableFlags::NEED_SYNC) << "inheriting never writes the flags";
  EXPECT_EQ(child.name.get(), "my crate");
  EXPECT_TRUE(child.name.is_modified());
  EXPECT_EQ(child.shape.get().radius.get(), 8.0f);
  // parts has no flag of its own, but both sides hold two elements, so the walk pairs them and
  // this radius goes from 7.0 to 3.0.
  EXPECT_EQ(child.parts[1].radius.get(), 3.0f);
  // A list that is not MODIFIED is replaced whole, whatever its length, and its copy follows too.
  ASSERT_EQ(child.layers.get().size(), 3u);
  EXPECT_EQ(child.layers.get()[2].get(), 7u);
  // The parent's elements are MODIFIED, so the flags inside the copy must have been cleared;
  // otherwise these elements would stop following the parent.
  for (const auto& layer : child.layers.get()) EXPECT_FALSE(layer.is_modified());
  EXPECT_EQ(child.named.at("extra").get(), 9.0f) << "map values are not walked";
}

TEST(InheritProperties, ModifiedValueKeepsItsOwnAndShapesMustLineUp) {
  Body parent = prefab();
  Body child = instance_of(parent);
  // A plain list of another length: nothing inside is visited.
  child.parts.pop_back();
  parent.parts[0].radius.replace_and_mark(2.0f);
  // A MODIFIED list of another length keeps its elements.
  child.layers.get_mut().pop_back();
  parent.layers.get_mut()[0].replace_and_mark(50u);

  // Lists of unequal length are skipped without an error: parts and layers are both 1 against 2
  // here, and the call still succeeds.
  ASSERT_TRUE(try_inherit_properties(ReflectMut::of(child), ReflectRef::of(parent), {}));
  EXPECT_EQ(child.parts[0].radius.get(), 1.0f);
  ASSERT_EQ(child.layers.get().size(), 1u);
  EXPECT_EQ(child.layers.get()[0].get(), 5u);

  // Same lengths: the nested unmodified variables of the MODIFIED list take the prefab's values.
  child.layers.get_mut().emplace_back(InheritableVariable<u32>::new_non_modified(0));
  // The list itself is not replaced, being MODIFIED, but its two clean elements now pair up and go
  // from 5 to 50 and from 0 to 6.
  ASSERT_TRUE(try_inherit_properties(ReflectMut::of(child), ReflectRef::of(parent), {}));
  EXPECT_EQ(child.layers.get()[0].get(), 50u);
  EXPECT_EQ(child.layers.get()[1].get(), 6u);
}

TEST(InheritProperties, IgnoredTypesAreLeftAlone) {
  const TypeId shape[] = {TypeId::of<Shape>()};
  Body parent = prefab();
  Body child = instance_of(parent);
  parent.shape.get_mut().radius.replace_and_mark(8.0f);
  parent.parts[0].radius.replace_and_mark(8.0f);
  ASSERT_TRUE(try_inherit_properties(ReflectMut::of(child), ReflectRef::of(parent), shape));
  EXPECT_EQ(child.parts[0].radius.get(), 1.0f) << "a plain field of an ignored type is not entered";
  // A variable holding an ignored type is still inherited whole; only the walk inside stops.
  EXPECT_EQ(child.shape.get().radius.get(), 8.0f);
  // Inheriting a whole value otherwise clears the flags inside the copy. With Shape ignored that
  // pass does not enter it, so the parent's MODIFIED flag on radius comes across with the 8.0.
  EXPECT_TRUE(child.shape.get().radius.is_modified()) << "nothing marks inside an ignored value";

  // Either side ignored: success, even across types.
  InheritableVariable<bool> flag(true);
  const InheritableVariable<f32> number(1.0f);
  const TypeId number_type[] = {TypeId::of<InheritableVariable<f32>>()};
  EXPECT_TRUE(try_inherit_properties(ReflectMut::of(flag), ReflectRef::of(number), number_type));
}

TEST(InheritProperties, SparseArrayPairsOnlyOccupiedPlaces) {
  Scene parent;
  Scene child;
  for (Scene* scene : {&parent, &child}) {
    for (int i = 0; i < 3; ++i) scene->shapes.spawn(Shape{});
  }
  const auto vacant = parent.shapes.handle_from_index(1);
  parent.shapes.free(vacant);
  for (auto& shape : parent.shapes) shape.radius.replace_and_mark(6.0f);
  // Shapes built from defaults start MODIFIED, so the child's have to be cleared before they
  // accept anything.
  for (auto& shape : child.shapes) shape.radius.reset_modified_flag();
  ASSERT_TRUE(try_inherit_properties(ReflectMut::of(child), ReflectRef::of(parent), {}));
  std::vector<f32> radii;
  for (const auto& shape : child.shapes) radii.push_back(shape.radius.get());
  // Place 1 is occupied in the child alone and keeps 1.0, while places 0 and 2 take 6.0. Pairing
  // by iteration order instead would give the parent's second shape to the child's place 1.
  EXPECT_EQ(radii, (std::vector<f32>{6.0f, 1.0f, 6.0f}));
}

TEST(InheritProperties, MismatchIsLoggedAndTheWalkGoesOn) {
  Physics parent;
  parent.friction.replace_and_mark(0.9f);
  // The child keeps the default Sphere, so its first field is an f32 where the parent's Capsule
  // has a bool. The collider sits between two inheritable fields, which shows that the walk
  // carries on past it.
  parent.collider.kind = Capsule{};
  parent.restitution.replace_and_mark(0.7f);
  Physics child;
  mark_inheritable_properties_non_modified(ReflectMut::of(child), {});

  std::expected<void, InheritError> result;
  const auto errors =
      errors_of([&] { result = try_inherit_properties(ReflectMut::of(child), ReflectRef::of(parent), {}); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Child type (f32) does not match parent type (bool)");
  EXPECT_EQ(errors,
            std::vector<std::string>{"Unable to inherit property collider.Sphere@radius: Child type (f32) "
                                     "does not match parent type (bool)\n"});
  EXPECT_EQ(child.friction.get(), 0.9f);
  EXPECT_EQ(child.restitution.get(), 0.7f) << "properties after the mismatch are inherited too";
}

TEST(InheritProperties, ObjectsOfDifferentTypes) {
  InheritableVariable<bool> flag(true);
  const InheritableVariable<f32> number(1.0f);
  std::expected<void, InheritError> result;
  const auto errors =
      errors_of([&] { result = try_inherit_properties(ReflectMut::of(flag), ReflectRef::of(number), {}); });
  ASSERT_FALSE(result);
  // Both names are those of the wrapped values, not of the InheritableVariable types. flag is
  // MODIFIED and would keep its value anyway, yet the mismatch is still reported.
  EXPECT_EQ(result.error().child_type, "bool");
  EXPECT_EQ(result.error().parent_type, "f32");
  EXPECT_EQ(errors,
            std::vector<std::string>{
                "Unable to inherit properties: Child type (bool) does not match parent type (f32)\n"});
  EXPECT_TRUE(flag.get());
}

}  // namespace inherit_properties_test
