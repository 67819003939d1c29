/*
 * Compares the ray tree with a plain slab test over the same boxes, then checks the order of its
 * walk. Boxes are built into a tree, and the callback given to walk() turns each slot back into an
 * index of the input through items(). One test demands that no box the ray meets is missed or
 * shown twice; the other that leaves come nearest first and that the length returned by the
 * callback cuts the ray. The random engines have fixed seeds, so a failure repeats.
 */
#include "torvu-impl/physics/ray_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace torvu::ray_tree_test {
namespace {

using physics::RayBox;
using physics::RayProbe;
using physics::RayTree;

// The ray meets the box within [0, t_max], by an exact slab test in double precision with a
// tolerance for rays that only graze it.
bool meets(const RayBox& box, glm::vec3 origin, glm::vec3 direction, f32 t_max) {
  // t0 and t1 bound the part of the ray still inside the slabs looked at so far. Starting at 0
  // rather than at the first face makes an origin inside the box count as a hit.
  double t0 = 0.0;
  double t1 = t_max;
  for (int axis = 0; axis < 3; ++axis) {
    const double o = origin[axis];
    const double d = direction[axis];
    // A zero component would divide by zero below, and give NaN when the origin lies on a face.
    // The ray keeps its coordinate on this axis, so it is either within the slab for its whole
    // length or misses.
    if (d == 0.0) {
      if (o < box.low[axis] || o > box.high[axis]) return false;
      continue;
    }
    double a = (box.low[axis] - o) / d;
    double b = (box.high[axis] - o) / d;
    // A ray going down the axis enters through the high face: for a slab from 0 to 1, o = 5 and d
    // = -1 give a = 5 and b = 4, swapped to 4 and 5.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t0 <= t1 - 1e-4;
}

// A lane with count 0 leads to a child node and any other is a leaf, so only the former is
// followed. A lone root gives 1. The node is read at once, so the tree must have one.
u32 depth_of(const RayTree& tree, u32 node = 0) {
  const RayTree::Node& n = tree.nodes()[node];
  u32 deepest = 0;
  for (u32 lane = 0; lane < n.lanes; ++lane)
    if (n.count[lane] == 0) deepest = std::max(deepest, depth_of(tree, n.child[lane]));
  return 1 + deepest;
}

struct Layout {
  const char* what;
  std::function<std::vector<RayBox>(std::mt19937&)> boxes;
};

std::vector<RayBox> random_boxes(std::mt19937& random, usize count, f32 spread, f32 size) {
  std::uniform_real_distribution<f32> at(-spread, spread);
  std::uniform_real_distribution<f32> extent(0.0f, size);
  std::vector<RayBox> boxes(count);
  for (RayBox& box : boxes) {
    box.low = {at(random), at(random), at(random)};
    box.high = box.low + glm::vec3(extent(random), extent(random), extent(random));
  }
  return boxes;
}

const std::vector<Layout>& layouts() {
  static const std::vector<Layout> all = {
      {"one box", [](std::mt19937&) { return std::vector<RayBox>{{{-1, -1, -1}, {1, 1, 1}}}; }},
      {"scattered boxes", [](std::mt19937& r) { return random_boxes(r, 500, 20.0f, 3.0f); }},
      {"flat boxes, as triangles of axis-aligned faces have",
       [](std::mt19937& r) {
         std::vector<RayBox> boxes = random_boxes(r, 300, 10.0f, 2.0f);
         // Box 0 loses its extent along X, box 1 along Y, box 2 along Z, box 3 along X again.
         for (usize i = 0; i < boxes.size(); ++i) boxes[i].high[i % 3] = boxes[i].low[i % 3];
         return boxes;
       }},
      {"a large box among small ones",
       [](std::mt19937& r) {
         std::vector<RayBox> boxes = random_boxes(r, 200, 10.0f, 1.0f);
         boxes.push_back({{-40, -1, -40}, {40, 0, 40}});
         return boxes;
       }},
      {"every box in one place",
       [](std::mt19937&) { return std::vector<RayBox>(100, RayBox{{0, 0, 0}, {1, 1, 1}}); }},
      {"sizes growing by half each time",
       [](std::mt19937&) {
         std::vector<RayBox> boxes;
         f32 x = 0.01f;
         // The boxes leave gaps: 0.01 to 0.012, then 0.015 to 0.018. The last starts beyond 200
         // million, so the spacing is very uneven, which tries the depth limit checked below.
         for (int i = 0; i < 60; ++i, x *= 1.5f) boxes.push_back({{x, 0, 0}, {x * 1.2f, 1, 1}});
         return boxes;
       }},
  };
  return all;
}

// Every box the ray meets is shown exactly once, whatever the layout and the ray's direction.
TEST(RayTree, ShowsEveryBoxTheRayMeetsOnce) {
  std::mt19937 random(5);
  std::uniform_real_distribution<f32> any(-25.0f, 25.0f);
  std::uniform_int_distribution<int> axis_of(0, 5);
  for (const Layout& layout : layouts()) {
    SCOPED_TRACE(layout.what);
    const std::vector<RayBox> boxes = layout.boxes(random);
    const RayTree tree(boxes);
    ASSERT_EQ(tree.items().size(), boxes.size());
    EXPECT_LT(depth_of(tree), RayTree::kMaxDepth);
    for (int r = 0; r < 300; ++r) {
      const glm::vec3 origin{any(random), any(random), any(random)};
      glm::vec3 direction{any(random), any(random), any(random)};
      // Some rays along an axis: their zero components must not hide boxes.
      if (r % 3 == 0) {
        const int axis = axis_of(random);
        direction = glm::vec3(0.0f);
        // Values 0 to 2 point up an axis and 3 to 5 down it: 4 gives (0, -1, 0).
        direction[axis % 3] = axis < 3 ? 1.0f : -1.0f;
      }
      const f32 t_max = r % 2 == 0 ? 60.0f : 5.0f;
      std::vector<int> shown(boxes.size(), 0);
      tree.walk(RayProbe(origin, direction), t_max, [&](u32 slot, f32 t) {
        ++shown[tree.items()[slot]];
        // Handing t back unchanged keeps the ray's length, so nothing is cut off and the counts
        // cover the whole walk.
        return t;
      });
      for (usize i = 0; i < boxes.size(); ++i) {
        EXPECT_LE(shown[i], 1) << "box " << i;
        if (meets(boxes[i], origin, direction, t_max)) {
          EXPECT_EQ(shown[i], 1) << "box " << i << " ray " << r;
        }
      }
    }
  }
}

// Leaves come nearest first and a shortened ray stops the walk: boxes in a row along X.
TEST(RayTree, WalksNearestFirstAndStopsWhereTheRayWasShortened) {
  std::vector<RayBox> boxes;
  for (int i = 0; i < 64; ++i) boxes.push_back({{2.0f * i, 0, 0}, {2.0f * i + 1, 1, 1}});
  // Shuffled, so that the order seen below comes from the tree and not from the input.
  std::shuffle(boxes.begin(), boxes.end(), std::mt19937(3));
  const RayTree tree(boxes);
  struct Case {
    const char* what;
    glm::vec3 origin;
    glm::vec3 direction;
  };
  for (const Case& k : {Case{"forwards", {-5, 0.5f, 0.5f}, {1, 0, 0}}, Case{"backwards", {200, 0.5f, 0.5f}, {-1, 0, 0}}}) {
    SCOPED_TRACE(k.what);
    std::vector<f32> starts;
    tree.walk(RayProbe(k.origin, k.direction), 1000.0f, [&](u32 slot, f32 t) {
      starts.push_back(std::abs(boxes[tree.items()[slot]].low.x - k.origin.x));
      return t;
    });
    ASSERT_EQ(starts.size(), boxes.size());
    // Within a leaf of two neighbours the order is free.
    f32 farthest = 0.0f;
    for (const f32 start : starts) {
      // Starts lie 2 apart, so 2.5 lets two neighbours swap (7 then 5 passes, as 5 >= 4.5) but not
      // boxes further apart (9 then 5 fails against 6.5).
      EXPECT_GE(start, farthest - 2.5f);
      farthest = std::max(farthest, start);
    }

    // Shortened to just past the first box hit: nothing farther is shown.
    usize shown = 0;
    tree.walk(RayProbe(k.origin, k.direction), 1000.0f, [&](u32, f32) {
      ++shown;
      // Going forwards the boxes start at distances 5, 7, 9, so 6.5 ends the ray before the
      // second. One more call is allowed for a neighbour in the same leaf.
      return 6.5f;
    });
    EXPECT_LE(shown, 2u);
  }
  EXPECT_TRUE(RayTree(std::vector<RayBox>{}).empty());
}

}  // namespace
}  // namespace torvu::ray_tree_test
