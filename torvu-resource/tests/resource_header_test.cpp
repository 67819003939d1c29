/*
 * Pins down the resource header and the state it carries: the texts they print, how states are
 * copied and replaced, and what reflection shows of them. States are built through the factory
 * functions and inspected through the as_...() accessors, which hand out a pointer to the matching
 * case. Most checks compare exact strings, so a change in wording or quoting shows up here. The
 * waiters inside a pending state get special care, because a commit has to pass them on to its
 * caller.
 */
#include "torvu-resource/resource_header.hpp"

#include <gtest/gtest.h>

#include "test_data.hpp"

namespace torvu {
namespace {

using resource_testing::TextData;
using resource_testing::UniqueData;

TEST(ResourceHeader, DefaultIsAnEmbeddedLoadErrorUnderAFreshUuid) {
  const ResourceHeader a, b;
  // Two default headers must not share an identity, so each one draws its own UUID.
  EXPECT_NE(a.uuid, b.uuid);
  EXPECT_EQ(a.kind, ResourceKind::Embedded);
  const auto* failed = a.state.as_load_error();
  // The accessor gives null when the state is another case, so the test has to stop here before it
  // reads through the pointer.
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->path.empty());
  EXPECT_EQ(failed->error.to_string(), "Default resource state of unknown type.");
}

TEST(ResourceHeader, StateTexts) {
  struct Case {
    ResourceState state;
    const char* display;
    const char* debug;
  };
  // Display and debug treat the path differently. With an empty path, display says "unknown path",
  // while debug prints the empty quotes as they are. The unloaded, pending and ok states read the
  // same in both forms.
  Case cases[] = {
      {ResourceState::unloaded(), "Unloaded", "Unloaded"},
      {ResourceState::pending(), "Pending", "Pending"},
      {ResourceState::ok(std::make_unique<TextData>("x")), "Ok", "Ok"},
      {ResourceState::load_error("data/a.png", LoadError("gone")), "gone (for \"data/a.png\")",
       R"(LoadError LoadError(Some("gone")): "data/a.png")"},
      {ResourceState::load_error("", LoadError("gone")), "gone (for unknown path)", R"(LoadError LoadError(Some("gone")): "")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.state.to_string(), c.display);
    EXPECT_EQ(c.state.debug(), c.debug);
  }
}

TEST(ResourceHeader, HeaderTexts) {
  const Uuid uuid = uuid_literal("01234567-89ab-4cde-8f01-23456789abcd");
  const ResourceHeader pending(uuid, ResourceKind::External, ResourceState::pending());
  // Display shortens the kind to Extern or Embed and joins the parts with colons, while debug
  // spells out the kind and names every field.
  EXPECT_EQ(pending.to_string(), "01234567-89ab-4cde-8f01-23456789abcd:Extern:Pending");
  EXPECT_EQ(pending.debug(), "ResourceHeader { uuid: 01234567-89ab-4cde-8f01-23456789abcd, kind: External, state: Pending }");
  const ResourceHeader failed(uuid, ResourceKind::Embedded, ResourceState::load_error("a b.png", LoadError("bad")));
  // The path is quoted so that its space cannot be mistaken for a separator; the error text
  // follows without quotes.
  EXPECT_EQ(failed.to_string(), "01234567-89ab-4cde-8f01-23456789abcd:Embed:Error(\"a b.png\", bad)");
}

TEST(ResourceHeader, CopiesOfStates) {
  // Pending: the waiters are copied.
  ResourceState pending = ResourceState::pending();
  // A default-made waker is enough here, because the test counts list entries and never wakes
  // them.
  pending.as_pending()->wakers.wakers.emplace_back();
  auto pending_copy = pending.try_clone();
  ASSERT_TRUE(pending_copy && pending_copy->is_pending());
  EXPECT_EQ(pending_copy->as_pending()->wakers.size(), 1u);

  // LoadError: the error object is shared.
  const ResourceState failed = ResourceState::load_error("p", LoadError("e"));
  auto failed_copy = failed.try_clone();
  ASSERT_TRUE(failed_copy && failed_copy->is_load_error());
  // Comparing what the two errors point to, not their texts, is what shows that the copy did not
  // duplicate the error.
  EXPECT_EQ(failed_copy->as_load_error()->error.error(), failed.as_load_error()->error.error());

  // Ok: the data copies itself; data that cannot gives no copy.
  const ResourceState loaded = ResourceState::ok(std::make_unique<TextData>("hello"));
  auto loaded_copy = loaded.try_clone();
  ASSERT_TRUE(loaded_copy && loaded_copy->is_ok());
  const auto& copied = static_cast<const TextData&>(loaded_copy->as_ok()->data.get());
  EXPECT_EQ(copied.text, "hello");
  // Equal text with a different address proves a real copy; a shared object would pass the text
  // check as well.
  EXPECT_NE(&copied, &loaded.as_ok()->data.get());
  // The data holds a std::unique_ptr, so no copy can be made and the whole state clone comes back
  // empty.
  EXPECT_FALSE(ResourceState::ok(std::make_unique<UniqueData>()).try_clone());
}

TEST(ResourceHeader, CommitHandsBackTheWaitersOfAPendingStateOnly) {
  ResourceState state = ResourceState::pending();
  state.as_pending()->wakers.wakers.emplace_back();
  // The old waiters come out as the return value, so it is up to the caller to wake them. Dropping
  // this list would leave the waiting tasks asleep.
  WakersList waiters = state.commit(ResourceState::load_error("", LoadError("x")));
  EXPECT_EQ(waiters.size(), 1u);
  // The state being replaced is now a load error, which has no waiters, so the list is empty.
  EXPECT_TRUE(state.commit(ResourceState::unloaded()).empty());
}

TEST(ResourceHeader, ReflectsStateCasesAndForwardsTheDataWrapper) {
  struct Case {
    ResourceState state;
    std::vector<std::pair<std::string, std::string>> fields;  // name, display name
  };
  Case cases[] = {
      {ResourceState::unloaded(), {}},
      {ResourceState::pending(), {{"Pending@wakers", "Wakers"}}},
      {ResourceState::load_error("p", LoadError("e")), {{"LoadError@path", "Path"}, {"LoadError@error", "Error"}}},
      {ResourceState::ok(std::make_unique<TextData>("x")), {{"Ok@data", "Data"}}},
  };
  // Field names carry the active case before an "@", as in "LoadError@path", while the display
  // name is just "Path". The unloaded state has no fields, so its span is empty.
  for (Case& c : cases) {
    ReflectRef::of(c.state).fields_ref([&](std::span<const FieldRef> fields) {
      // The sizes must match before the loop, which uses the same index for both lists.
      ASSERT_EQ(fields.size(), c.fields.size());
      for (usize i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name(), c.fields[i].first);
        EXPECT_EQ(fields[i].descriptor->display_name, c.fields[i].second);
      }
    });
  }

  ResourceDataWrapper wrapper(std::make_unique<TextData>("x"));
  const ReflectRef view = ReflectRef::of(wrapper);
  // The type name is that of the data inside the wrapper. The assembly name below is not: TextData
  // declares "torvu-resource-test", yet the view answers "torvu-resource".
  EXPECT_EQ(view.type_name(), "torvu_resource_test::TextData");
  EXPECT_EQ(view.assembly_name(), "torvu-resource");
  bool found = false;
  // The field lookup reaches through the wrapper into the data. The flag starts as false, so a
  // callback that never runs fails the test too.
  view.field("text", [&](std::optional<ReflectRef> field) { found = field.has_value(); });
  EXPECT_TRUE(found);
  EXPECT_EQ(wrapper.debug(), R"(ResourceDataWrapper(TextData { text: "x" }))");
}

}  // namespace
}  // namespace torvu
