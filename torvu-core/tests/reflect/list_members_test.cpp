/*
 * Checks reflected std::vector values: one conformance run over a range of element types, then
 * tests of single rules on small lists. These wrap a local vector with ReflectMut::of or
 * ReflectRef::of, act through a list view, a whole-value set or a copy, and then look at the typed
 * vector itself, so an effect that stopped at the view would show. Refused insertions, pushes and
 * sets must leave the list as it was and give the caller's own box back in the error.
 */
#include <gtest/gtest.h>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "torvu-core/color_gradient.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace list_members_test {
using namespace torvu;
using namespace reflect_conformance;

template <class T>
using List = std::vector<T>;

// The lists whose element types torvu-core reflects. The lists of engine records are checked by
// the libraries that own them (torvu-math, -animation, -graphics, -material, -ui, -impl).
using Lists = type_list_map<
    List, TypeList<u8, u32, i32, f32, usize, char32_t, std::string, ImmutableString, glm::vec2, glm::vec3,
                   glm::vec4, glm::mat2, glm::mat3, glm::mat4, color_gradient::GradientPoint>>;

TEST(ListMembers, EveryMemberConforms) { check_family(Family::List, Lists{}); }

// Runs f on the list view of v. The view exists only as the callback's argument, so work on it
// belongs inside f. A failing ASSERT in f leaves just the lambda; the test then goes on behind the
// with_list call.
template <class V, class F>
void with_list(V& v, F f) {
  with_list_mut(ReflectMut::of(v), f);
}

TEST(ListMembers, PositionsBelowTheLengthOnly) {
  std::vector<u32> v{1, 2, 3};
  with_list(v, [&](ReflectListMut list) {
    ASSERT_TRUE(list.reflect_index(2));
    // Equal addresses prove that the view reaches the vector's own element and not a copy.
    EXPECT_EQ(list.reflect_index(2)->data(), &v[2]);
    EXPECT_EQ(list.reflect_index(2)->type_name(), "u32");
    // 3 is the length and thus the first position to be refused; 2 was the last valid one.
    EXPECT_FALSE(list.reflect_index(3));
  });
  std::vector<u32> empty;
  // With length 0 even position 0 is out of range, and pop has to answer with nothing instead of
  // taking from an empty vector.
  with_list(empty, [&](ReflectListMut list) {
    EXPECT_FALSE(list.reflect_index(0));
    EXPECT_FALSE(list.reflect_index_mut(0));
    EXPECT_FALSE(list.reflect_pop());
    EXPECT_FALSE(list.reflect_remove(0));
    EXPECT_EQ(list.reflect_len(), 0u);
  });
}

TEST(ListMembers, PopAndRemoveHandOutElementsAndKeepTheOrder) {
  std::vector<std::string> v{"a", "b", "c"};
  with_list(v, [&](ReflectListMut list) {
    std::optional<ReflectBox> last = list.reflect_pop();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->get().type_name(), "std::string");
    // The box still holds the string after its slot has left the vector, so the element is handed
    // over and not merely referred to.
    EXPECT_EQ(held<std::string>(*last), "c");
  });
  EXPECT_EQ(v, (std::vector<std::string>{"a", "b"}));

  v = {"a", "b", "c"};
  with_list(v, [&](ReflectListMut list) {
    // Position 3 equals the length and is refused without a change, so the next call still finds
    // "a" in front.
    EXPECT_FALSE(list.reflect_remove(3));
    std::optional<ReflectBox> first = list.reflect_remove(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(held<std::string>(*first), "a");
  });
  // The elements behind the removed one move down and keep their order; filling the gap with the
  // last element would give {"c", "b"}.
  EXPECT_EQ(v, (std::vector<std::string>{"b", "c"}));

  std::vector<std::string> one{"only"};
  with_list(one, [&](ReflectListMut list) {
    std::optional<ReflectBox> popped = list.reflect_pop();
    ASSERT_TRUE(popped);
    EXPECT_EQ(held<std::string>(*popped), "only");
  });
  EXPECT_TRUE(one.empty());
}

TEST(ListMembers, InsertTakesAnElementAtOrBeforeTheEndOnly) {
  std::vector<u32> v{1, 2};
  with_list(v, [&](ReflectListMut list) {
    // This insert makes the length 3, which is why position 3 is the end in the next call: {1, 2}
    // becomes {9, 1, 2} and then {9, 1, 2, 8}.
    EXPECT_TRUE(list.reflect_insert(0, make_reflect_box<u32>(9)));
    EXPECT_TRUE(list.reflect_insert(3, make_reflect_box<u32>(8)));  // at the length: appends
  });
  EXPECT_EQ(v, (std::vector<u32>{9, 1, 2, 8}));

  struct Case {
    const char* what;
    usize position;
    ReflectBox value;
  };
  // v holds 4 elements here, so the positions past the end are 9 and 5, while 4 would append. Type
  // and position are wrong together once and singly in the other cases, so each ground for refusal
  // is also met alone.
  Case cases[] = {{"another type far past the end", 1000, make_reflect_box<i32>(7)},
                  {"another type in range", 1, make_reflect_box<i32>(7)},
                  {"the element type past the end", v.size() + 5, make_reflect_box<u32>(7)},
                  {"the element type one past the end", v.size() + 1, make_reflect_box<u32>(7)}};
  for (Case& c : cases) {
    // Read before the box is moved away; meeting the same address in the error shows that the
    // refused value itself comes back.
    const void* address = c.value->data();
    with_list(v, [&](ReflectListMut list) {
      ListInsertResult refused = list.reflect_insert(c.position, std::move(c.value));
      ASSERT_FALSE(refused) << c.what;
      EXPECT_EQ(refused.error()->data(), address) << c.what;
    });
    EXPECT_EQ(v, (std::vector<u32>{9, 1, 2, 8})) << c.what;
  }
}

