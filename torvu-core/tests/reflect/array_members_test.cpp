/*
 * Checks how fixed-size arrays behave through reflection, from number columns and matrices to two
 * arrays listed singly. A compile-time list of types goes to a shared conformance check, and the
 * later tests pin down single rules on `Column`, `Matrix3` and similar storages. Access starts at
 * `ReflectRef::of` or `ReflectMut::of`, which hand an optional array view to a callback; indexing
 * it gives a view of the element in place, so nested arrays are walked one level per step. Whole
 * values travel in boxes: `set` hands back the old value on success and the rejected box on
 * refusal.
 */
#include <gtest/gtest.h>

#include <array>
#include <glm/vec2.hpp>
#include <vector>

#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace array_members_test {
using namespace torvu;
using namespace reflect_conformance;

// Columns of 2 to 4 numbers, square column storages and one-column (vector) storages.
template <class E>
using NumberShapes = TypeList<std::array<E, 2>, std::array<E, 3>, std::array<E, 4>,
                              std::array<std::array<E, 2>, 2>, std::array<std::array<E, 3>, 3>,
                              std::array<std::array<E, 4>, 4>, std::array<std::array<E, 2>, 1>,
                              std::array<std::array<E, 3>, 1>, std::array<std::array<E, 4>, 1>>;

// The nine values of a tile property and a triangle's three corners beside them. The 8 window
// grips and 2 docking tile handles are checked in torvu-ui; the 22 optional vertex attributes of
// a vertex buffer and the 256 tile definition handles of a tile-map chunk in torvu-impl.
using Arrays = type_list_concat<NumberShapes<f32>, NumberShapes<f64>, NumberShapes<i8>, NumberShapes<i16>,
                                NumberShapes<i32>, NumberShapes<i64>, NumberShapes<isize>, NumberShapes<u8>,
                                NumberShapes<u16>, NumberShapes<u32>, NumberShapes<u64>, NumberShapes<usize>,
                                TypeList<std::array<i8, 9>, std::array<glm::vec2, 3>>>;
// Twelve number types times nine shapes make 108, and the two arrays listed last bring it to 110.
// Adding or dropping a shape changes the sum by twelve, a number type by nine, and the build stops
// until this count agrees.
static_assert(Arrays::size == 110);

TEST(ArrayMembers, EveryMemberConforms) { check_family(Family::Array, Arrays{}); }

using Column = std::array<f32, 3>;
using Matrix3 = std::array<Column, 3>;

TEST(ArrayMembers, ElementsByPositionBelowTheLengthOnly) {
  Column column{1, 2, 3};
  // A failing `ASSERT_` inside a callback returns from that lambda only, so the rest of the test
  // still runs.
  ReflectRef::of(column).as_array([&](std::optional<ReflectArrayRef> array) {
    ASSERT_TRUE(array);
    EXPECT_EQ(array->reflect_len(), 3u);
    ASSERT_TRUE(array->reflect_index(2));
    // `data()` is untyped and the cast checks nothing, so the type named here must be the
    // element's real type.
    EXPECT_EQ(*static_cast<const f32*>(array->reflect_index(2)->data()), 3.0f);
    // A number is its own view, not an array.
    array->reflect_index(2)->as_array([](std::optional<ReflectArrayRef> inner) { EXPECT_FALSE(inner); });
    // Index 3 equals the length and is the first one out of range. The largest `usize` comes next
    // because adding one to it wraps to 0, which would slip past a bounds check written as `index
    // + 1 <= length`.
    EXPECT_FALSE(array->reflect_index(3));
    EXPECT_FALSE(array->reflect_index(~usize{0}));
  });

  // A one-column storage keeps both levels: its length is 1, not 3, and element 0 is the whole
  // `Column` rather than the number 4.
  std::array<Column, 1> vector_storage{Column{4, 5, 6}};
  ReflectRef::of(vector_storage).as_array([&](std::optional<ReflectArrayRef> array) {
    ASSERT_TRUE(array);
    EXPECT_EQ(array->reflect_len(), 1u);
    ASSERT_TRUE(array->reflect_index(0));
    EXPECT_EQ(array->reflect_index(0)->type_id(), TypeId::of<Column>());
    EXPECT_FALSE(array->reflect_index(1));
  });

  std::array<std::array<f32, 4>, 4> matrix4{};
  ReflectRef::of(matrix4).as_array([&](std::optional<ReflectArrayRef> array) {
    ASSERT_TRUE(array);
    EXPECT_EQ(array->reflect_len(), 4u);
    for (usize c = 0; c < 4; ++c) {
      array->reflect_index(c)->as_array([&](std::optional<ReflectArrayRef> column) {
        ASSERT_TRUE(column);
        EXPECT_EQ(column->reflect_len(), 4u);
      });
    }
  });
}

