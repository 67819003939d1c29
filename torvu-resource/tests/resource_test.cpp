/*
 * Tests the typed handle, a thin layer over the untyped one that adds the data type at the point
 * of access. A handle can be typed before its data exists or even when the data is of another
 * type; the guard from data_ref() takes the lock, and the state and type are checked when the data
 * is fetched through it. The tests go through each refusal and its message, then through locking,
 * reflection and waiting. Copies of a handle refer to one header, which several checks use by
 * changing data through one copy and reading it through another.
 */
#include "torvu-resource/resource.hpp"

#include <gtest/gtest.h>

#include "test_data.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace {

using resource_testing::NumberData;
using resource_testing::TextData;

TEST(Resource, SharedAccessStopsOnEveryMisuse) {
  struct Case {
    UntypedResource handle;
    std::string message;
  };
  // Each row is one way for the data to be out of reach. An empty path reads "Unknown" without
  // quotes, a known one is quoted, and a wrong data type gives a short message with no details.
  const Case cases[] = {
      {UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External),
       "Attempt to get reference to resource data while it is unloaded! Type torvu_resource_test::TextData"},
      {UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External),
       "Attempt to get reference to resource data while it is loading! Type torvu_resource_test::TextData"},
      {UntypedResource::new_load_error("data/a.txt", LoadError("gone")),
       "Attempt to get reference to resource data which failed to load! Type torvu_resource_test::TextData. "
       "Path: \"data/a.txt\". Error: LoadError(Some(\"gone\"))"},
      {UntypedResource::new_load_error("", LoadError("gone")),
       "Attempt to get reference to resource data which failed to load! Type torvu_resource_test::TextData. "
       "Path: Unknown. Error: LoadError(Some(\"gone\"))"},
      {UntypedResource::new_embedded(std::make_unique<NumberData>(1)), "Type mismatch!"},
  };
  for (const Case& c : cases) {
    // Giving the handle a type succeeds for every row, including the one that holds NumberData.
    // The mismatch appears when get() runs.
    const Resource<TextData> typed(c.handle);
    EXPECT_PANIC((void)typed.data_ref().get(), c.message);
  }
}

TEST(Resource, ExclusiveAccessStopsWithPlainMessages) {
  struct Case {
    UntypedResource handle;
    const char* message;
  };
  // The states are the same as for shared access, but these messages leave out the type, the path
  // and the error.
  const Case cases[] = {
      {UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External),
       "Attempt to get reference to resource data while it is unloaded!"},
      {UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External),
       "Attempt to get reference to resource data while it is loading!"},
      {UntypedResource::new_load_error("data/a.txt", LoadError("gone")),
       "Attempt to get reference to resource data which failed to load!"},
      {UntypedResource::new_embedded(std::make_unique<NumberData>(1)), "Type mismatch!"},
  };
  for (const Case& c : cases) {
    const Resource<TextData> typed(c.handle);
    EXPECT_PANIC((void)typed.data_ref().get_mut(), c.message);
  }
}

TEST(Resource, GuardGivesTheDataAndKeepsTheHeaderLocked) {
  const auto typed = Resource<TextData>::new_embedded(TextData("hello"));
  {
    // The guard lives in its own block because data_ref() below needs the same header lock again.
    auto guard = typed.data_ref();
    EXPECT_EQ(guard->text, "hello");
    guard.get_mut().text = "changed";
    // Printing a handle does not wait for the lock. It answers "locked" even on the thread that
    // holds the guard.
    EXPECT_EQ(typed.untyped.to_string(), "locked");
    EXPECT_EQ(guard.debug(), R"(ResourceDataWrapper(TextData { text: "changed" }))");
  }
  // Read through a new guard, the text shows that the change went into the shared data and not
  // into a copy held by the first guard.
  EXPECT_EQ(typed.data_ref()->text, "changed");
  const Resource<TextData> pending(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  // Printing a guard must not stop the program, so the message that get() would stop with becomes
  // the text.
  EXPECT_EQ(pending.data_ref().debug(), "Attempt to get reference to resource data while it is loading!");
}

TEST(Resource, ReflectsAsARecordOfOneUntypedField) {
  auto texture = Resource<TextData>::new_embedded(TextData("a"));
  const ReflectMut view = ReflectMut::of(texture);
  EXPECT_EQ(view.type_name(), "torvu_resource::Resource<torvu_resource_test::TextData>");
  EXPECT_TRUE(view.query_derived_types().empty());
  view.fields_ref([](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name(), "untyped");
    EXPECT_EQ(fields[0].descriptor->display_name, "Untyped");
    EXPECT_EQ(fields[0].value.type_id(), TypeId::of<UntypedResource>());
  });

  // A handle of another data type is refused; one of the same type is swapped in.
  auto refused = view.set(make_reflect_box(Resource<NumberData>::new_embedded(NumberData(1))));
  // A refused set hands the given box back as the error, so the caller keeps the value; its type
  // id shows that it is the same kind of handle that was passed in.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().type_id(), TypeId::of<Resource<NumberData>>());
  // This copy keeps hold of the old handle, so that the value handed back by set() can be compared
  // with it after the swap.
  const auto before = texture;
  const auto other = Resource<TextData>::new_embedded(TextData("b"));
  auto swapped = view.set(make_reflect_box(other));
  ASSERT_TRUE(swapped);
  EXPECT_EQ(texture, other);
  // A successful set returns the previous value, here the handle to "a", while the variable itself
  // now equals the handle to "b".
  EXPECT_EQ(*swapped->get().as_any_raw().downcast<Resource<TextData>>(), before);

  auto clone = view.try_clone_box();
  ASSERT_TRUE(clone);
  const auto* copy = clone->get().as_any_raw().downcast<Resource<TextData>>();
  // Cloning through reflection copies the handle and not the data, so a write through the clone is
  // visible through the original.
  copy->data_ref().get_mut().text = "seen by both";
  EXPECT_EQ(texture.data_ref()->text, "seen by both");
}

TEST(Resource, DebugText) {
  const auto pending = Resource<TextData>(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  EXPECT_EQ(pending.debug(), "Resource<torvu_resource_test::TextData>(" + pending.resource_uuid().to_string() +
                                 ":Extern:Pending)");
  // The reflected view must use the handle's own text and not a generic listing of its fields.
  EXPECT_EQ(ReflectRef::of(pending).debug(), pending.debug());
}

TEST(Resource, TypedWaitGivesATypedHandle) {
  const auto handle = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  const Resource<TextData> typed(handle);
  // The commit goes through the untyped handle and comes before the wait, so the wait finds a
  // final state and block_on() needs no second thread.
  handle.commit_ok(std::make_unique<TextData>("loaded"));
  auto result = block_on(typed.wait());
  ASSERT_TRUE(result);
  // The result is the same handle with its type kept, so the data can be read from it without
  // another conversion.
  EXPECT_EQ(*result, typed);
  EXPECT_EQ(result->data_ref()->text, "loaded");
}

}  // namespace
}  // namespace torvu
