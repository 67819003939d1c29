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
  std::vector<int> batch{0};
  EXPECT_TRUE(receiver.try_recv_all(batch));
  EXPECT_EQ(batch, (std::vector<int>{0, 1, 2, 3}));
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
  std::vector<int> all;
  receiver.try_recv_all(all);
  EXPECT_EQ(all.size(), 4000u);
}

// A receiver that reads one value at a time and never quite drains: the read prefix is dropped
// now and then, and order holds across it and across batches taken in between.
TEST(Channel, InterleavedReadsKeepOrderAcrossCompaction) {
  auto [sender, receiver] = make_channel<int>();
  int next_sent = 0;
  int next_expected = 0;
  std::vector<int> batch;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(sender.send(next_sent++));
    for (int i = 0; i < 70; ++i) {
      auto value = receiver.try_recv();
      ASSERT_TRUE(value);
      ASSERT_EQ(*value, next_expected++);
    }
    if (round % 5 == 4) {
      ASSERT_TRUE(receiver.try_recv_all(batch));
      for (const int value : batch) ASSERT_EQ(value, next_expected++);
      batch.clear();
    }
  }
  EXPECT_EQ(receiver.pending(), static_cast<usize>(next_sent - next_expected));
  while (auto value = receiver.try_recv()) ASSERT_EQ(*value, next_expected++);
  EXPECT_EQ(next_expected, next_sent);
}

}  // namespace
}  // namespace torvu::channel_test
