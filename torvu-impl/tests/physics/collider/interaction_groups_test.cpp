/*
 * Checks that two InteractionGroups interact only when both sides agree, and pins down their saved
 * text and reflection data. The first test runs a table of pairs through test() in both
 * directions, so the rule has to be symmetric. The second writes one value with a Visitor, loads
 * that text into a value that starts out different, and then compares the names and docs reported
 * by reflection.
 */
#include "torvu-impl/physics/collider/interaction_groups.hpp"

#include <gtest/gtest.h>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu::interaction_groups_test {
namespace {

TEST(InteractionGroups, BothSidesMustAccept) {
  struct Case {
    InteractionGroups a, b;
    bool interacts;
  };
  // In the second row 1 & 1 and 2 & 2 are both non-zero, so the pair interacts. Turning one filter
  // into 4 leaves one of the two ANDs at zero, which is enough to refuse it.
  const Case cases[] = {
      {InteractionGroups::all(), InteractionGroups::all(), true},
      {{BitMask{1}, BitMask{2}}, {BitMask{2}, BitMask{1}}, true},
      {{BitMask{1}, BitMask{2}}, {BitMask{2}, BitMask{4}}, false},  // b does not accept a
      {{BitMask{1}, BitMask{4}}, {BitMask{2}, BitMask{1}}, false},  // a does not accept b
      {InteractionGroups::none(), InteractionGroups::all(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.test(c.b), c.interacts);
    EXPECT_EQ(c.b.test(c.a), c.interacts);
  }
}

TEST(InteractionGroups, SavedFormAndReflection) {
  InteractionGroups groups{BitMask{5}, BitMask{0xFFFF'FFFFu}};
  Visitor writer;
  ASSERT_TRUE(groups.visit("Groups", writer));
  const std::string text = writer.save_ascii_to_string();
  EXPECT_NE(text.find("Groups[Memberships<u32:5>Filter<u32:4294967295>]"), std::string::npos) << text;
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  // Starts from a value other than the saved one, so the comparison can only succeed through what
  // was read.
  InteractionGroups loaded = InteractionGroups::none();
  ASSERT_TRUE(loaded.visit("Groups", *reader));
  EXPECT_EQ(loaded, groups);

  const ReflectRef reflected = ReflectRef::of(groups);
  EXPECT_EQ(reflected.type_name(), "torvu_impl::scene::collider::InteractionGroups");
  std::vector<std::string> names;
  reflected.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.descriptor->name) + "/" +
                                                     std::string(f.descriptor->display_name) + "/" +
                                                     std::string(f.descriptor->doc));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"memberships/Memberships/ Groups memberships.",
                                             "filter/Filter/ Groups filter."}));
  EXPECT_EQ(ReflectRef::of(BitMask{}).doc(), " A set of bits used for pairwise collision filtering.");
}

}  // namespace
}  // namespace torvu::interaction_groups_test
