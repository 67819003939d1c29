/*
 * Checks that recycle_front turns the oldest element into the newest without giving up its heap
 * buffer. Vectors serve as elements because their data pointer shows whether the buffer survived
 * the move.
 */
#include "game/vec_deque.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varlen::game {
namespace {

std::vector<int> contents(const VecDeque<std::vector<int>>& q) {
  std::vector<int> firsts;
  for (const auto& v : q) firsts.push_back(v.empty() ? -1 : v.front());
  return firsts;
}

TEST(VecDeque, RecyclingTheFrontKeepsOrderAndTheStorageOfTheElement) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "a full ring" : "a ring with room");
    VecDeque<std::vector<int>> q;
    q.reserve(4);
    // Four elements fill the reserved room, three leave some free; order and buffer must survive
    // in both cases.
    const int count = full ? 4 : 3;
    for (int i = 0; i < count; ++i) q.push_back(std::vector<int>(8, i));
    const int* storage = q.front().data();

    std::vector<int>& slot = q.recycle_front();
    EXPECT_EQ(slot.data(), storage) << "the old front's buffer is the new back's";
    // Three elements fit the capacity of the old eight, so std::vector need not allocate.
    slot.assign(3, 9);
    EXPECT_EQ(slot.data(), storage) << "assigning fewer elements reuses the buffer";
    EXPECT_EQ(&q.back(), &slot);
    EXPECT_EQ(q.size(), static_cast<usize>(count));
    EXPECT_EQ(contents(q), full ? (std::vector<int>{1, 2, 3, 9}) : (std::vector<int>{1, 2, 9}));
  }
}

}  // namespace
}  // namespace varlen::game
