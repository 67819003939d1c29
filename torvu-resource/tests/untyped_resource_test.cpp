/*
 * Exercises the untyped handle, a shared pointer to a locked header that holds the UUID, the kind
 * and the state. One part follows a resource from pending to a commit: waiting tasks leave a waker
 * in the pending state, and the commit replaces the state and wakes them. The other part reaches
 * the same header through reflection, where single accesses take the lock for the length of their
 * callback. Since every copy of a handle sees one header, the tests often act through one copy and
 * check through another. The lock is also why guards sit in small blocks and why some probes run
 * on a second thread.
 */
#include "torvu-resource/untyped_resource.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "test_data.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace {

using resource_testing::TextData;

// A waker that counts its wakes; every copy wakes the same counter.
struct CountingWaker {
  // Both counters are atomic because a waker may be copied, woken or dropped on a thread other
  // than the one that reads them.
  std::atomic<int> wakes{0};
  std::atomic<int> refs{0};

  static const Waker::VTable kVTable;
  // The waker carries a bare pointer to this object, so the object must outlive every copy. In the
  // tests it is declared before the waker and so destroyed after it.
  Waker make() {
    refs.fetch_add(1);
    return Waker(&kVTable, this);
  }
};
// The entries run when a waker is copied, woken and dropped, in that order. The table hands over a
// const pointer, and the cast undoes that to reach the counters.
const Waker::VTable CountingWaker::kVTable{
    [](const void* d) { static_cast<CountingWaker*>(const_cast<void*>(d))->refs.fetch_add(1); },
    [](const void* d) { static_cast<CountingWaker*>(const_cast<void*>(d))->wakes.fetch_add(1); },
    [](const void* d) { static_cast<CountingWaker*>(const_cast<void*>(d))->refs.fetch_sub(1); },
};

std::unique_ptr<ResourceData> text(std::string value) { return std::make_unique<TextData>(std::move(value)); }

TEST(UntypedResource, SecondWaitOfTheSameTaskKeepsOneWakerAndTheCommitWakesItOnce) {
  const auto handle = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  CountingWaker task;
  const Waker waker = task.make();
  // The first poll finds no answer and stores the waker. The second poll comes from the same task
  // and must not store another, or one commit would wake that task twice.
  EXPECT_FALSE(handle.poll_wait(waker).has_value());
  EXPECT_FALSE(handle.poll_wait(waker).has_value());
  // The guard is a temporary that ends with this statement, so the commit below can take the lock.
  EXPECT_EQ(handle.lock()->state.as_pending()->wakers.size(), 1u);

  handle.commit_ok(text("done"));
  EXPECT_EQ(task.wakes.load(), 1);
  // The answer has two layers: the outer optional says whether the wait is over, the inner result
  // whether it succeeded. Both are checked before the double dereference.
  auto answer = handle.poll_wait(waker);
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(**answer, handle);
  // Polling a finished resource answers directly and causes no further wake.
  EXPECT_EQ(task.wakes.load(), 1);
}

TEST(UntypedResource, WaitAnswersAtOnceForFinalStates) {
  CountingWaker task;
  const Waker waker = task.make();

  const auto unloaded = UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External);
  // Nothing is loading this resource, so a stored waker might never be woken; the wait ends at
  // once with an error instead. The poll does not start a load either, as the state check below
  // shows.
  auto answer = unloaded.poll_wait(waker);
  ASSERT_TRUE(answer && !answer->has_value());
  EXPECT_EQ(answer->error().to_string(), "Unloaded resource is not loading");
  EXPECT_TRUE(unloaded.is_unloaded());

  const auto failed = UntypedResource::new_load_error("data/a.png", LoadError("broken"));
  answer = failed.poll_wait(waker);
  ASSERT_TRUE(answer && !answer->has_value());
  EXPECT_EQ(answer->error().to_string(), "broken");
  // Neither poll had to store the waker, so it was never called.
  EXPECT_EQ(task.wakes.load(), 0);
}

TEST(UntypedResource, TaskWaitingOnAnotherThreadsCommitResumes) {
  const auto handle = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  // The thread has its own copy of the handle, which shares the header with the one being waited
  // on. It spins until a waker is stored, so the commit is sure to meet a task that already waits.
  // The state stays pending during the loop because this thread is the one that commits.
  std::thread loader([handle] {
    while (handle.lock()->state.as_pending()->wakers.empty()) std::this_thread::yield();
    handle.commit_error("data/x.bin", "no such file");
  });
  const auto result = block_on(handle.wait());
  // The join comes before the assertion, since a failed ASSERT returns from the test and
  // destroying a thread that is still joinable ends the program.
  loader.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "no such file");
}

