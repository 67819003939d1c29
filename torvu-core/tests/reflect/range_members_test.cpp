/*
 * Runs Range over the numeric element types through a shared conformance check, then pins down on
 * Range<i32> and Range<u8> how the two ends are listed, looked up, replaced and refused. Writes go
 * in through ReflectMut, and the previous value comes back boxed, either in a callback or as the
 * returned result.
 */
#include <gtest/gtest.h>

#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/vector.hpp"  // the conformance check probes a list
#include "torvu-test/reflect_conformance.hpp"

namespace range_members_test {
using namespace torvu;
using namespace torvu::reflect_conformance;

using Ranges = type_list_map<Range, TypeList<f32, f64, i8, i16, i32, i64, isize, u8, u16, u32, u64, usize>>;

TEST(RangeMembers, EveryMemberConforms) { check_family(Family::Range, Ranges{}); }

TEST(RangeMembers, EachEndIsSetAloneAndNothingOrdersThem) {
  Range<i32> range{0, 10};
  struct Case {
    std::string_view name;
    i32 offered;
    i32 previous;
    Range<i32> after;
  };
  // The cases run in order on one range, so each starts from the last one's result: {0, 10}
  // becomes {5, 10}, then {20, 10}, then {20, -3}. The second puts start above end and is still
  // accepted.
  const Case cases[] = {{"start", 5, 0, {5, 10}}, {"start", 20, 5, {20, 10}}, {"end", -3, 10, {20, -3}}};
  for (const Case& c : cases) {
    int calls = 0;
    ReflectMut::of(range).set_field(c.name, make_reflect_box<i32>(c.offered), [&](SetFieldResult result) {
      ++calls;
      ASSERT_TRUE(result);
      EXPECT_EQ(result->type_id(), TypeId::of<i32>());  // the end, not a range
      EXPECT_EQ(held<i32>(*result), c.previous);
    });
    // The checks above sit inside the callback, so without this count a callback that never ran
    // would pass unnoticed.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(range, c.after);
  }
}

TEST(RangeMembers, RefusalsNameTheElementTypeAndUnknownNamesAreCarried) {
  Range<i32> range{0, 10};
  expect_wrong_value_type(ReflectMut::of(range), "end", make_reflect_box<u32>(4), "i32");
  // "self" belongs to the i32 ends, not to the range. Lookup also respects case and finds nothing
  // for an empty name.
  for (std::string_view name : {"self", "Start", ""})
    expect_missing_field(ReflectMut::of(range), name, make_reflect_box<i32>(1));
  EXPECT_EQ(range, (Range<i32>{0, 10}));
}

TEST(RangeMembers, SetReplacesBothEndsFromTheSameRangeTypeOnly) {
  Range<i32> range{0, 10};
  // The values 1 and 2 would fit an i32, but set compares types, so Range<i64> is refused.
  EXPECT_FALSE(ReflectMut::of(range).set(make_reflect_box(Range<i64>{1, 2})));
  SetResult replaced = ReflectMut::of(range).set(make_reflect_box(Range<i32>{1, 2}));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(held<Range<i32>>(*replaced), (Range<i32>{0, 10}));
  EXPECT_EQ(range, (Range<i32>{1, 2}));
}

TEST(RangeMembers, FieldsArePlainAndAnEndIsALeaf) {
  Range<u8> range{1, 200};
  ReflectRef::of(range).fields_ref([&](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 2u);
    const std::string_view displays[] = {"Start", "End"};
    for (usize i = 0; i < 2; ++i) {
      const FieldDescriptor& d = *fields[i].descriptor;
      EXPECT_EQ(d.display_name, displays[i]);
      EXPECT_FALSE(d.minimum || d.maximum || d.step || d.precision || d.read_only || d.fixed_collection);
      EXPECT_EQ(d.tag, "");
      EXPECT_EQ(d.doc, "");
      EXPECT_EQ(fields[i].value.type_name(), "u8");
    }
  });
  ReflectRef::of(range).field("end", [&](std::optional<ReflectRef> end) {
    ASSERT_TRUE(end);
    EXPECT_EQ(end->data(), &range.end);
    // A leaf answers to "self" with itself, so this second lookup lands on the same address.
    end->field("self", [&](std::optional<ReflectRef> self) {
      ASSERT_TRUE(self);
      EXPECT_EQ(self->data(), &range.end);
    });
  });
  ReflectRef::of(range).field("length", [](std::optional<ReflectRef> none) { EXPECT_FALSE(none); });
}

}  // namespace range_members_test
