/*
 * Checks how reflection treats types that guard or share a value. `RefCell`, `Locked`, `RwLocked`
 * and `std::shared_ptr` present their content, while `Cell` stays a closed value of its own.
 * Access to guarded content runs inside a callback or a single call, and the borrow or lock is
 * given back afterwards. An empty pointer has no content to reach, but can still name the inner
 * type.
 */
#include "torvu-core/reflect/cells.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "torvu-test/expect_panic.hpp"

namespace cells_test {
using namespace torvu;
using namespace reflect_fixtures;

TEST(RefCellReflection, ForwardsToTheContentUnderABorrow) {
  RefCell<Rgba> cell(Rgba{1, 2, 3, 4});
  const ReflectRef view = ReflectRef::of(cell);
  // The view carries two identities: `type_name` speaks for the content, while `own_type_name` and
  // `type_id` speak for the cell itself.
  EXPECT_EQ(view.type_name(), "torvu_core::color::Color");
  EXPECT_EQ(view.vtable()->own_type_name, "torvu_core::cell::RefCell<torvu_core::color::Color>");
  EXPECT_EQ(view.type_id(), TypeId::of<RefCell<Rgba>>());
  EXPECT_EQ(field_names(view), (std::vector<std::string>{"r", "g", "b", "a"}));
  // The flag is filled while the callback runs, since the borrow exists only for that long; the
  // check after the call shows that it was released.
  bool borrowed_during_call = false;
  view.fields_ref([&](std::span<const FieldRef>) { borrowed_during_call = cell.is_borrowed(); });
  EXPECT_TRUE(borrowed_during_call);
  EXPECT_FALSE(cell.is_borrowed());

  // `set` replaces the content, so it takes a boxed `Rgba` and not a boxed cell.
  ASSERT_TRUE(ReflectMut::of(cell).set(make_reflect_box(Rgba{5, 6, 7, 8})));
  EXPECT_EQ(cell.try_borrow().value()->r, 5);
  // A cell is not its content.
  EXPECT_FALSE(ReflectMut::of(cell).set(make_reflect_box(RefCell<Rgba>())));
}

TEST(RefCellReflection, ConflictingBorrowStopsTheProgram) {
  RefCell<u32> cell(1);
  {
    // The guard must stay alive across the checks in this block. Its release at the closing brace
    // is what lets the shared borrow below succeed.
    auto exclusive = cell.try_borrow_mut();
    ASSERT_TRUE(exclusive);
    EXPECT_PANIC(ReflectRef::of(cell).fields_ref([](std::span<const FieldRef>) {}),
                 "already mutably borrowed");
    EXPECT_EQ(ReflectRef::of(cell).type_name(), "u32");  // no borrow
  }
  auto shared = cell.try_borrow();
  ASSERT_TRUE(shared);
  // Mutable access needs an exclusive borrow, so a single shared one is enough to conflict.
  EXPECT_PANIC(ReflectMut::of(cell).as_any_mut([](AnyMut) {}), "already borrowed");
}

TEST(RefCellReflection, IntoAnyTakesTheContentOut) {
  AnyBox any = make_reflect_box(RefCell<std::vector<u32>>(std::vector<u32>{1, 2})).into_any();
  ASSERT_EQ(any.type_id(), TypeId::of<std::vector<u32>>());
  // The first star opens the downcast result and the second the box inside it, giving the vector
  // without its cell.
  EXPECT_EQ(**std::move(any).downcast<std::vector<u32>>(), (std::vector<u32>{1, 2}));
}

TEST(CellReflection, OpaqueWholeValue) {
  Cell<u32> cell(3);
  EXPECT_TRUE(field_names(ReflectRef::of(cell)).empty());
  EXPECT_EQ(field_address(ReflectRef::of(cell), "self"), nullptr);
  EXPECT_EQ(ReflectRef::of(cell).debug(), "Cell { value: 3 }");
  // Here the box must hold a `Cell`, unlike `RefCell`, whose `set` takes the content.
  ASSERT_TRUE(ReflectMut::of(cell).set(make_reflect_box(Cell<u32>(4))));
  EXPECT_EQ(cell.get(), 4u);
}

TEST(LockedReflection, ForwardsUnderTheLockAndReleasesIt) {
  Locked<Rgba> locked(Rgba{1, 2, 3, 4});
  // A const view can still write: const applies to the view, not to the value it refers to.
  const ReflectMut view = ReflectMut::of(locked);
  EXPECT_EQ(view.type_name(), "torvu_core::color::Color");
  std::optional<ReflectBox> copy = view.try_clone_box();  // the content, without the mutex
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->type_id(), TypeId::of<Rgba>());
  bool ok = false;
  view.set_field("g", make_reflect_box<u8>(9), [&](SetFieldResult r) { ok = r.has_value(); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(locked.lock()->g, 9);  // released after the call
}

TEST(LockedReflection, ReaderWriterLockedValue) {
  RwLocked<std::vector<u32>> locked(std::vector<u32>{1, 2, 3});
  usize length = 0;
  // A vector offers both an array view and a list view. Reading the length needs only the first,
  // while pushing needs the second.
  ReflectRef::of(locked).as_array(
      [&](std::optional<ReflectArrayRef> array) { length = array->reflect_len(); });
  EXPECT_EQ(length, 3u);
  ReflectMut::of(locked).as_list_mut([](std::optional<ReflectListMut> list) {
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->reflect_push(make_reflect_box<u32>(4)));
  });
  EXPECT_EQ(locked.read()->size(), 4u);
}

TEST(SharedValueReflection, FieldsReachTheSharedContent) {
  auto shared = std::make_shared<Locked<Rgba>>(Rgba{});
  const auto other_owner = shared;
  const ReflectRef view = ReflectRef::of(shared);
  EXPECT_EQ(view.vtable()->own_type_name,
            "std::shared_ptr<torvu_core::sync::Locked<torvu_core::color::Color>>");
  ReflectMut::of(shared).set_field("r", make_reflect_box<u8>(1), [](SetFieldResult r) { EXPECT_TRUE(r); });
  EXPECT_EQ(other_owner->lock()->r, 1);
  // The count is still 2, for `shared` and `other_owner`, although `view` is alive: the view is
  // not an owner.
  EXPECT_EQ(shared.use_count(), 2);
}

TEST(SharedValueReflection, EmptyPointerIsANothing) {
  std::shared_ptr<RwLocked<u32>> empty;
  EXPECT_EQ(ReflectRef::of(empty).type_name(), "u32");  // the inner type's name, statically
  EXPECT_TRUE(field_names(ReflectRef::of(empty)).empty());
  // The boxed type is right, but there is no object to store it in, so the value is refused.
  EXPECT_FALSE(ReflectMut::of(empty).set(make_reflect_box<u32>(1)));
}

}  // namespace cells_test