TEST(UntypedResource, LoadErrorHandlesAreExternalAndDistinct) {
  const auto a = UntypedResource::new_load_error("data/a.png", LoadError("nope"));
  const auto b = UntypedResource::new_load_error("data/a.png", LoadError("nope"));
  // Handles are compared by the header they share and not by content, so the same path and message
  // still give two different resources, each with a fresh UUID.
  EXPECT_NE(a, b);
  EXPECT_NE(a.resource_uuid(), b.resource_uuid());
  EXPECT_EQ(a.kind(), ResourceKind::External);
  EXPECT_EQ(b.kind(), ResourceKind::External);
}

TEST(UntypedResource, DisplayTexts) {
  const auto failed = UntypedResource::new_load_error("", LoadError("broken"));
  const std::string uuid = failed.resource_uuid().to_string();
  // The header prints an empty path as empty quotes, while the state on its own, below, calls it
  // "unknown path".
  EXPECT_EQ(failed.to_string(), uuid + ":Extern:Error(\"\", broken)");
  EXPECT_EQ(failed.lock()->state.to_string(), "broken (for unknown path)");
  EXPECT_EQ(failed.debug(), "UntypedResource(" + uuid + ":Extern:Error(\"\", broken))");

  const auto loaded = UntypedResource::new_embedded(text("x"));
  EXPECT_EQ(loaded.to_string(), loaded.resource_uuid().to_string() + ":Embed:Ok");
  {
    // The guard is held by this very thread, so a to_string() that waited for the lock would never
    // return.
    auto held = loaded.lock();
    EXPECT_EQ(loaded.to_string(), "locked");
  }
}

TEST(UntypedResource, TypeUuidNeedsLoadedDataAndAFreeLock) {
  const auto pending = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  // The type is known from the loaded data, not from the handle, so a pending resource has none
  // yet.
  EXPECT_EQ(pending.type_uuid(), std::nullopt);
  const auto loaded = UntypedResource::new_embedded(text("x"));
  EXPECT_EQ(loaded.type_uuid(), TextData::kTypeUuid);
  EXPECT_EQ(loaded.type_uuid_non_blocking(), TextData::kTypeUuid);
  auto held = loaded.lock();
  // An empty answer from this call can mean that the lock is taken as well as that no data is
  // loaded. The blocking type_uuid() is not tried here, because the guard above is held to the end
  // of the test.
  EXPECT_EQ(loaded.type_uuid_non_blocking(), std::nullopt);
}

TEST(UntypedResource, CopiesShareTheHeader) {
  const auto handle = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  const UntypedResource copy = handle;
  EXPECT_EQ(handle, copy);
  // The count covers owners of the header: the original handle and the one copy.
  EXPECT_EQ(handle.use_count(), 2u);
  // Equal handles must hash equal so that a copy finds the original in a hash container.
  EXPECT_EQ(std::hash<UntypedResource>{}(handle), std::hash<UntypedResource>{}(copy));
  copy.commit_ok(text("shared"));
  EXPECT_TRUE(handle.is_ok());
  // The UUID plays no part in equality: a second header with the very same UUID is a different
  // resource.
  EXPECT_NE(handle, UntypedResource::new_pending(handle.resource_uuid(), ResourceKind::External));
}

TEST(UntypedResource, CommitKeepsIdentityAndWrapsErrors) {
  const auto handle = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  const Uuid uuid = handle.resource_uuid();
  handle.commit_error("data/a.png", LoadError("inner"));
  EXPECT_EQ(handle.resource_uuid(), uuid);
  // The guard is kept in a variable because the pointer taken from the state below points into the
  // header and has to be read while the lock is held.
  const auto header = handle.lock();
  const auto* failed = header->state.as_load_error();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->path, "data/a.png");
  EXPECT_EQ(failed->error.to_string(), "inner");
  // The commit wraps the given error in another one. The debug text shows both layers, while the
  // display text above shows just the inner message.
  EXPECT_EQ(failed->error.debug(), R"(LoadError(Some(LoadError(Some("inner")))))");
}

