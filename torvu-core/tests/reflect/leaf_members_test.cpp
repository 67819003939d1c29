/*
 * Exercises reflection of the plain value types: numbers, bool, characters, the unit value, texts,
 * paths and UUIDs. Type lists run the shared conformance checks over every leaf, and the remaining
 * tests pin down single rules. Setting a value swaps it with the content of a box of exactly the
 * same type, and a refused box comes back untouched. The last tests follow string buffers and
 * reference counts to show that a swap moves content and does not copy it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace leaf_members_test {
using namespace torvu;
using namespace torvu::reflect_conformance;

using Numbers = TypeList<u8, u16, u32, u64, usize, i8, i16, i32, i64, isize, f32, f64>;
// Every leaf but the UUID, which answers no name.
using SelfLeaves = type_list_concat<
    Numbers, TypeList<bool, char32_t, std::monostate, std::string, std::filesystem::path, ImmutableString>>;
using Leaves = type_list_concat<SelfLeaves, TypeList<Uuid>>;
// 12 numbers, 6 other leaves that answer to "self", and the UUID make 19; a type added to or
// dropped from the lists must be counted here too.
static_assert(Leaves::size == 19);

TEST(LeafMembers, EveryMemberConforms) {
  check_family(Family::Leaf, SelfLeaves{});
  check_member<Uuid>(Family::Identifier);
  // The UUID is checked under another family above but joins this list, because identities must
  // differ across all leaves.
  expect_distinct(identities(Leaves{}));
}

TEST(LeafMembers, NamesOfTheNumbersAndOtherScalars) {
  const std::vector<Identity> scalars =
      identities(type_list_concat<Numbers, TypeList<bool, char32_t, std::monostate>>{});
  std::vector<std::string_view> names;
  for (const Identity& s : scalars) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"u8", "u16", "u32", "u64", "usize", "i8", "i16", "i32",
                                                  "i64", "isize", "f32", "f64", "bool", "char", "()"}));
}

// Gives `which` + 3, small enough for every number type: 0 gives 3, 1 gives 4 and 4 gives 7. For
// bool that sum would be true even for 0, so there 0 is false and anything else true.
template <class T>
T sample(int which) {
  if constexpr (std::is_same_v<T, bool>) {
    return which != 0;
  } else {
    return static_cast<T>(which + 3);
  }
}

// One boxed value of every number type.
template <class... Ts>
std::vector<ReflectBox> one_of_each(TypeList<Ts...>) {
  std::vector<ReflectBox> boxes;
  (boxes.push_back(make_reflect_box<Ts>(sample<Ts>(1))), ...);
  return boxes;
}

TEST(LeafMembers, ANumberTakesOnlyItsOwnTypeAndTheOldValueRestores) {
  // Made once and offered to every type in turn, so each refused box has to be put back for the
  // next round.
  std::vector<ReflectBox> others = one_of_each(Numbers{});
  for_each_type(Numbers{}, [&]<class T>() {
    SCOPED_TRACE(type_name_v<T>);
    T value = sample<T>(0);
    const ReflectMut view = ReflectMut::of(value);
    // The value goes from 3 to 7 and the result holds the old 3, which the second set puts back.
    SetResult first = view.set(make_reflect_box<T>(sample<T>(4)));
    ASSERT_TRUE(first);
    EXPECT_EQ(value, sample<T>(4));
    EXPECT_EQ(held<T>(*first), sample<T>(0));
    ASSERT_TRUE(view.set(std::move(*first)));
    EXPECT_EQ(value, sample<T>(0));

    for (ReflectBox& other : others) {
      if (other.type_id() == TypeId::of<T>()) continue;
      // Address and text are noted before the move, since `other` cannot be read after it. The
      // same address in the error shows that the very box offered was returned.
      const void* address = other->data();
      const std::string text = other->debug();
      SetResult refused = view.set(std::move(other));
      ASSERT_FALSE(refused) << text;
      EXPECT_EQ(refused.error()->data(), address);
      EXPECT_EQ(refused.error()->debug(), text);
      // Without this the next type would be offered a moved-from box.
      other = std::move(refused.error());
      EXPECT_EQ(value, sample<T>(0));
    }
  });
}

TEST(LeafMembers, SelfIsTheValueAndOtherNamesAreNone) {
  u32 value = 3;
  const ReflectMut view = ReflectMut::of(value);
  // The name must match exactly: a capital letter, a trailing space or an empty name finds
  // nothing.
  for (std::string_view name : {"Self", "self ", "", "value"})
    expect_missing_field(view, name, make_reflect_box<u32>(7));
  EXPECT_EQ(value, 3u);
  int calls = 0;
  view.set_field("self", make_reflect_box<u32>(7), [&](SetFieldResult result) {
    ++calls;
    ASSERT_TRUE(result);
    EXPECT_EQ(held<u32>(*result), 3u);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value, 7u);
}

TEST(LeafMembers, RefusalsBySelfNameTheLeafsOwnType) {
  u32 number = 3;
  bool flag = true;
  char32_t letter = U'x';
  struct Case {
    ReflectMut view;
    std::string_view expected;
  };
  // The offered i64 is the type of none of the three, so each view refuses it and reports its own
  // reflected name, "char" for char32_t.
  for (const Case& c : {Case{ReflectMut::of(number), "u32"}, Case{ReflectMut::of(flag), "bool"},
                        Case{ReflectMut::of(letter), "char"}})
    expect_wrong_value_type(c.view, "self", make_reflect_box<i64>(1), c.expected);
  EXPECT_EQ(number, 3u);
  EXPECT_TRUE(flag);
  EXPECT_EQ(letter, U'x');
}

TEST(LeafMembers, TheUnitValueIsReplacedOnlyByAUnitValue) {
  std::monostate unit;
  SetResult replaced = ReflectMut::of(unit).set(make_reflect_box(std::monostate{}));
  // All unit values are equal, so the replaced one can be recognised only by its type and its
  // text.
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->type_id(), TypeId::of<std::monostate>());
  EXPECT_EQ((*replaced)->debug(), "()");
  EXPECT_FALSE(ReflectMut::of(unit).set(make_reflect_box<bool>(false)));
}

TEST(LeafMembers, TextsSwapTheirBuffersWithoutCopying) {
  // Both texts must be too long for the buffer inside std::string; a short one would live in the
  // object itself, and its data address would change with each move.
  std::string text = "a text too long for the small-string buffer";
  std::string offered = "another text that lives on the heap as well";
  const char* offered_bytes = offered.data();
  SetResult replaced = ReflectMut::of(text).set(make_reflect_box(std::move(offered)));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(text.data(), offered_bytes);
  EXPECT_EQ(held<std::string>(*replaced), "a text too long for the small-string buffer");
  EXPECT_FALSE(ReflectMut::of(text).set(make_reflect_box(std::filesystem::path("a"))));
}

TEST(LeafMembers, ImmutableStringsShareTheirEntry) {
  ImmutableString name("leaf members: shared entry");
  // Counts are compared with this starting value and not with a fixed number.
  const usize before = name.use_count();
  std::optional<ReflectBox> copy = ReflectRef::of(name).try_clone_box();
  ASSERT_TRUE(copy);
  const auto& copied = held<ImmutableString>(*copy);
  EXPECT_EQ(copied, name);
  EXPECT_EQ(copied.as_str().data(), name.as_str().data());
  EXPECT_EQ(name.use_count(), before + 1);

  // A swap moves the entries and leaves the counts alone; dropping the copy gives its share back.
  ImmutableString other("leaf members: other entry");
  const usize other_before = other.use_count();
  // Boxing a copy of `other` adds one share, which `name` holds after the swap. The old entry
  // keeps its count because the share of `name` has moved into the result `r`.
  ReflectMut::of(name).set_field("self", make_reflect_box(other), [&](SetFieldResult r) {
    ASSERT_TRUE(r);
    EXPECT_EQ(name, other);
    EXPECT_EQ(other.use_count(), other_before + 1);
    EXPECT_EQ(copied.use_count(), before + 1);
  });
  EXPECT_EQ(name, other);
  // Also ends the life of `copied`, which refers into this box.
  copy.reset();
  // The temporary finds the entry by its text and counts as one share, in the place of the one
  // `name` gave up, so the total is `before` again.
  EXPECT_EQ(ImmutableString("leaf members: shared entry").use_count(), before);

  // Equal treatment as text is not enough: a std::string box is refused for an ImmutableString.
  expect_wrong_value_type(ReflectMut::of(name), "self", make_reflect_box<std::string>("plain"),
                          type_name_v<ImmutableString>);
  expect_missing_field(ReflectMut::of(name), "Self", make_reflect_box(other));
  EXPECT_EQ(name.as_str(), "leaf members: other entry");
}

}  // namespace leaf_members_test
