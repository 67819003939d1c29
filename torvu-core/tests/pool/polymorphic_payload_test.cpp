/*
 * Takes a pool whose elements hold polymorphic objects through saving, loading, copying and typed
 * access. Saving writes the object's type uuid beside its data; loading passes that uuid to
 * ShapeKind::make to get a fresh object, which then reads its own fields. make finds the
 * constructor in a table that must be on the reader's blackboard before the visit starts. Typed
 * access goes through a ComponentProvider specialization. The test namespace is closed and
 * reopened around it, because a specialization must stand in a namespace that encloses the
 * template and come before its first use.
 */
#include "torvu-core/pool/polymorphic_payload.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "torvu-core/panic.hpp"
#include "torvu-core/pool/pool.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::polymorphic_payload_test {
namespace {

// A small polymorphic family standing in for scene nodes: an interface, two kinds, a holder.
struct ShapeObject {
  // Objects are deleted through a unique_ptr to this base, so the destructor has to be virtual.
  virtual ~ShapeObject() = default;
  virtual Uuid type_uuid() const = 0;
  // Shape knows only the interface, so copying an object of unknown kind needs a virtual call.
  virtual std::unique_ptr<ShapeObject> clone() const = 0;
  virtual VisitResult visit(std::string_view name, Visitor& visitor) = 0;
  virtual std::string debug(bool alternate) const = 0;
};

// constexpr forces the parse to happen during compilation, so a literal that does not parse breaks
// the build instead of a test.
constexpr Uuid kCircleUuid = *Uuid::parse("6a3e1c52-7c1f-4f8e-9b1a-2d3c4e5f6a7b");
constexpr Uuid kSquareUuid = *Uuid::parse("0f0e0d0c-0b0a-4908-8706-050403020100");

struct Circle final : ShapeObject {
  f32 radius = 0;
  explicit Circle(f32 r = 0) : radius(r) {}
  Uuid type_uuid() const override { return kCircleUuid; }
  std::unique_ptr<ShapeObject> clone() const override { return std::make_unique<Circle>(*this); }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    // No call leaves the region explicitly; it lasts as long as this local. The field must be
    // visited while region is alive, or it would not land inside the named region.
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Radius", radius, visitor);
  }
  std::string debug(bool) const override { return fmt::format("Circle({})", radius); }
};

struct Square final : ShapeObject {
  u32 side = 0;
  explicit Square(u32 s = 0) : side(s) {}
  Uuid type_uuid() const override { return kSquareUuid; }
  std::unique_ptr<ShapeObject> clone() const override { return std::make_unique<Square>(*this); }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Side", side, visitor);
  }
  std::string debug(bool) const override { return fmt::format("Square({})", side); }
};

// Sole owner of one object, with copying by clone. The declared move operations leave copy
// assignment deleted, so a Shape can be copied only by construction. A moved-from Shape holds
// null, and every method as well as the copy constructor dereferences the pointer, so it may only
// be assigned to or destroyed.
class Shape {
 public:
  explicit Shape(std::unique_ptr<ShapeObject> object) : object_(std::move(object)) {}
  Shape(const Shape& other) : object_(other.object_->clone()) {}
  Shape(Shape&&) = default;
  Shape& operator=(Shape&&) = default;

  // Constness of the holder does not extend to the object, so this one accessor serves both the
  // const and the mutable component query.
  ShapeObject& object() const { return *object_; }
  VisitResult visit(std::string_view name, Visitor& visitor) { return object_->visit(name, visitor); }
  std::string debug(bool alternate) const { return object_->debug(alternate); }

 private:
  std::unique_ptr<ShapeObject> object_;
};

}  // namespace
}  // namespace torvu::polymorphic_payload_test

