/*
 * Checks how resource handles and resource states behave when reached through reflection. An
 * optional handle is cloned and replaced by name, with identity and use count showing that the
 * shared header is passed around and not duplicated. A state is asked for fields by name and must
 * answer according to the case it currently holds.
 */
#include <gtest/gtest.h>

#include <optional>

#include "test_data.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-resource/resource_header.hpp"
#include "torvu-resource/untyped_resource.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::resource_reflect_members_test {
namespace {
using namespace reflect_conformance;
using resource_testing::TextData;

TEST(ResourceReflectMembers, OptionalUntypedResourceConformsAndItsCopySharesTheHeader) {
  check_member<std::optional<UntypedResource>>(Family::Optional);

  std::optional<UntypedResource> value = UntypedResource::new_embedded(std::make_unique<TextData>("a"));
  // Counts are compared with this starting value, so the test does not depend on how many owners a
  // new resource has.
  const usize before = value->use_count();
  std::optional<ReflectBox> copy = ReflectRef::of(value).try_clone_box();
  ASSERT_TRUE(copy);
  // This refers into the box, so it must not be used after the reset below. That reset gives up
  // the copy's share and brings the count back.
  const auto& copied = held<std::optional<UntypedResource>>(*copy);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->identity(), value->identity());
  EXPECT_EQ(value->use_count(), before + 1);
  copy.reset();
  EXPECT_EQ(value->use_count(), before);

  // "Some@0" swaps the handles; neither resource changes.
  const UntypedResource other = UntypedResource::new_embedded(std::make_unique<TextData>("b"));
  // The identity is kept before the swap because value names the other resource afterwards. The
  // callback receives the replaced handle, which must still be the first one.
  const void* first = value->identity();
  ReflectMut::of(value).set_field("Some@0", make_reflect_box(other), [&](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(static_cast<const UntypedResource*>((*result)->data())->identity(), first);
  });
  EXPECT_EQ(value->identity(), other.identity());
  EXPECT_TRUE(value->is_ok());
}

// Which names a state answers, by the case it holds.
void expect_names(ResourceState state, std::initializer_list<std::string_view> found,
                  std::initializer_list<std::string_view> missing) {
  for (std::string_view name : found) {
    // The expectations sit inside a callback, and one that is not called would pass unnoticed.
    // Counting demands exactly one call, also when the field is missing.
    int calls = 0;
    ReflectRef::of(state).field(name, [&](std::optional<ReflectRef> field) {
      ++calls;
      EXPECT_TRUE(field) << name;
    });
    EXPECT_EQ(calls, 1);
  }
  for (std::string_view name : missing) {
    int calls = 0;
    ReflectMut::of(state).field_mut(name, [&](std::optional<ReflectMut> field) {
      ++calls;
      EXPECT_FALSE(field) << name;
    });
    EXPECT_EQ(calls, 1);
    // Setting a missing name must be refused as well as reading it. The state was passed by value,
    // so these attempts work on a copy.
    expect_missing_field(ReflectMut::of(state), name, make_reflect_box<u32>(1));
  }
}

TEST(ResourceReflectMembers, AStateAnswersTheFieldsOfItsActiveCaseOnly) {
  // An unloaded state has no fields to offer, so even the empty name and "self" find nothing.
  expect_names(ResourceState::unloaded(), {},
               {"Unloaded", "LoadError@path", "LoadError@error", "Ok@data", "Pending@wakers", "self", ""});
  // A field answers to its full, case-exact name: LoadError@path is found, while path alone and
  // LoadError@Path are not.
  expect_names(ResourceState::load_error("a.txt", LoadError("broken")), {"LoadError@path", "LoadError@error"},
               {"Ok@data", "path", "Pending@wakers", "LoadError@Path"});
}

}  // namespace
}  // namespace torvu::resource_reflect_members_test
