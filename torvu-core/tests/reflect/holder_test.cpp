/*
 * Exercises a holder that owns a polymorphic object and is reflected as that object. Circle and
 * Square are the possible contents, ShapeHolder owns one of them, and ShapeAccess tells
 * HolderReflector how to borrow the object or take it out. The tests show which answers come from
 * the held shape, such as its name, fields and downcasts, and which stay with the holder, such as
 * the type id.
 */
#include "torvu-core/reflect/holder.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace holder_test {
using namespace torvu;
using namespace reflect_fixtures;

// Declared early because the shapes name it in their reflection data, while its own definition
// needs Shape.
class ShapeHolder;

// The polymorphic objects a holder owns.
class Shape : public ReflectPolymorphic {
 public:
  // Copies the object without knowing its concrete type, which the holder needs because a
  // unique_ptr cannot be copied.
  virtual std::unique_ptr<Shape> clone() const = 0;
};

class Circle : public ReflectedAs<Circle, Shape> {
 public:
  f32 radius = 1.0f;
  std::unique_ptr<Shape> clone() const override { return std::make_unique<Circle>(*this); }
  TORVU_REFLECT(Circle, "test::shape::Circle", "torvu-impl", TORVU_FIELD(radius),
                reflect_derived<ShapeHolder>())
};

class Square : public ReflectedAs<Square, Shape> {
 public:
  f32 side = 2.0f;
  std::unique_ptr<Shape> clone() const override { return std::make_unique<Square>(*this); }
  TORVU_REFLECT(Square, "test::shape::Square", "game", TORVU_FIELD(side), reflect_derived<ShapeHolder>())
};

// Movable but not copyable, through its unique_ptr. shape() dereferences without a check, so the
// holder must not be empty, and release() leaves it empty.
class ShapeHolder {
 public:
  explicit ShapeHolder(std::unique_ptr<Shape> shape) : shape_(std::move(shape)) {}
  Shape& shape() const { return *shape_; }
  std::unique_ptr<Shape> release() && { return std::move(shape_); }

 private:
  std::unique_ptr<Shape> shape_;
};

struct ShapeAccess {
  static ReflectPolymorphic& held(ShapeHolder& holder) { return holder.shape(); }
  static std::unique_ptr<ReflectPolymorphic> release(ShapeHolder&& holder) {
    return std::move(holder).release();
  }
};

}  // namespace holder_test

// A specialization has to stand in a namespace enclosing the template and ahead of the uses that
// need it, hence the test namespace is closed here and reopened before the tests.
template <>
struct torvu::Reflector<holder_test::ShapeHolder>
    : HolderReflector<holder_test::ShapeHolder, holder_test::ShapeAccess> {
  static constexpr std::string_view type_name_text = "test::shape::ShapeHolder";
  static std::optional<ReflectBox> try_clone_box(const holder_test::ShapeHolder& holder) {
    return make_reflect_box(holder_test::ShapeHolder(holder.shape().clone()));
  }
};

namespace holder_test {

TEST(HolderReflection, DescribesTheHeldKind) {
  ShapeHolder holder(std::make_unique<Circle>());
  const ReflectRef view = ReflectRef::of(holder);
  EXPECT_EQ(view.type_name(), "test::shape::Circle");
  EXPECT_EQ(view.assembly_name(), "torvu-impl");
  // The names above describe the circle, but the type id remains the holder's.
  EXPECT_EQ(view.type_id(), TypeId::of<ShapeHolder>());
  EXPECT_EQ(view.vtable()->own_type_name, "test::shape::ShapeHolder");
  EXPECT_EQ(field_names(view), (std::vector<std::string>{"radius"}));
  // The holder lists no derived types, although the circle it holds, viewed directly below, lists
  // ShapeHolder.
  EXPECT_TRUE(view.query_derived_types().empty());
  downcast_ref<Circle>(view, [&](const Circle* circle) { EXPECT_EQ(circle, &holder.shape()); });

  Circle circle;
  ASSERT_EQ(ReflectRef::of(circle).query_derived_types().size(), 1u);
  EXPECT_EQ(ReflectRef::of(circle).query_derived_types()[0], TypeId::of<ShapeHolder>());
}

TEST(HolderReflection, SetAcceptsOnlyTheHeldKind) {
  ShapeHolder holder(std::make_unique<Circle>());
  Circle bigger;
  bigger.radius = 5.0f;
  ASSERT_TRUE(ReflectMut::of(holder).set(make_reflect_box(bigger)));
  EXPECT_EQ(static_cast<Circle&>(holder.shape()).radius, 5.0f);
  // The held kind is fixed by what the holder owns now, so a square is refused and the casts to
  // Circle& stay valid.
  EXPECT_FALSE(ReflectMut::of(holder).set(make_reflect_box(Square{})));
  bool ok = false;
  ReflectMut::of(holder).set_field("radius", make_reflect_box<f32>(2.0f),
                                   [&](SetFieldResult r) { ok = r.has_value(); });
  // `ok` starts as false, so this also fails if the callback never runs.
  EXPECT_TRUE(ok);
  EXPECT_EQ(static_cast<Circle&>(holder.shape()).radius, 2.0f);
}

TEST(HolderReflection, CloneMakesANewHolderAndIntoAnyGivesTheObject) {
  ReflectBox box = make_reflect_box(ShapeHolder(std::make_unique<Square>()));
  auto copy = box->try_clone_box();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->type_id(), TypeId::of<ShapeHolder>());
  EXPECT_EQ((*copy)->type_name(), "test::shape::Square");

  // Taken before into_any consumes the box; the equal address afterwards shows that the square
  // itself was handed over and not a clone.
  const void* square = &static_cast<const ShapeHolder*>(box->data())->shape();
  AnyBox any = std::move(box).into_any();
  EXPECT_EQ(any.type_id(), TypeId::of<Square>());
  EXPECT_EQ(any.get().ptr, square);
}

}  // namespace holder_test
