/*
 * Checks that a broadcaster delivers events in order to the receivers still alive and forgets a
 * subscriber whose receiver is gone.
 */
#include "torvu-graph/graph_event.hpp"

#include <gtest/gtest.h>

namespace torvu::graph_event_test {
namespace {

// An empty type is enough, since the events here carry handles and no Item is built.
struct Item {};

TEST(GraphEventBroadcaster, DropsSubscribersThatLeftAndKeepsTheOrderOfTheOthers) {
  GraphEventBroadcaster<Item> broadcaster;
  EXPECT_EQ(broadcaster.debug(), "GraphEventBroadcaster has 0 senders.");
  auto [first, first_rx] = make_channel<GraphEvent<Item>>();
  auto [second, second_rx] = make_channel<GraphEvent<Item>>();
  auto [third, third_rx] = make_channel<GraphEvent<Item>>();
  broadcaster.subscribe(first);
  broadcaster.subscribe(second);
  broadcaster.subscribe(third);
  { auto gone = std::move(second_rx); }

  broadcaster.broadcast(GraphEvent<Item>::node_added(Handle<Item>(1, 1)));
  broadcaster.broadcast(GraphEvent<Item>::node_removed(Handle<Item>(1, 1)));
  // The middle one of three has left. A removal that skipped a neighbour while walking the list
  // would show up as a missing event at `third_rx`.
  EXPECT_EQ(broadcaster.subscriber_count(), 2u);
  EXPECT_EQ(broadcaster.debug(), "GraphEventBroadcaster has 2 senders.");
  for (Receiver<GraphEvent<Item>>* rx : {&first_rx, &third_rx}) {
    EXPECT_EQ(rx->try_recv(), GraphEvent<Item>::node_added(Handle<Item>(1, 1)));
    EXPECT_EQ(rx->try_recv(), GraphEvent<Item>::node_removed(Handle<Item>(1, 1)));
    EXPECT_FALSE(rx->try_recv());
  }
}

}  // namespace
}  // namespace torvu::graph_event_test
