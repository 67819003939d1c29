#include "game/protocol/reliable.hpp"

#include <gtest/gtest.h>

#include <string>

#include "game/time_units.hpp"

namespace varlen::game::protocol::reliable_test {

TEST(ReliableReceiver, HandlesEachNumberOnceWithin256) {
  ReliableReceiver receiver;
  EXPECT_TRUE(receiver.accept(7));
  EXPECT_FALSE(receiver.accept(7));
  for (u32 seq = 1000; seq < 1000 + 255; ++seq) EXPECT_TRUE(receiver.accept(seq));
  EXPECT_FALSE(receiver.accept(7));  // 256 numbers held: 7 is still among them
  EXPECT_TRUE(receiver.accept(5000));
  EXPECT_TRUE(receiver.accept(7));  // forgotten after 256 others: a late copy is handled again
}

TEST(ReliableResendQueue, EightSendsTwentyTicksApart) {
  ReliableResendQueue<std::string> queue;
  std::vector<int> sent_at = {0};  // the first send is the caller's
  queue.push({1, 2, 3}, "all");
  for (int tick = 1; tick <= 400; ++tick) {
    queue.advance(kTickSeconds, [&](const std::vector<u8>& datagram, const std::string& to) {
      EXPECT_EQ(datagram, (std::vector<u8>{1, 2, 3}));
      EXPECT_EQ(to, "all");
      sent_at.push_back(tick);
    });
  }
  EXPECT_EQ(sent_at, (std::vector<int>{0, 20, 40, 60, 80, 100, 120, 140}));
  EXPECT_EQ(queue.size(), 0u);
}

}  // namespace varlen::game::protocol::reliable_test
