/*
 * Values are passed through a reply channel, with both ends tried when the other is gone, and the
 * order of the request kinds is pinned down.
 */
#include "stats/request.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace varlen::stats {
namespace {

TEST(ReplyChannel, DeliversOneValueAcrossThreads) {
  auto [sender, receiver] = make_reply_channel<std::string>();
  std::thread answering([s = std::move(sender)]() mutable { s.send("answer"); });
  // Waiting comes before the join; the thread must still be joined before its destructor runs, or
  // the program terminates.
  EXPECT_EQ(receiver.wait(), "answer");
  answering.join();
}

TEST(ReplyChannel, ADroppedSenderWakesTheWaiterWithNothing) {
  auto [sender, receiver] = make_reply_channel<u32>();
  { ReplySender<u32> dropped = std::move(sender); }
  // The sender died with the block above, so wait returns nullopt instead of blocking forever.
  EXPECT_EQ(receiver.wait(), std::nullopt);
}

TEST(ReplyChannel, SendingToAGoneReceiverIsHarmless) {
  auto [sender, receiver] = make_reply_channel<u32>();
  { auto gone = std::move(receiver); }
  sender.send(7);
}

TEST(Request, HoldsEveryKindInDispatchOrder) {
  auto [reply, receiver] = make_reply_channel<RankSummary>();
  Request query = Request::QueryRank{std::move(reply), "c1", "comp", false};
  Request event = Request::PlayerSeen{"c1", "n", "", false};
  // The index follows the order of the variant's alternatives, so inserting a kind before
  // QueryRank shifts it.
  EXPECT_EQ(query.value.index(), 8u);
  EXPECT_EQ(event.value.index(), 0u);
  EXPECT_EQ(std::variant_size_v<Request::Variant>, 21u);  // the 20 kinds and the flush
}

}  // namespace
}  // namespace varlen::stats