// A holder answers component queries by asking its object.
template <>
struct torvu::ComponentProvider<torvu::polymorphic_payload_test::Shape> {
  using Shape = torvu::polymorphic_payload_test::Shape;
  // The cast gives null when the held object is of another kind, which try_get reports as
  // wrong_type. The cast inspects the object inside the holder, so callers name Circle or Square
  // and not Shape.
  template <class U>
  static const U* query_component_ref(const Shape& shape) {
    return dynamic_cast<const U*>(&shape.object());
  }
  template <class U>
  static U* query_component_mut(Shape& shape) {
    return dynamic_cast<U*>(&shape.object());
  }
};

namespace torvu::polymorphic_payload_test {
namespace {

// The constructor table a loader puts on the visitor's blackboard.
struct ShapeConstructors {
  // Each function returns a holder with a default object of its kind; the visit that follows fills
  // in the values.
  std::unordered_map<Uuid, std::function<Shape()>> by_uuid;
};

// Tells PolymorphicPayload how to handle this family: which uuid to save, how to build an object
// from a uuid, and which region inside Data takes the object's own fields.
struct ShapeKind {
  using Element = Shape;
  static constexpr std::string_view kObjectRegion = "ShapeData";
  static Uuid type_uuid(const Shape& shape) { return shape.object().type_uuid(); }
  // The two failures are treated differently. Without a table no object could be built at all, so
  // that panics; a uuid the table lacks comes from the loaded data and is returned as an error,
  // which the visit passes on to its caller.
  static std::expected<Shape, VisitError> make(const Uuid& uuid, Visitor& visitor) {
    const auto constructors = visitor.blackboard().get<ShapeConstructors>();
    if (!constructors) panic("the visitor carries no shape constructors");
    const auto found = constructors->by_uuid.find(uuid);
    if (found == constructors->by_uuid.end()) {
      return std::unexpected(VisitError::user(fmt::format("Unknown shape type uuid {}!", uuid.to_string())));
    }
    return found->second();
  }
};

using ShapeContainer = PolymorphicPayload<ShapeKind>;
using ShapePool = Pool<Shape, ShapeContainer>;
using SH = Handle<Shape>;
static_assert(RecordPayload<ShapeContainer>);

Shape circle(f32 r) { return Shape(std::make_unique<Circle>(r)); }
Shape square(u32 s) { return Shape(std::make_unique<Square>(s)); }

std::shared_ptr<ShapeConstructors> all_constructors() {
  auto table = std::make_shared<ShapeConstructors>();
  table->by_uuid[kCircleUuid] = [] { return circle(0); };
  table->by_uuid[kSquareUuid] = [] { return square(0); };
  return table;
}

// The pool is taken by mutable reference because the same visit function serves both writing and
// reading.
Visitor saved_tree(ShapePool& pool) {
  Visitor writer;
  EXPECT_TRUE(torvu::visit("Shapes", pool, writer));
  auto bytes = writer.save_binary_to_vec();
  EXPECT_TRUE(bytes);
  auto reader = Visitor::load_from_memory(std::span<const u8>(*bytes));
  EXPECT_TRUE(reader);
  return std::move(*reader);
}

// Leaves circles in records 0 and 2 and a vacant record 1 at generation 1. A test can thus also
// see whether the gap survives: the next spawn should land at 1:2.
ShapePool two_shapes() {
  ShapePool pool;
  pool.spawn(circle(1.5f));
  pool.spawn(square(2));
  pool.spawn(circle(3));
  pool.free(SH(1, 1));
  return pool;
}

TEST(PolymorphicPayload, SavedFormCarriesTheTypeUuid) {
  ShapePool pool;
  pool.spawn(square(4));
  pool.spawn(circle(0));
  pool.free(SH(1, 1));
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Shapes", pool, writer));
  // The vacant Item1 saves its generation and IsSome 0, but no Data region and hence no uuid.
  // FreeStack lists its index.
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n"
            "\tShapes[]\n\t{\n"
            "\t\tRecords[Length<u32:2>]\n\t\t{\n"
            "\t\t\tItem0[Generation<u32:1>]\n\t\t\t{\n"
            "\t\t\t\tPayload[IsSome<u8:1>]\n\t\t\t\t{\n"
            "\t\t\t\t\tData[TypeUuid<uuid:0f0e0d0c-0b0a-4908-8706-050403020100>]\n\t\t\t\t\t{\n"
            "\t\t\t\t\t\tShapeData[Side<u32:4>]{}\n"
            "\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n"
            "\t\t\tItem1[Generation<u32:1>]\n\t\t\t{\n\t\t\t\tPayload[IsSome<u8:0>]{}\n\t\t\t}\n"
            "\t\t}\n"
            "\t\tFreeStack[Length<u32:1>Item0<u32:1>]{}\n"
            "\t}\n}\n");
}

TEST(PolymorphicPayload, LoadingRebuildsEachKindByItsUuid) {
  ShapePool pool = two_shapes();
  Visitor reader = saved_tree(pool);
  reader.blackboard().register_object(all_constructors());
  ShapePool loaded;
  ASSERT_TRUE(torvu::visit("Shapes", loaded, reader));
  // The saved tree held no text such as Circle, only uuids, so the kinds in this output show that
  // the right constructors were chosen.
  EXPECT_EQ(loaded.debug(), "Pool { 0:1: Circle(1.5), 2:1: Circle(3) }");
  // The free stack was loaded too, so the spawn fills record 1 at generation 2 instead of
  // appending 3:1.
  EXPECT_EQ(loaded.spawn(square(1)), SH(1, 2));
}

TEST(PolymorphicPayload, UnknownUuidFailsAndLeavesThePool) {
  ShapePool pool = two_shapes();
  Visitor reader = saved_tree(pool);
  // The saved pool contains circles only, so this table fails at the first object.
  auto only_squares = std::make_shared<ShapeConstructors>();
  only_squares->by_uuid[kSquareUuid] = [] { return square(0); };
  reader.blackboard().register_object(only_squares);
  ShapePool loaded;
  // An object already in the target lets the last check prove that a failed load replaces nothing.
  loaded.spawn(square(9));
  const VisitResult result = torvu::visit("Shapes", loaded, reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            "user defined error: Unknown shape type uuid 6a3e1c52-7c1f-4f8e-9b1a-2d3c4e5f6a7b!");
  EXPECT_EQ(loaded.debug(), "Pool { 0:1: Square(9) }");
}

TEST(PolymorphicPayload, LoadingWithoutConstructorsIsTheKindsFatalPath) {
  ShapePool pool = two_shapes();
  Visitor reader = saved_tree(pool);
  ShapePool loaded;
  EXPECT_PANIC((void)torvu::visit("Shapes", loaded, reader), "the visitor carries no shape constructors");
}

TEST(PolymorphicPayload, CopyClonesEachObject) {
  ShapePool pool = two_shapes();
  ShapePool copy = pool;
  // The addresses differ because Shape's copy constructor clones. The change of radius below then
  // shows up in the copy alone.
  EXPECT_NE(&copy.borrow(SH(0, 1)).object(), &pool.borrow(SH(0, 1)).object());
  static_cast<Circle&>(copy.borrow_mut(SH(0, 1)).object()).radius = 7;
  EXPECT_EQ(pool.debug(), "Pool { 0:1: Circle(1.5), 2:1: Circle(3) }");
  EXPECT_EQ(copy.debug(), "Pool { 0:1: Circle(7), 2:1: Circle(3) }");
  // The free stack is copied as well, so both pools give out 1:2.
  EXPECT_EQ(copy.spawn(square(1)), pool.spawn(square(1)));
}

TEST(PolymorphicPayload, TryGetAsksTheHolderForTheConcreteKind) {
  ShapePool pool = two_shapes();
  EXPECT_EQ(pool.try_get<Circle>(SH(0, 1)).value()->radius, 1.5f);
  // The handle itself is valid here; only the kind of the held object differs, so the error is
  // wrong_type and not one of the handle errors.
  EXPECT_EQ(pool.try_get<Square>(SH(0, 1)).error(), PoolError::wrong_type(SH(0, 1)));
}

}  // namespace
}  // namespace torvu::polymorphic_payload_test