TEST(UntypedResource, CommittingPendingIsABrokenInvariant) {
  const auto handle = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  // A commit is meant to end the wait, so putting a pending state in its place is refused by
  // stopping the program rather than by a returned error.
  EXPECT_PANIC(handle.commit(ResourceState::pending()), "A resource state cannot be committed as pending!");
}

TEST(UntypedResource, MakePendingKeepsUuidAndKind) {
  const auto handle = UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External);
  const Uuid uuid = handle.resource_uuid();
  // Just the state is replaced. Holders of the handle keep the same resource and see it as loading
  // again.
  handle.make_pending();
  EXPECT_TRUE(handle.is_loading());
  EXPECT_EQ(handle.resource_uuid(), uuid);
  EXPECT_EQ(handle.kind(), ResourceKind::External);
}

TEST(UntypedResource, ReflectsOneFieldHoldingTheSharedHeader) {
  UntypedResource handle = UntypedResource::new_embedded(text("x"));
  const ReflectRef view = ReflectRef::of(handle);
  EXPECT_EQ(view.type_name(), "torvu_resource::untyped::UntypedResource");
  EXPECT_EQ(view.assembly_name(), "torvu-resource");
  EXPECT_FALSE(view.doc().empty());
  view.fields_ref([&](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name(), "0");
    EXPECT_EQ(fields[0].descriptor->display_name, "0");
    // The header is reached through the lock.
    const ReflectRef header = fields[0].value.field_value_as_reflect();
    EXPECT_EQ(header.type_name(), "torvu_resource::untyped::ResourceHeader");
    header.fields_ref([](std::span<const FieldRef> header_fields) {
      ASSERT_EQ(header_fields.size(), 3u);
      EXPECT_EQ(header_fields[0].name(), "uuid");
      EXPECT_EQ(header_fields[1].descriptor->display_name, "Kind");
      EXPECT_EQ(header_fields[2].descriptor->display_name, "State");
    });
  });

  auto clone = view.try_clone_box();
  ASSERT_TRUE(clone);
  const UntypedResource* copy = clone->get().as_any_raw().downcast<UntypedResource>();
  ASSERT_NE(copy, nullptr);
  // Equality goes by the shared header, so this shows that the clone is another handle to the same
  // resource and not a copy of the resource.
  EXPECT_EQ(*copy, handle);
}

}  // namespace
}  // namespace torvu

