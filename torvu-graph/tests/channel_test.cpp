/*
 * Checks the channel from both ends: values come out in the order sent, singly or as a batch, a
 * send without a receiver returns the value, and concurrent senders lose nothing. Senders are
 * copied into threads, while the one receiver stays on the test's own thread. The threaded tests
 * join their threads before the final count.
 */
#include "torvu-graph/channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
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
  // Starts with a 0 to show that try_recv_all appends to the batch and does not overwrite it.
  std::vector<int> batch{0};
  EXPECT_TRUE(receiver.try_recv_all(batch));
  EXPECT_EQ(batch, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(receiver.try_recv());
  EXPECT_FALSE(receiver.try_recv_all(batch));
}

TEST(Channel, SendToADroppedReceiverHandsTheValueBack) {
  auto [sender, receiver] = make_channel<std::unique_ptr<int>>();
  { auto gone = std::move(receiver); }
  // The value is move-only, so finding the 5 in the error shows that the failed send did not
  // destroy it.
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
  // Destroying a jthread joins it, so all 4 × 1000 sends are done before the single batch read;
  // without this the count could fall short.
  threads.clear();
  std::vector<int> all;
  receiver.try_recv_all(all);
  EXPECT_EQ(all.size(), 4000u);
}

// Senders racing a receiver that takes batches and single values: nothing is lost or repeated,
// and each sender's values arrive in the order it sent them.
TEST(Channel, ARacingReceiverGetsEachSendersValuesInOrder) {
  constexpr int kSenders = 4;
  constexpr int kEach = 20000;
  auto [sender, receiver] = make_channel<std::pair<int, int>>();
  std::vector<std::jthread> threads;
  for (int t = 0; t < kSenders; ++t) {
    threads.emplace_back([sender = sender, t] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(sender.send({t, i}));
    });
  }
  std::vector<int> next(kSenders, 0);
  int received = 0;
  const auto take = [&](std::pair<int, int> value) {
    ASSERT_GE(value.first, 0);
    ASSERT_LT(value.first, kSenders);
    // `next` holds the number due from each sender, so a gap, a repeat or a swap fails here, while
    // the interleaving of different senders is left free.
    ASSERT_EQ(value.second, next[value.first]) << "sender " << value.first;
    ++next[value.first];
    ++received;
  };
  std::vector<std::pair<int, int>> batch;
  for (int round = 0; received < kSenders * kEach; ++round) {
    if (round % 2 == 0) {
      if (auto value = receiver.try_recv()) take(*value);
    } else if (receiver.try_recv_all(batch)) {
      for (const auto& value : batch) take(value);
      batch.clear();
    }
    // A failed ASSERT in `take` returns from the lambda only; without this check `received` could
    // stay below 80000 and the loop would not end.
    if (::testing::Test::HasFatalFailure()) break;
  }
  threads.clear();
  EXPECT_EQ(received, kSenders * kEach);
  EXPECT_EQ(receiver.pending(), 0u);
  EXPECT_EQ(next, std::vector<int>(kSenders, kEach));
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
    // Each round leaves 30 values unread, so every fifth round the batch has to deliver 5 × 30 =
    // 150, continuing right after the last single read.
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
