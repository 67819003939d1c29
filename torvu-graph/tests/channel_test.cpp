#include "torvu-graph/channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace torvu::channel_test {
namespace {

TEST(Channel, DeliversInOrderFromEverySender) {
  auto [sender, receiver] = make_channel<int>();
  const Sender<int> copy = sender;
  ASSERT_TRUE(sender.send(1));
  ASSERT_TRUE(copy.send(2));
  ASSERT_TRUE(sender.send(3));
  EXPECT_TRUE(sender.same_channel(copy));
  EXPECT_EQ(receiver.pending(), 3u);
  std::deque<int> batch{0};
  EXPECT_TRUE(receiver.try_recv_all(batch));
  EXPECT_EQ(batch, (std::deque<int>{0, 1, 2, 3}));
  EXPECT_FALSE(receiver.try_recv());
  EXPECT_FALSE(receiver.try_recv_all(batch));
}

TEST(Channel, SendToADroppedReceiverHandsTheValueBack) {
  auto [sender, receiver] = make_channel<std::unique_ptr<int>>();
  { auto gone = std::move(receiver); }
  auto result = sender.send(std::make_unique<int>(5));
  ASSERT_FALSE(result);
  ASSERT_NE(result.error().value, nullptr);
  EXPECT_EQ(*result.error().value, 5);
  EXPECT_EQ(result.error().to_string(), "sending on a closed channel");
}

TEST(Channel, SendersOnOtherThreadsLoseNothing) {
  auto [sender, receiver] = make_channel<int>();
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([sender = sender] {
      for (int i = 0; i < 1000; ++i) ASSERT_TRUE(sender.send(i));
    });
  }
  threads.clear();
  std::deque<int> all;
  receiver.try_recv_all(all);
  EXPECT_EQ(all.size(), 4000u);
}

}  // namespace
}  // namespace torvu::channel_test