namespace torvu {
namespace {

using resource_testing::UniqueData;
using SharedHeader = std::shared_ptr<untyped_detail::HeaderCell>;

// Another owner of the handle's shared header, as its field "0" holds it.
SharedHeader holder_of(const UntypedResource& handle) {
  SharedHeader holder;
  ReflectRef::of(handle).fields_ref([&](std::span<const FieldRef> f) {
    // The cast is valid because field "0" stores exactly this shared pointer type. Copying it adds
    // an owner, so the header lives on when the handle is dropped and use counts rise by one.
    holder = *static_cast<const SharedHeader*>(f[0].value.field_value_as_any_ref().ptr);
  });
  return holder;
}

// Field "0" of a handle, for writing, during `f`.
template <class F>
void with_header(UntypedResource& handle, F f) {
  // A failed ASSERT inside the lambda leaves the lambda alone, and a callback that never ran would
  // pass unnoticed. Counting the calls turns both zero and repeated calls into a failure.
  int calls = 0;
  ReflectMut::of(handle).field_mut("0", [&](std::optional<ReflectMut> header) {
    ++calls;
    ASSERT_TRUE(header);
    f(*header);
  });
  EXPECT_EQ(calls, 1);
}

// Every way to the header that can write it counts, on every copy of the handle; a lock for
// reading does not.
TEST(SharedHeader, ChangeCountGrowsWithEveryLockThatCanWrite) {
  UntypedResource handle = UntypedResource::new_embedded(text("x"));
  const UntypedResource copy = handle;
  u64 seen = handle.change_count();
  // Reads the count through the copy, which shows that it belongs to the header and not to one
  // handle. It also moves the mark forward, so each call reports growth since the previous call.
  const auto grew = [&] {
    const u64 now = copy.change_count();
    const bool more = now > seen;
    seen = now;
    return more;
  };
  {
    const auto guard = handle.lock_for_reading();
    EXPECT_TRUE(guard->state.as_ok() != nullptr);
  }
  // Reading the count must not raise it either, or this check would fail.
  EXPECT_FALSE(grew());
  (void)handle.lock();
  // The lock was released without a write and still counts. Growth means that the header could
  // have changed, not that it did.
  EXPECT_TRUE(grew());
  EXPECT_TRUE(copy.try_lock());
  EXPECT_TRUE(grew());
  copy.commit_ok(text("y"));
  EXPECT_TRUE(grew());
  with_header(handle, [](ReflectMut header) {
    // Asking for a writable field is enough to count; the callback writes nothing.
    header.field_mut("uuid", [](std::optional<ReflectMut> uuid) { EXPECT_TRUE(uuid); });
  });
  EXPECT_TRUE(grew());
  (void)handle.is_ok();
  // Even a plain state query goes through a lock that counts, so a caller that watches for changes
  // will see growth from it.
  EXPECT_TRUE(grew());
}

// The header stays locked for the whole call, callback included; another thread's try_lock
// fails inside it and succeeds after. The texts that need no lock answer while another thread
// holds it.
TEST(SharedHeader, LockedForTheCallOnlyAndTextsWithoutTheLock) {
  UntypedResource handle = UntypedResource::new_embedded(text("x"));
  const UntypedResource other = handle;
  with_header(handle, [&](ReflectMut header) {
    header.field("uuid", [&](std::optional<ReflectRef> uuid) {
      ASSERT_TRUE(uuid);
      // The probe is joined inside the callback, so it is certain to run while the outer access
      // still holds the lock.
      std::thread([&] { EXPECT_FALSE(other.try_lock()); }).join();
    });
  });
  // Once the access has returned, the same attempt succeeds, so the lock is not kept for the rest
  // of the handle's life.
  std::thread([&] { EXPECT_TRUE(other.try_lock()); }).join();

  // One latch tells this thread that the lock has been taken; the other keeps the holder inside
  // its guard until the texts have been read.
  std::latch held(1), done(1);
  std::thread holder([&] {
    const auto guard = other.lock();
    held.count_down();
    done.wait();
  });
  held.wait();
  // Fetching field "0" takes no lock itself, or this call would wait for the holder while the
  // holder waits for the second latch.
  with_header(handle, [&](ReflectMut header) {
    EXPECT_EQ(header.type_name(), "torvu_resource::untyped::ResourceHeader");
    EXPECT_EQ(header.doc(), "");
    // These answers belong to the shared pointer in the field, so the assembly is "torvu-core"
    // although the handle itself reports "torvu-resource".
    EXPECT_EQ(header.assembly_name(), "torvu-core");
    EXPECT_TRUE(header.query_derived_types().empty());
    header.as_handle([](std::optional<ReflectHandleRef> h) { EXPECT_FALSE(h); });
    // The type id is that of the holder too, even though the type name reads as the header's.
    EXPECT_NE(header.type_id(), TypeId::of<ResourceHeader>());
  });
  // This must come before the join, because the holder thread does not end until the latch opens.
  done.count_down();
  holder.join();
}

TEST(SharedHeader, SetTakesABareHeaderThatEveryHandleSees) {
  UntypedResource handle = UntypedResource::new_embedded(text("x"));
  const UntypedResource other = handle;
  const Uuid replacement = Uuid::new_v4();
  with_header(handle, [&](ReflectMut header) {
    // The field accepts a plain header and puts it inside the shared cell. The cell stays the
    // same, which is why the other handle sees the new UUID and kind below.
    SetResult old =
        header.set(make_reflect_box(ResourceHeader(replacement, ResourceKind::External, ResourceState())));
    ASSERT_TRUE(old);
    // The previous header comes back as a plain header in its own box, not as the shared pointer.
    EXPECT_EQ((*old)->type_id(), TypeId::of<ResourceHeader>());
    // Another handle's holder is not a header.
    UntypedResource stranger = UntypedResource::new_embedded(text("y"));
    ReflectBox holder = make_reflect_box(holder_of(stranger));
    // The address is noted before the box is moved away, so that the refused box can be recognised
    // as the very same object afterwards.
    const void* holder_at = holder->data();
    SetResult refused = header.set(std::move(holder));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->data(), holder_at);
  });
  EXPECT_EQ(other.resource_uuid(), replacement);
  EXPECT_EQ(other.kind(), ResourceKind::External);
}

TEST(SharedHeader, CopiesAreIndependentHeadersAndAbsentForDataWithoutCopy) {
  UntypedResource handle = UntypedResource::new_embedded(text("x"));
  with_header(handle, [&](ReflectMut header) {
    std::optional<ReflectBox> copy = header.try_clone_box();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->type_id(), TypeId::of<ResourceHeader>());
    // The type id was checked just above, which makes this cast valid. Changing the kind in the
    // clone must leave the handle's own header at Embedded.
    static_cast<ResourceHeader*>(copy->get_mut().data())->kind = ResourceKind::External;
  });
  EXPECT_EQ(handle.kind(), ResourceKind::Embedded);
  // The clone is a bare header and not another owner, so the count stays at one.
  EXPECT_EQ(handle.use_count(), 1u);