TEST(ListMembers, PushTakesOnlyTheElementType) {
  std::vector<u32> v{1};
  // An i32, a whole list and an optional of the element type: none of them is converted, spread or
  // unwrapped to fit.
  ReflectBox values[] = {make_reflect_box<i32>(2), make_reflect_box(std::vector<u32>{2, 3}),
                         make_reflect_box(std::optional<u32>(2))};
  for (ReflectBox& value : values) {
    const void* address = value->data();
    with_list(v, [&](ReflectListMut list) {
      ListInsertResult refused = list.reflect_push(std::move(value));
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error()->data(), address);
    });
  }
  EXPECT_EQ(v, (std::vector<u32>{1}));
}

TEST(ListMembers, SetReplacesTheWholeListFromTheSameListTypeOnly) {
  std::vector<u32> v{1, 2, 3};
  // An array with the same element type and length as v is refused too, so matching contents are
  // not enough; the list type itself has to match.
  ReflectBox refused_values[] = {make_reflect_box(std::vector<i32>{4}), make_reflect_box<u32>(4),
                                 make_reflect_box(std::array<u32, 3>{4, 5, 6})};
  for (ReflectBox& value : refused_values) {
    const void* address = value->data();
    SetResult refused = ReflectMut::of(v).set(std::move(value));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->data(), address);
  }
  EXPECT_EQ(v, (std::vector<u32>{1, 2, 3}));

  // The storage changes hands: no element is copied.
  std::vector<u32> offered{7, 8};
  const u32* offered_storage = offered.data();
  SetResult previous = ReflectMut::of(v).set(make_reflect_box(std::move(offered)));
  ASSERT_TRUE(previous);
  EXPECT_EQ(v.data(), offered_storage);
  EXPECT_EQ((*previous)->type_name(), ReflectRef::of(v).type_name());
  // A successful set returns the old value as a whole vector in a box, so that box can be set
  // again, which restores {1, 2, 3}.
  EXPECT_EQ(held<std::vector<u32>>(*previous), (std::vector<u32>{1, 2, 3}));
  ASSERT_TRUE(ReflectMut::of(v).set(std::move(*previous)));
  EXPECT_EQ(v, (std::vector<u32>{1, 2, 3}));
}

TEST(ListMembers, ElementsAreNoFields) {
  std::vector<u32> v{1};
  // Elements are reached by position through the list view; "0" must therefore be missing as a
  // field name although position 0 exists.
  for (std::string_view name : {"self", "0", ""}) {
    expect_missing_field(ReflectMut::of(v), name, make_reflect_box<u32>(5));
    ReflectRef::of(v).field(name, [](std::optional<ReflectRef> field) { EXPECT_FALSE(field); });
  }
  EXPECT_EQ(v, (std::vector<u32>{1}));
}

TEST(ListMembers, CopiesAreExactAndIndependent) {
  std::vector<u32> empty;
  std::optional<ReflectBox> empty_copy = ReflectRef::of(empty).try_clone_box();
  // An empty list is still copied: the result is a box with an empty vector in it, not an absent
  // optional.
  ASSERT_TRUE(empty_copy);
  EXPECT_EQ(empty_copy->type_id(), TypeId::of<std::vector<u32>>());
  EXPECT_TRUE(held<std::vector<u32>>(*empty_copy).empty());

  std::vector<u32> v;
  // Assigning three elements does not give the reserved room back, so the source's capacity stays
  // at 64 or more. Only that makes a capacity of 3 in the copy tell anything.
  v.reserve(64);
  v = {1, 2, 3};
  std::optional<ReflectBox> copy = ReflectRef::of(v).try_clone_box();
  ASSERT_TRUE(copy);
  auto& copied = *static_cast<std::vector<u32>*>((*copy)->data());
  EXPECT_EQ(copied.capacity(), 3u);  // exactly the length
  copied[0] = 100;
  EXPECT_EQ(v, (std::vector<u32>{1, 2, 3}));

  ImmutableString shared("list members: shared entry");
  std::vector<ImmutableString> names{shared, shared};
  // The count already covers shared and both entries of names. The copy adds two owners, one for
  // each entry, and shares the characters, as the equal text addresses show.
  const usize before = shared.use_count();
  std::optional<ReflectBox> names_copy = ReflectRef::of(names).try_clone_box();
  ASSERT_TRUE(names_copy);
  EXPECT_EQ(shared.use_count(), before + 2);
  EXPECT_EQ(held<std::vector<ImmutableString>>(*names_copy)[1].as_str().data(), shared.as_str().data());
}

TEST(ListMembers, AFullListGrowsToFourThenDoubles) {
  std::vector<u32> v;
  std::vector<usize> capacities;
  with_list(v, [&](ReflectListMut list) {
    for (u32 i = 0; i < 17; ++i) {
      // Even numbers are pushed at the end and odd ones inserted at the front, so both ways of
      // adding must follow the same growth.
      ASSERT_TRUE(i % 2 == 0 ? list.reflect_push(make_reflect_box<u32>(i))
                             : list.reflect_insert(0, make_reflect_box<u32>(i)));
      capacities.push_back(v.capacity());
    }
  });
  // One entry for each added element: the first allocates room for 4 at once, and the fifth, ninth
  // and seventeenth find 4, 8 and 16 slots full and double them.
  const std::vector<usize> expected{4, 4, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
  EXPECT_EQ(capacities, expected);
  // Popping keeps the storage.
  with_list(v, [&](ReflectListMut list) { EXPECT_TRUE(list.reflect_pop()); });
  EXPECT_EQ(v.capacity(), 32u);
}

}  // namespace list_members_test
