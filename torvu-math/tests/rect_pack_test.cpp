/*
 * Exercises a packer that hands out non-overlapping rectangles from a fixed page by splitting free
 * nodes. Each find_free call changes the node tree, so an answer depends on the requests before
 * it. Fixed sequences pin the exact positions, and a longer pseudo-random run checks the general
 * rules against the node list.
 */
#include "torvu-math/rect_pack.hpp"

#include <gtest/gtest.h>

#include "rect_print.hpp"

#include <optional>
#include <vector>

namespace torvu {
namespace {

using R = Rect<usize>;

// One call to find_free and its answer; nullopt means that the request must be refused.
struct Request {
  usize w, h;
  std::optional<R> expected;
};

TEST(RectPacker, NewPackerIsOneFreeRoot) {
  const RectPacker<usize> packer(16, 8);
  ASSERT_EQ(packer.nodes().size(), 1u);
  EXPECT_EQ(packer.root(), 0u);
  // Naming just the bounds leaves the other node members at their defaults, so this also checks
  // that the root starts neither filled nor split.
  EXPECT_EQ(packer.nodes()[0], (RectPackNode<usize>{R(0, 0, 16, 8)}));
  EXPECT_EQ(packer.nodes()[0].left, RectPackNode<usize>::NONE);
  EXPECT_EQ(packer.width(), 16u);
  EXPECT_EQ(packer.height(), 8u);
}

// A request is placed at the top left of a free node and the rest is cut along one axis. Taking 4
// x 10 from 10 x 10 leaves 6 in width and 0 in height, so the cut is vertical and (4, 0, 6, 10)
// stays free.
TEST(RectPacker, RequestSequences) {
  struct Case {
    const char* what;
    usize width, height;
    std::vector<Request> requests;
  };
  const Case cases[] = {
      {"exact fit, then full", 4, 4, {{4, 4, R(0, 0, 4, 4)}, {1, 1, std::nullopt}}},
      {"vertical cut", 10, 10, {{4, 10, R(0, 0, 4, 10)}, {6, 10, R(4, 0, 6, 10)}, {1, 1, std::nullopt}}},
      // Equal leftovers cut horizontally into (0, 0, 10, 3) and (0, 3, 10, 7). The third request is
      // served from the root, in the strip beside the first two.
      {"every request from the root",
       10,
       10,
       {{3, 3, R(0, 0, 3, 3)}, {3, 3, R(3, 0, 3, 3)}, {4, 3, R(6, 0, 4, 3)}, {1, 1, R(0, 3, 1, 1)}}},
      {"too large, then from the root",
       10,
       10,
       {{11, 1, std::nullopt}, {1, 11, std::nullopt}, {5, 5, R(0, 0, 5, 5)}}},
      {"horizontal cut", 10, 10, {{10, 4, R(0, 0, 10, 4)}, {10, 6, R(0, 4, 10, 6)}, {10, 1, std::nullopt}}},
      {"rows of squares",
       4,
       2,
       {{2, 2, R(0, 0, 2, 2)},
        {1, 1, R(2, 0, 1, 1)},
        {1, 1, R(3, 0, 1, 1)},
        {1, 1, R(2, 1, 1, 1)},
        {1, 1, R(3, 1, 1, 1)},
        {1, 1, std::nullopt}}},
  };
  for (const auto& c : cases) {
    // Each case needs its own packer, while the requests within a case must share one and run in
    // order.
    RectPacker<usize> packer(c.width, c.height);
    for (usize i = 0; i < c.requests.size(); ++i) {
      const auto& r = c.requests[i];
      EXPECT_EQ(packer.find_free(r.w, r.h), r.expected) << c.what << ", request " << i;
    }
  }
}

bool overlap(const R& a, const R& b) {
  // Edges are half-open, so neighbours may touch: (0, 0, 4, 10) and (4, 0, 6, 10) do not overlap
  // because 4 < 4 is false.
  return a.x() < b.x() + b.w() && b.x() < a.x() + a.w() && a.y() < b.y() + b.h() && b.y() < a.y() + a.h();
}

// Glyph-like requests of varied sizes into a small page: every answer lies inside the page and
// overlaps no earlier one, and "none" comes only when no free node can hold the request.
TEST(RectPacker, AnswersAreDisjointAndNoneMeansNoFreeNodeFits) {
  RectPacker<usize> packer(64, 64);
  std::vector<R> given;
  u32 seed = 12345;
  auto next = [&seed](u32 range) {
    // Unsigned arithmetic wraps, so the fixed seed gives the same sequence on every run. The
    // result is taken from the high bits, as the low bits of such a generator repeat quickly;
    // next(12) yields 1 to 12.
    seed = seed * 1103515245u + 12345u;
    return static_cast<usize>((seed >> 16) % range) + 1;
  };
  usize refused = 0;
  for (int i = 0; i < 400; ++i) {
    const usize w = next(12);
    const usize h = next(12);
    const auto r = packer.find_free(w, h);
    if (!r) {
      ++refused;
      // After a refusal, no node that is neither filled nor split may be large enough in both
      // directions.
      for (const auto& node : packer.nodes()) {
        const bool free = !node.filled && !node.split;
        EXPECT_FALSE(free && node.bounds.w() >= w && node.bounds.h() >= h)
            << "request " << i << " (" << w << " x " << h << ") refused although " << node.bounds.debug()
            << " is free";
      }
      continue;
    }
    ASSERT_EQ(r->w(), w);
    ASSERT_EQ(r->h(), h);
    ASSERT_LE(r->x() + w, 64u);
    ASSERT_LE(r->y() + h, 64u);
    for (const auto& other : given)
      ASSERT_FALSE(overlap(*r, other)) << r->debug() << " and " << other.debug();
    given.push_back(*r);
  }
  // Guards against an empty check: the run must have reached both the placing and the refusing
  // branch.
  EXPECT_GT(given.size(), 20u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace torvu