  UntypedResource unique = UntypedResource::new_embedded(std::make_unique<UniqueData>());
  // The header cannot be copied without its data, so one member that refuses to copy makes the
  // whole clone absent.
  with_header(unique, [&](ReflectMut header) { EXPECT_FALSE(header.try_clone_box()); });
}

// A boxed holder: downcast keeps it as itself; into_any moves the header out of the last owner
// only, and hands a copy made under the lock while other handles share it.
TEST(SharedHeader, BoxedHolderDowncastsAsItselfAndMovesOutOfTheLastOwnerOnly) {
  UntypedResource handle = UntypedResource::new_ok(Uuid::new_v4(), ResourceKind::External, text("x"));
  const Uuid uuid = handle.resource_uuid();
  SharedHeader holder = holder_of(handle);
  auto same = downcast<SharedHeader>(make_reflect_box(holder));
  ASSERT_TRUE(same);
  // Compares the cells and not their content: the box gave back the shared pointer itself and did
  // not unwrap it to a header.
  EXPECT_EQ(same->get()->get(), holder.get());
  // Gives up the box's share of the header. Left alive, it would still be an owner further down,
  // and the move out of the last owner could not be tested.
  same->reset();

  // The holder is copied into the box, so the handle and the holder still own the header while it
  // is converted, and the conversion has to copy.
  AnyBox copy = make_reflect_box(holder).into_any();
  ASSERT_EQ(copy.type_id(), TypeId::of<ResourceHeader>());
  EXPECT_EQ((*std::move(copy).downcast<ResourceHeader>())->uuid, uuid);
  EXPECT_EQ(handle.resource_uuid(), uuid);  // the shared header is intact
  EXPECT_TRUE(handle.is_ok());
  EXPECT_EQ(handle.kind(), ResourceKind::External);

  // Dropping the handle's share leaves the holder as the last owner, and moving it into the box
  // below keeps it that way.
  handle = UntypedResource();
  AnyBox moved = make_reflect_box(std::move(holder)).into_any();
  ASSERT_EQ(moved.type_id(), TypeId::of<ResourceHeader>());
  auto header = *std::move(moved).downcast<ResourceHeader>();
  // With no other owner left, the header itself is moved out, with its UUID and loaded data
  // intact.
  EXPECT_EQ(header->uuid, uuid);
  EXPECT_TRUE(header->state.is_ok());
}

// The handle's own thread holds the header (a resource whose data refers back to itself): a
// reflected access from that thread skips it at once instead of waiting for itself.
TEST(SharedHeader, ReentryFromTheHoldingThreadIsSkipped) {
  UntypedResource handle = UntypedResource::new_embedded(text("x"));
  // The guard stays alive for the rest of the test, so each access below comes from the thread
  // that already holds the lock.
  const auto guard = handle.lock();
  with_header(handle, [&](ReflectMut header) {
    // A skipped access looks like an object without fields: the list is empty, and a lookup by
    // name finds nothing.
    header.fields_ref([](std::span<const FieldRef> fields) { EXPECT_TRUE(fields.empty()); });
    header.field("uuid", [](std::optional<ReflectRef> uuid) { EXPECT_FALSE(uuid); });
    header.set_field("uuid", make_reflect_box(Uuid::new_v4()), [](SetFieldResult r) {
      ASSERT_FALSE(r);
      // The skipped write reports a wrong value type although a Uuid was passed, so this error
      // alone does not tell a caller that the lock was the cause.
      EXPECT_TRUE(r.error().is_wrong_value_type());
    });
  });
}

}  // namespace
}  // namespace torvu
