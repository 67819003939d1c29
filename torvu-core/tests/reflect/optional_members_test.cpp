/*
 * Checks reflected optionals: a conformance run over a list of inner types, then the rules for the
 * field "Some@0", for replacing the whole optional and for copying it. Writing through "Some@0"
 * reaches the contained value and takes the inner type, while set on the optional takes the
 * optional type, and the tests keep these two ways apart. An accepted write hands the old value
 * back in a box.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/vec2.hpp>
#include <optional>

#include "torvu-core/color.hpp"
#include "torvu-core/dyn_type.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace optional_members_test {
using namespace torvu;
using namespace torvu::reflect_conformance;

// The optional fields whose inner types torvu-core reflects; the members over engine types are
// checked in the libraries that own them (rectangles in torvu-math, resources in torvu-resource
// and the resource libraries, render states in torvu-graphics, scene values in torvu-impl, UI
// values in torvu-ui).
using Inner = TypeList<u8, u16, u32, u64, usize, i8, i16, i32, i64, isize, f32, f64, bool, char32_t,
                       std::filesystem::path, Color, DynTypeWrapper, glm::vec2>;
using Optionals = type_list_map<std::optional, Inner>;

// A small value to put into a DynTypeWrapper. Its debug text contains points, so a copy can be
// recognised through the wrapper without naming this type.
struct Score final : DynTypeOf<Score> {
  u32 points = 0;
  Uuid dyn_type_uuid() const override { return *Uuid::parse("2b7a1c5e-52d1-4bb4-9a0e-3f8d3c1e6a10"); }
  std::string debug(bool) const override { return "Score(" + std::to_string(points) + ")"; }
  VisitResult visit(std::string_view, Visitor&) override { return {}; }
  TORVU_REFLECT(Score, "optional_members_test::Score", "game", TORVU_FIELD(points))
};

TEST(OptionalMembers, EveryMemberConforms) {
  check_family(Family::Optional, Optionals{});
  // No default wrapper exists: the one over a value is checked absent and present.
  auto score = std::make_unique<Score>();
  score->points = 4;
  std::optional<DynTypeWrapper> present{DynTypeWrapper(std::move(score))};
  // The copy below is taken after this check and must still print 4 points, so the check has to
  // leave the value as it found it.
  check_present_optional(ReflectMut::of(present), TypeId::of<DynTypeWrapper>());
  std::optional<ReflectBox> copy = ReflectRef::of(present).try_clone_box();
  ASSERT_TRUE(copy);
  const auto& copied = held<std::optional<DynTypeWrapper>>(*copy);
  ASSERT_TRUE(copied);
  EXPECT_NE(&copied->get(), &present->get());  // the wrapped value's own copy
  EXPECT_EQ(copied->get().debug(), "Score(4)");
}

TEST(OptionalMembers, AnAbsentValueHasNoFieldToSet) {
  std::optional<u32> value;
  // Setting the field does not create a value: while the optional is empty the field is missing,
  // even for a box of the right type.
  expect_missing_field(ReflectMut::of(value), "Some@0", make_reflect_box<u32>(5));
  EXPECT_FALSE(value);
}

TEST(OptionalMembers, SomeReachesTheInnerSetWhichNamesTheInnerType) {
  std::optional<u32> value = 3u;
  // The result holds what was replaced: 7 goes in and the old 3 comes out, as a u32 and not as an
  // optional.
  ReflectMut::of(value).set_field("Some@0", make_reflect_box<u32>(7), [&](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->type_id(), TypeId::of<u32>());
    EXPECT_EQ(held<u32>(*result), 3u);
  });
  EXPECT_EQ(value, 7u);

  // An optional u32 and an i32 are both refused by the u32 itself.
  expect_wrong_value_type(ReflectMut::of(value), "Some@0", make_reflect_box(std::optional<u32>(9)), "u32");
  expect_wrong_value_type(ReflectMut::of(value), "Some@0", make_reflect_box<i32>(9), "u32");
  EXPECT_EQ(value, 7u);

  std::optional<Color> color = Color::WHITE;
  // The error names the colour type, which the field would take, and not the optional around it.
  expect_wrong_value_type(ReflectMut::of(color), "Some@0", make_reflect_box<u8>(1), type_name_v<Color>);
  EXPECT_EQ(color, Color::WHITE);
}

TEST(OptionalMembers, SetReplacesTheWholeOptionalAndRefusesTheBareValue) {
  std::optional<u32> value = 3u;
  // An empty optional is an ordinary value to set: it clears the 3, and the returned box holds the
  // former optional, which can be set back.
  SetResult emptied = ReflectMut::of(value).set(make_reflect_box(std::optional<u32>()));
  ASSERT_TRUE(emptied);
  EXPECT_FALSE(value);
  EXPECT_EQ(held<std::optional<u32>>(*emptied), 3u);
  ASSERT_TRUE(ReflectMut::of(value).set(std::move(*emptied)));
  EXPECT_EQ(value, 3u);

  ReflectBox bare = make_reflect_box<u32>(8);
  // A bare u32 is not wrapped to fit. The address, read before the move, shows that the caller's
  // own box is returned.
  const void* address = bare->data();
  SetResult refused = ReflectMut::of(value).set(std::move(bare));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error()->data(), address);
  EXPECT_EQ(value, 3u);
}

TEST(OptionalMembers, CopiesKeepPresenceAndAreIndependent) {
  std::optional<f32> absent;
  std::optional<ReflectBox> absent_copy = ReflectRef::of(absent).try_clone_box();
  ASSERT_TRUE(absent_copy);
  // Two optionals are nested here: the outer one says that a copy was made, the inner one that the
  // copied value is absent.
  EXPECT_FALSE(held<std::optional<f32>>(*absent_copy));

  std::optional<glm::vec2> present = glm::vec2(1, 2);
  std::optional<ReflectBox> copy = ReflectRef::of(present).try_clone_box();
  ASSERT_TRUE(copy);
  // The source changes after the copy was taken, so a copy that shared its value would read (5, 6)
  // below.
  ReflectMut::of(present).set_field("Some@0", make_reflect_box(glm::vec2(5, 6)),
                                    [](SetFieldResult r) { EXPECT_TRUE(r); });
  EXPECT_EQ(held<std::optional<glm::vec2>>(*copy), glm::vec2(1, 2));
  EXPECT_EQ(present, glm::vec2(5, 6));
}

}  // namespace optional_members_test