// Two index steps reach one number: 1 picks the column {4, 5, 6} and 2 picks its last row, the 6
// at `m[1][2]`. The equal address shows that no level was copied on the way, which is why setting
// 60 there turns the column in `m` into {4, 5, 60}.
TEST(ArrayMembers, ColumnThenRowWritesTheStorageInPlace) {
  Matrix3 m{Column{1, 2, 3}, Column{4, 5, 6}, Column{7, 8, 9}};
  ReflectMut::of(m).as_array_mut([&](std::optional<ReflectArrayMut> outer) {
    ASSERT_TRUE(outer);
    std::optional<ReflectMut> second = outer->reflect_index_mut(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->type_id(), TypeId::of<Column>());
    second->as_array_mut([&](std::optional<ReflectArrayMut> column) {
      ASSERT_TRUE(column);
      std::optional<ReflectMut> row3 = column->reflect_index_mut(2);
      ASSERT_TRUE(row3);
      EXPECT_EQ(row3->data(), &m[1][2]);
      ASSERT_TRUE(row3->set(make_reflect_box<f32>(60.0f)));
    });
  });
  EXPECT_EQ(m[1], (Column{4, 5, 60}));
}

TEST(ArrayMembers, SetReplacesEveryElementFromTheSameArrayTypeOnly) {
  Column column{1, 2, 3};
  // Near misses for a `Column`: another length, two other number types, a lone number, a vector
  // with equal contents, and a one-column storage. The type decides, not whether the contents
  // could be converted.
  ReflectBox refused_values[] = {
      make_reflect_box(std::array<f32, 4>{}),      make_reflect_box(std::array<f64, 3>{}),
      make_reflect_box(std::array<u32, 3>{}),      make_reflect_box<f32>(1.0f),
      make_reflect_box(std::vector<f32>{1, 2, 3}), make_reflect_box(std::array<Column, 1>{})};
  for (ReflectBox& value : refused_values) {
    // The address has to be read before the box is moved into `set`. Finding it again in the error
    // shows that the same object came back, not a copy.
    const void* address = value->data();
    SetResult refused = ReflectMut::of(column).set(std::move(value));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->data(), address);
  }
  EXPECT_EQ(column, (Column{1, 2, 3}));

  // On success the result owns the replaced value, {1, 2, 3}, in a box of the same type, so
  // passing that box to `set` again undoes the change.
  SetResult previous = ReflectMut::of(column).set(make_reflect_box(Column{4, 5, 6}));
  ASSERT_TRUE(previous);
  EXPECT_EQ(column, (Column{4, 5, 6}));
  EXPECT_EQ(held<Column>(*previous), (Column{1, 2, 3}));
  ASSERT_TRUE(ReflectMut::of(column).set(std::move(*previous)));
  EXPECT_EQ(column, (Column{1, 2, 3}));

  // All the numbers of a storage at once.
  Matrix3 m{};
  SetResult whole =
      ReflectMut::of(m).set(make_reflect_box(Matrix3{Column{1, 2, 3}, Column{4, 5, 6}, Column{7, 8, 9}}));
  ASSERT_TRUE(whole);
  EXPECT_EQ(m[2], (Column{7, 8, 9}));
  EXPECT_EQ(held<Matrix3>(*whole), Matrix3{});
}

TEST(ArrayMembers, OnlySelfIsANameAndItsRefusalNamesTheArrayType) {
  Column column{1, 2, 3};
  // An array has no named fields, so "self" stands for the whole value and `set_field` then acts
  // like `set`, handing the old value to the callback.
  ReflectMut::of(column).set_field("self", make_reflect_box(Column{7, 8, 9}), [&](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(held<Column>(*result), (Column{1, 2, 3}));
  });
  EXPECT_EQ(column, (Column{7, 8, 9}));

  expect_wrong_value_type(ReflectMut::of(column), "self", make_reflect_box(std::array<f32, 2>{}),
                          ReflectRef::of(column).type_name());
  // The box has the right type here, so only the name can cause the refusal. The name must match
  // in full and in case, and an index written as text is no name either.
  for (std::string_view name : {"0", "", "Self", "self ", "sel", "selfx"})
    expect_missing_field(ReflectMut::of(column), name, make_reflect_box(Column{}));
  EXPECT_EQ(column, (Column{7, 8, 9}));
}

TEST(ArrayMembers, CopiesAreIndependent) {
  Matrix3 m{Column{1, 2, 3}, Column{4, 5, 6}, Column{7, 8, 9}};
  std::optional<ReflectBox> copy = ReflectRef::of(m).try_clone_box();
  ASSERT_TRUE(copy);
  // The reference points into the box held by `copy`, so it is valid only while `copy` lives.
  auto& copied = *static_cast<Matrix3*>((*copy)->data());
  EXPECT_EQ(copied, m);
  copied[0][0] = 100;
  EXPECT_EQ(m[0][0], 1.0f);
}

}  // namespace array_members_test
