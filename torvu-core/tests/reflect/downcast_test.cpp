// Downcasting reflected values back to their concrete types.
#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace downcast_test {
using namespace torvu;
using namespace reflect_fixtures;

TEST(Downcast, MismatchHandsTheVeryBoxBack) {
  ReflectBox box = make_reflect_box(std::vector<f32>{1.0f, 2.0f});
  // Taken before the move, because `box` gives up its object to `downcast`. The same address in
  // the error, and later in the successful result, shows one object passing through both attempts.
  const void* address = box->data();
  auto wrong = downcast<std::vector<f64>>(std::move(box));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error()->data(), address);
  EXPECT_EQ(wrong.error().type_id(), TypeId::of<std::vector<f32>>());
  // Still usable: the next attempt finds the same object.
  auto right = downcast<std::vector<f32>>(std::move(wrong.error()));
  ASSERT_TRUE(right);
  EXPECT_EQ(right->get(), address);
  EXPECT_EQ(**right, (std::vector<f32>{1.0f, 2.0f}));
}

TEST(Downcast, TakeMovesTheValueOutWithItsResources) {
  ReflectBox box = make_reflect_box(std::vector<u32>(100, 7));
  // Points at the vector's heap storage, not at the vector. `take` moves the vector to a new
  // place, but the storage goes along, so this address must survive.
  const u32* elements = static_cast<const std::vector<u32>*>(box->data())->data();
  auto taken = take<std::vector<u32>>(std::move(box));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->size(), 100u);
  EXPECT_EQ(taken->data(), elements);  // moved, not copied

  ReflectBox other = make_reflect_box<u32>(3);
  const void* address = other->data();
  auto refused = take<u64>(std::move(other));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error()->data(), address);
}

// One box passes through two refusals and is then opened as its own type. Each refusal hands the
// box back in its error, which is what the next attempt moves from.
TEST(Downcast, BoxedInheritableVariableIsNotItsValue) {
  ReflectBox box = make_reflect_box(InheritableVariable<f32>(2.0f));
  const void* address = box->data();
  auto as_value = downcast<f32>(std::move(box));
  ASSERT_FALSE(as_value);
  EXPECT_EQ(as_value.error()->data(), address);
  auto taken = take<f32>(std::move(as_value.error()));
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error()->data(), address);
  // Its own type is what it is.
  auto itself = downcast<InheritableVariable<f32>>(std::move(taken.error()));
  ASSERT_TRUE(itself);
  EXPECT_EQ((*itself)->get(), 2.0f);
}

// Here an `InheritableVariable<f32>` is seen as the `f32` inside it, the reverse of the boxed case
// above. The callback also runs on a mismatch, with a null pointer, so the four calls add up to 4.
TEST(Downcast, ReferenceFormsSeeWhatTheValuePresents) {
  InheritableVariable<f32> variable(2.0f);
  int calls = 0;
  downcast_ref<f32>(ReflectRef::of(variable), [&](const f32* value) {
    ++calls;
    EXPECT_EQ(value, &variable.get());
  });
  downcast_ref<InheritableVariable<f32>>(ReflectRef::of(variable),
                                         [&](const InheritableVariable<f32>* value) {
                                           ++calls;
                                           EXPECT_EQ(value, nullptr);
                                         });
  u32 number = 1;
  downcast_ref<isize>(ReflectRef::of(number), [&](const isize* value) {
    ++calls;
    EXPECT_EQ(value, nullptr);
  });
  downcast_mut<u32>(ReflectMut::of(number), [&](u32* value) {
    ++calls;
    // Must be an `ASSERT_`: on a mismatch it leaves the lambda before the pointer is written
    // through.
    ASSERT_EQ(value, &number);
    *value = 5;
  });
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(number, 5u);
}

}  // namespace downcast_test
