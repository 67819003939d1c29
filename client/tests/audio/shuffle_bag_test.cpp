/*
 * Checks a picker whose whole state is a 32-bit number and the last pick. A pick adds a constant
 * to the number, mixes it with `fmix32`, stores the mix as the new state and reduces it to an
 * index. Once there is a last pick, the draw is over one variant fewer and steps over that one, so
 * no variant repeats at once.
 */
#include "client/audio/shuffle_bag.hpp"

#include <gtest/gtest.h>

namespace varlen::client {
namespace shuffle_bag_test {

TEST(ShuffleBag, TheFinaliserIsMurmurHash3s) {
  // Zero maps to itself, so without the added constant a zero state would never change.
  EXPECT_EQ(fmix32(0), 0u);
  EXPECT_EQ(fmix32(1), 0x514E28B7u);
}

TEST(ShuffleBag, TheFirstPickIsTheMixedStateModuloTheCount) {
  ShuffleBag bag(0xC4E57A01);
  // The sum wraps at 32 bits, here to 0x631CF3BA.
  const u32 mixed = fmix32(0xC4E57A01u + 0x9E3779B9u);
  EXPECT_EQ(bag.pick(5), mixed % 5);
  EXPECT_EQ(bag.rng, mixed);
  EXPECT_EQ(bag.last, static_cast<u8>(mixed % 5));
}

TEST(ShuffleBag, NoVariantComesTwiceInARow) {
  for (const usize n : {2u, 3u, 4u, 7u}) {
    ShuffleBag bag(0xF0075752);
    std::vector<usize> counts(n, 0);
    std::optional<usize> previous;
    for (int i = 0; i < 2000; ++i) {
      const usize pick = bag.pick(n);
      ASSERT_LT(pick, n);
      ASSERT_NE(previous, pick) << "n " << n << " at " << i;
      previous = pick;
      ++counts[pick];
    }
    // The bound is half an even share: for 7 variants, 2000 / 7 / 2 = 142 picks.
    for (usize v = 0; v < n; ++v) EXPECT_GT(counts[v], 2000 / n / 2) << "variant " << v << " of " << n;
  }
  // Two variants simply alternate.
  ShuffleBag bag(0x4E604E60);
  const usize first = bag.pick(2);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(bag.pick(2), (first + i) % 2);
}

TEST(ShuffleBag, APickAfterALastOneSkipsOverIt) {
  struct Case {
    u32 rng;
    usize expected;
  };
  // mix(0) leaves 2 by 4, mix(5) leaves 1.
  for (const Case& c : {Case{0, 3}, Case{5, 1}}) {
    ShuffleBag bag(c.rng);
    ASSERT_EQ(fmix32(c.rng + 0x9E3779B9u) % 4, c.expected == 3 ? 2u : 1u);
    bag.last = 2;
    // With 2 as the last pick, a draw of 2 moves up to 3, while 1 lies below it and stays.
    EXPECT_EQ(bag.pick(5), c.expected);
    EXPECT_EQ(bag.last, static_cast<u8>(c.expected));
  }
}

TEST(ShuffleBag, TheSequenceOfASeedIsTheSameInEveryRun) {
  ShuffleBag bag(0x5EED0005u);
  std::vector<usize> picks;
  for (int i = 0; i < 12; ++i) picks.push_back(bag.pick(5));
  EXPECT_EQ(picks, (std::vector<usize>{3, 0, 4, 3, 0, 4, 1, 0, 3, 0, 4, 2}));
}

}  // namespace shuffle_bag_test
}  // namespace varlen::client
