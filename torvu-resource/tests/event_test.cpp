/*
 * Checks how resource events travel from a broadcaster to its subscribers. Each live channel gets
 * its own event, though the resource inside is shared. A subscriber whose receiver is gone is
 * dropped during a broadcast, and a direct send to such a channel gives the event back.
 */
#include "torvu-resource/event.hpp"

#include <gtest/gtest.h>

#include "test_data.hpp"

namespace torvu {
namespace {

TEST(ResourceEventBroadcaster, WithoutSubscribersOnlyReleasesTheEvent) {
  const ResourceEventBroadcaster broadcaster;
  const auto resource = UntypedResource::new_embedded(std::make_unique<resource_testing::TextData>("x"));
  broadcaster.broadcast(ResourceEvent::added(resource));
  // Only the local handle is left, so the broadcaster kept no share of the resource.
  EXPECT_EQ(resource.use_count(), 1u);
}

TEST(ResourceEventBroadcaster, DeadSubscriberIsRemovedAndItsSlotReused) {
  const ResourceEventBroadcaster broadcaster;
  auto [s1, r1] = resource_event_channel();
  auto [s2, r2] = resource_event_channel();
  auto [s3, r3] = resource_event_channel();
  broadcaster.add(s1);
  const Handle<ResourceEventSender> second = broadcaster.add(s2);
  broadcaster.add(s3);
  { auto dropped = std::move(r2); }

  const auto resource = UntypedResource::new_embedded(std::make_unique<resource_testing::TextData>("x"));
  // The second sender still exists, but its receiver is gone. The broadcast notices this, and two
  // of the three subscribers remain.
  broadcaster.broadcast(ResourceEvent::loaded(resource));
  EXPECT_EQ(broadcaster.subscriber_count(), 2u);
  auto first = r1.try_recv();
  auto third = r3.try_recv();
  ASSERT_TRUE(first && third);
  // Every subscriber gets a share of the very same resource.
  EXPECT_EQ(first->resource, resource);
  EXPECT_EQ(third->resource, resource);
  EXPECT_EQ(first->kind, ResourceEvent::Kind::Loaded);

  auto [s4, r4] = resource_event_channel();
  const Handle<ResourceEventSender> reused = broadcaster.add(s4);
  EXPECT_EQ(reused.index(), second.index());
  // The freed slot is used again with a generation one higher, so the old handle, with the same
  // index, cannot be mistaken for the new subscriber.
  EXPECT_EQ(reused.generation(), second.generation() + 1);
}

TEST(ResourceEventBroadcaster, EachSubscriberOwnsItsCopy) {
  const ResourceEventBroadcaster broadcaster;
  auto [s1, r1] = resource_event_channel();
  auto [s2, r2] = resource_event_channel();
  broadcaster.add(s1);
  broadcaster.add(s2);
  broadcaster.broadcast(ResourceEvent::removed("data/a.png"));
  auto a = r1.try_recv();
  auto b = r2.try_recv();
  ASSERT_TRUE(a && b);
  // Changing one received event must not show in the other.
  a->path = "changed";
  EXPECT_EQ(b->path, "data/a.png");
  EXPECT_EQ(b->kind, ResourceEvent::Kind::Removed);
}

TEST(ResourceEventChannel, SendFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = resource_event_channel();
  EXPECT_TRUE(sender.send(ResourceEvent::removed("a")));
  EXPECT_EQ(receiver.pending(), 1u);
  { auto gone = std::move(receiver); }
  auto refused = sender.send(ResourceEvent::removed("b"));
  ASSERT_FALSE(refused);
  // The error carries the event that was not delivered, so the sender can still use it.
  EXPECT_EQ(refused.error().path, "b");
}

}  // namespace
}  // namespace torvu
