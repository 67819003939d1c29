/*
 * Checks the shape of the octree, when splitting stops, and which triangles point and ray queries
 * return. Nodes sit in one flat list of leaves and branches, and a branch names its eight children
 * by index, so the helpers walk the tree through those indices. Small hand-made meshes pin down
 * single rules, such as the leaf size, shared faces and the depth limit. The last test builds a
 * large mesh and compares it node by node with a plain recursive build that spells out the same
 * rules.
 */
#include "torvu-math/octree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

#include "torvu-math/triangle_definition.hpp"

namespace torvu {
namespace {

// The amount by which the root box is widened on each side; the expected bounds below use the same
// value.
constexpr f32 eps = std::numeric_limits<f32>::epsilon();

// A wrong index or a branch where a leaf is expected throws, so the test fails instead of reading
// some other node.
const OctreeLeaf& leaf_at(const Octree& tree, usize i) { return std::get<OctreeLeaf>(tree.nodes().at(i)); }
const OctreeBranch& branch_at(const Octree& tree, usize i) {
  return std::get<OctreeBranch>(tree.nodes().at(i));
}

// The second argument is a count, not an end: (15, 5) gives 15 to 19.
std::vector<u32> iota_list(u32 first, u32 count) {
  std::vector<u32> out(count);
  std::iota(out.begin(), out.end(), first);
  return out;
}

// Direction of octant k: bit 0 selects +x, bit 1 +z, bit 2 +y.
glm::vec3 octant_sign(usize k) {
  // The bits run x, z, y, while the vector is x, y, z, so bit 2 goes in the middle. Octant 6 has
  // bits 1 and 2 set and gives (−1, 1, 1).
  return {(k & 1) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f};
}

// Five small triangles inside each octant of the cube from −1 to 1, octant by octant: triangles
// 5k to 5k + 4 lie in octant k, and together they reach every face of the cube.
std::vector<OctreeTriangle> five_per_octant() {
  std::vector<OctreeTriangle> out;
  for (usize k = 0; k < 8; ++k) {
    const glm::vec3 s = octant_sign(k);
    for (int j = 0; j < 5; ++j) {
      // Runs from 0.2 to 0.6. The smallest coordinate stays clear of the centre planes, and the
      // largest, 0.6 + 0.4, reaches the faces. The 40 triangles exceed the 32 of a leaf, so the
      // box splits, and the mirrored signs keep its centre at 0.
      const f32 a = 0.2f + 0.1f * static_cast<f32>(j);
      out.push_back(
          {s * glm::vec3(a, a, a), s * glm::vec3(a + 0.4f, a, a), s * glm::vec3(a, a + 0.4f, a + 0.4f)});
    }
  }
  return out;
}

// A single small triangle at `at`, for building counts.
OctreeTriangle dot_at(glm::vec3 at) { return {at, at + glm::vec3(0.01f, 0, 0), at + glm::vec3(0, 0.01f, 0)}; }

// Returns the greatest depth of a leaf below the node and writes that leaf's triangle count to
// deepest_count. Among equally deep leaves the first in octant order counts.
usize leaf_depth_max(const Octree& tree, usize node, usize depth, usize& deepest_count) {
  if (const auto* leaf = std::get_if<OctreeLeaf>(&tree.nodes()[node])) {
    deepest_count = leaf->indices.size();
    return depth;
  }
  usize best = depth;
  for (const usize child : branch_at(tree, node).leaves) {
    // Each child reports into its own count, so that a shallower child visited later cannot
    // overwrite the count of the deepest leaf.
    usize count = 0;
    const usize d = leaf_depth_max(tree, child, depth + 1, count);
    if (d > best) {
      best = d;
      deepest_count = count;
    }
  }
  return best;
}

TEST(Octree, NoTrianglesIsOneEmptyLeaf) {
  for (const Octree& tree : {Octree(), Octree(std::span<const OctreeTriangle>{})}) {
    ASSERT_EQ(tree.nodes().size(), 1u);
    EXPECT_EQ(tree.root(), 0u);
    EXPECT_TRUE(leaf_at(tree, 0).indices.empty());
    EXPECT_EQ(leaf_at(tree, 0).bounds, AxisAlignedBoundingBox::empty());
  }
  // The empty box is inverted, with its min at the largest f32 and its max at the lowest, so the
  // first point added sets both ends.
  EXPECT_EQ(
      Octree().debug(),
      "Octree { nodes: [Leaf { indices: [], bounds: AxisAlignedBoundingBox { min: [[3.4028235e38, "
      "3.4028235e38, 3.4028235e38]], max: [[-3.4028235e38, -3.4028235e38, -3.4028235e38]] } }], root: 0 }");
}

TEST(Octree, ThirtyTwoTrianglesStayOneWidenedLeaf) {
  std::vector<OctreeTriangle> triangles;
  for (int i = 0; i < 32; ++i)
    triangles.push_back(dot_at({static_cast<f32>(i), 0.5f * static_cast<f32>(i % 3), 2}));
  const Octree tree(triangles);
  ASSERT_EQ(tree.nodes().size(), 1u);
  EXPECT_EQ(tree.root(), 0u);
  EXPECT_EQ(leaf_at(tree, 0).indices, iota_list(0, 32));
  const auto& b = leaf_at(tree, 0).bounds;
  // The expected values use the same f32 sums as the widening, because some of them round away: 2
  // + eps is 2 again, while 2 − eps is a different number.
  EXPECT_EQ(b.min, glm::vec3(0.0f - eps, 0.0f - eps, 2.0f - eps));
  EXPECT_EQ(b.max, glm::vec3(31.01f + eps, 1.01f + eps, 2.0f + eps));
}

TEST(Octree, ThirtyThreeTrianglesSplitOnce) {
  std::vector<OctreeTriangle> triangles;
  for (int i = 0; i < 33; ++i) triangles.push_back(dot_at({static_cast<f32>(i), static_cast<f32>(i % 4), 0}));
  const Octree tree(triangles);
  // Eight leaves and one branch. Children are stored before their branch, which puts the root at
  // the last index, 8.
  ASSERT_EQ(tree.nodes().size(), 9u);
  EXPECT_EQ(tree.root(), 8u);
  const auto& root = branch_at(tree, 8);
  EXPECT_EQ(root.leaves, (std::array<usize, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
  // The children cover the root box: octant 0 from its min to the centre, octant 7 from the
  // centre to its max.
  const glm::vec3 c = root.bounds.center();
  EXPECT_EQ(leaf_at(tree, 0).bounds, AxisAlignedBoundingBox::from_min_max(root.bounds.min, c));
  EXPECT_EQ(leaf_at(tree, 7).bounds, AxisAlignedBoundingBox::from_min_max(c, root.bounds.max));
  EXPECT_EQ(leaf_at(tree, 1).bounds.min, glm::vec3(c.x, root.bounds.min.y, root.bounds.min.z));
  EXPECT_EQ(leaf_at(tree, 2).bounds.min, glm::vec3(root.bounds.min.x, root.bounds.min.y, c.z));
  EXPECT_EQ(leaf_at(tree, 4).bounds.min, glm::vec3(root.bounds.min.x, c.y, root.bounds.min.z));
}

TEST(Octree, EachOctantGetsItsOwnTriangles) {
  const auto triangles = five_per_octant();
  const Octree tree(triangles);
  ASSERT_EQ(tree.nodes().size(), 9u);
  ASSERT_EQ(tree.root(), 8u);
  const auto& root = branch_at(tree, 8);
  // The comparison is exact because the mirrored mesh gives opposite bounds that cancel. A shifted
  // centre would change which octants the touching cases reach.
  EXPECT_EQ(root.bounds.center(), glm::vec3(0.0f));
  for (usize k = 0; k < 8; ++k) {
    EXPECT_EQ(leaf_at(tree, root.leaves[k]).indices, iota_list(static_cast<u32>(5 * k), 5)) << "octant " << k;
  }
}

TEST(Octree, TouchingTrianglesGoToEveryOctantTheyTouch) {
  auto triangles = five_per_octant();
  struct Case {
    OctreeTriangle triangle;
    std::set<usize> octants;
    const char* what;
  };
  // Octants include their faces, so contact at a single coordinate is enough. The first triangle
  // covers x from 0 to 0.5 and meets octant 6, which ends at x = 0, as well as octant 7.
  const Case cases[] = {
      {{glm::vec3(0, 0.3f, 0.3f), glm::vec3(0.5f, 0.3f, 0.3f), glm::vec3(0.5f, 0.5f, 0.5f)},
       {6, 7},
       "touches the face x = 0 of octant 6"},
      {{glm::vec3(0, 0, 0.3f), glm::vec3(0.5f, 0.5f, 0.3f), glm::vec3(0.5f, 0.5f, 0.5f)},
       {2, 3, 6, 7},
       "touches the edge x = y = 0"},
      {{glm::vec3(0, 0, 0), glm::vec3(0.5f, 0.5f, 0.5f), glm::vec3(0.5f, 0.6f, 0.5f)},
       {0, 1, 2, 3, 4, 5, 6, 7},
       "a vertex at the centre"},
      {{glm::vec3(-0.3f, -0.3f, -0.3f), glm::vec3(-0.5f, -0.3f, -0.3f), glm::vec3(-0.3f, -0.5f, -0.3f)},
       {0},
       "well inside octant 0"},
  };
  for (const auto& c : cases) triangles.push_back(c.triangle);
  const Octree tree(triangles);
  const auto& root = branch_at(tree, tree.root());
  for (usize i = 0; i < std::size(cases); ++i) {
    // The cases were appended after the 40 base triangles, so case i has index 40 + i.
    const u32 index = static_cast<u32>(40 + i);
    std::set<usize> found;
    for (usize k = 0; k < 8; ++k) {
      const auto& list = leaf_at(tree, root.leaves[k]).indices;
      if (std::find(list.begin(), list.end(), index) != list.end()) found.insert(k);
    }
    EXPECT_EQ(found, cases[i].octants) << cases[i].what;
  }
}

TEST(Octree, SplittingEndsWhenItSeparatesNothing) {
  // Repeated triangles: every octant would keep all of them, so the box is not split.
  const std::vector<OctreeTriangle> same(
      100, OctreeTriangle{glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 1)});
  // Eight octants would hold 800 entries in all, above the limit of four times the 100 triangles
  // that reference_build spells out.
  const Octree repeated(same);
  ASSERT_EQ(repeated.nodes().size(), 1u);
  EXPECT_EQ(leaf_at(repeated, 0).indices, iota_list(0, 100));

  // A quarter fan around a corner vertex: each split towards the vertex drops only a few
  // triangles, so splitting on until the depth limit copied them into millions of nodes.
  std::vector<OctreeTriangle> corner_fan;
  for (int i = 0; i < 200; ++i) {
    // The 200 steps add up to 1.5 radians, just under a quarter turn, so x and z stay positive and
    // the shared vertex is the lowest corner of the box.
    const f32 a = 0.0075f * static_cast<f32>(i);
    corner_fan.push_back({glm::vec3(0), glm::vec3(std::cos(a), 0.1f, std::sin(a)),
                          glm::vec3(std::cos(a + 0.0075f), 0.2f, std::sin(a + 0.0075f))});
  }
  const Octree corner_tree(corner_fan);
  // 73 is 1 + 8 + 64, the size of a tree with two full levels of splits.
  EXPECT_LE(corner_tree.nodes().size(), 73u);
  std::vector<u32> at_vertex;
  corner_tree.point_query(glm::vec3(0), at_vertex);
  // Stopping early must not lose triangles: the query at the shared vertex still returns each of
  // them once, in ascending order.
  EXPECT_EQ(at_vertex, iota_list(0, 200));

  // A fan of 60 triangles around one vertex: the octant holding the vertex keeps all of them.
  std::vector<OctreeTriangle> fan;
  for (int i = 0; i < 60; ++i) {
    const f32 a = 2.0f * 3.14159265f * static_cast<f32>(i) / 60.0f;
    const f32 b = 2.0f * 3.14159265f * static_cast<f32>(i + 1) / 60.0f;
    fan.push_back({glm::vec3(0.3f, 0.2f, 0.1f), glm::vec3(std::cos(a), 0, std::sin(a)),
                   glm::vec3(std::cos(b), 0, std::sin(b))});
  }
  const Octree fan_tree(fan);
  std::vector<u32> found;
  fan_tree.point_query({0.3f, 0.2f, 0.1f}, found);
  EXPECT_EQ(found, iota_list(0, 60));
  usize deepest = 0;
  EXPECT_LE(leaf_depth_max(fan_tree, fan_tree.root(), 0, deepest), 3u);
}

TEST(Octree, SplittingEndsAtTheDepthLimit) {
  // Triangles closing in on the origin: each split towards it drops about one of them, so
  // without a limit the tree would go some forty levels deep.
  std::vector<OctreeTriangle> triangles;
  for (int i = 0; i < 80; ++i) {
    // Powers of two from 1 down to 2^−79 are exact in f32, so each triangle sits at half the
    // distance of the one before.
    const f32 d = std::ldexp(1.0f, -i);
    triangles.push_back({glm::vec3(d), glm::vec3(d * 1.1f, d, d), glm::vec3(d, d * 1.1f, d)});
  }
  triangles.push_back({glm::vec3(0), glm::vec3(-1e-30f, 0, 0), glm::vec3(0, -1e-30f, 0)});
  const Octree tree(triangles);
  usize deepest_count = 0;
  EXPECT_EQ(leaf_depth_max(tree, tree.root(), 0, deepest_count), Octree::MAX_DEPTH);
  // At the depth limit a leaf may hold more than MAX_LEAF_TRIANGLES, so that constant is no upper
  // bound on the length of a leaf's list.
  EXPECT_GT(deepest_count, Octree::MAX_LEAF_TRIANGLES);
  // Each level of the chain adds eight children, and the root is the one extra node.
  EXPECT_LE(tree.nodes().size(), 8 * Octree::MAX_DEPTH + 1);  // one chain of branches
}

TEST(Octree, PointAndRayQueries) {
  const auto triangles = five_per_octant();
  const Octree tree(triangles);
  struct PointCase {
    glm::vec3 point;
    std::vector<u32> expected;
  };
  // A query returns the whole list of each leaf it reaches, without testing the triangles
  // themselves. A point on a shared face reaches both sides: (0.5, 0, 0.5) lies between octants 3
  // and 7 and gives 15 to 19 and 35 to 39.
  const PointCase points[] = {
      {{-0.5f, -0.5f, -0.5f}, iota_list(0, 5)},
      {{0.5f, -0.5f, 0.5f}, iota_list(15, 5)},  // octant 3: upper x, upper z
      {{-0.5f, 0.5f, -0.5f}, iota_list(20, 5)},
      {{0, 0, 0}, iota_list(0, 40)},  // every octant's corner
      {{0.5f, 0, 0.5f},
       [] {
         auto v = iota_list(15, 5);
         auto w = iota_list(35, 5);
         v.insert(v.end(), w.begin(), w.end());
         return v;
       }()},
      {{2, 0, 0}, {}},
  };
  // Reused between queries without clearing, so each query has to replace the old contents;
  // leftovers would fail the next case.
  std::vector<u32> found;
  for (const auto& c : points) {
    tree.point_query(c.point, found);
    EXPECT_EQ(found, c.expected) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
  struct RayCase {
    Ray ray;
    std::vector<u32> expected;
    const char* what;
  };
  // A ray counts only forwards from its origin: starting inside octant 7 towards +x leaves octant
  // 6 out, and starting beyond the tree and pointing away finds nothing.
  const RayCase rays[] = {
      {{{-3, 0.5f, 0.5f}, {1, 0, 0}},
       [] {
         auto v = iota_list(30, 10);
         return v;
       }(),
       "through octants 6 and 7"},
      {{{0.5f, 0.5f, 0.5f}, {1, 0, 0}}, iota_list(35, 5), "from inside octant 7 outwards"},
      {{{-0.5f, -3, -0.5f}, {0, 1, 0}},
       [] {
         auto v = iota_list(0, 5);
         auto w = iota_list(20, 5);
         v.insert(v.end(), w.begin(), w.end());
         return v;
       }(),
       "up through octants 0 and 4"},
      {{{-3, 5, 0.5f}, {1, 0, 0}}, {}, "above the tree"},
      {{{3, 0.5f, 0.5f}, {1, 0, 0}}, {}, "pointing away"},
  };
  for (const auto& c : rays) {
    tree.ray_query(c.ray, found);
    EXPECT_EQ(found, c.expected) << c.what;
  }
  Octree().ray_query({{0, 0, 0}, {1, 0, 0}}, found);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace torvu

namespace torvu {
namespace {

// The build as the rules read, one plain list per box: the tree a large mesh gets, with its
// octants built side by side and laid out afterwards, must equal it node for node.
usize reference_build(std::vector<OctreeNode>& nodes, std::span<const OctreeTriangle> triangles,
                      const AxisAlignedBoundingBox& box, const std::vector<u32>& list, usize parent_count,
                      usize depth) {
  // Used for each of the stop rules, so an unsplit box keeps its full list in the order it was
  // given.
  const auto leaf = [&] {
    nodes.push_back(OctreeLeaf{list, box});
    return nodes.size() - 1;
  };
  // The second rule ends a branch whose child received everything its parent had, since splitting
  // again would separate nothing.
  if (list.size() <= Octree::MAX_LEAF_TRIANGLES || list.size() == parent_count || depth >= Octree::MAX_DEPTH)
    return leaf();
  const glm::vec3 c = box.center();
  std::array<std::vector<u32>, 8> children;
  std::array<AxisAlignedBoundingBox, 8> octants;
  // Counts a triangle once for each octant that takes it, so the sum can exceed the length of the
  // list.
  usize dealt = 0;
  for (usize k = 0; k < 8; ++k) {
    const bool upper[3] = {(k & 1) != 0, (k & 4) != 0, (k & 2) != 0};
    for (int a = 0; a < 3; ++a) {
      octants[k].min[a] = upper[a] ? c[a] : box.min[a];
      octants[k].max[a] = upper[a] ? box.max[a] : c[a];
    }
    for (const u32 i : list) {
      bool overlaps = true;
      for (int a = 0; a < 3; ++a) {
        const f32 lo = std::min({triangles[i][0][a], triangles[i][1][a], triangles[i][2][a]});
        const f32 hi = std::max({triangles[i][0][a], triangles[i][1][a], triangles[i][2][a]});
        const f32 bc = (octants[k].min[a] + octants[k].max[a]) * 0.5f;
        const f32 bh = (octants[k].max[a] - octants[k].min[a]) * 0.5f;
        // The strict comparison keeps triangles that only touch: x from 0 to 0.5 against an octant
        // from −1 to 0 gives a distance of 0.75 and a reach of 0.25 + 0.5 = 0.75. It is also false
        // when a side is NaN, so such an axis never rules a triangle out.
        if (std::fabs((lo + hi) * 0.5f - bc) > (hi - lo) * 0.5f + bh) overlaps = false;
      }
      if (overlaps) children[k].push_back(i);
    }
    dealt += children[k].size();
  }
  // Checked only after all eight octants are filled, as it needs their total. With 60 triangles,
  // up to 240 entries still allow a split.
  if (dealt > 4 * list.size()) return leaf();
  OctreeBranch branch{box, {}};
  for (usize k = 0; k < 8; ++k)
    branch.leaves[k] = reference_build(nodes, triangles, octants[k], children[k], list.size(), depth + 1);
  // Pushed after its children, so a branch always has a higher index than they do. The comparison
  // of node lists depends on this order.
  nodes.push_back(branch);
  return nodes.size() - 1;
}

TEST(Octree, ALargeMeshGetsTheTreeOfThePlainBuild) {
  // A bumpy grid of 20 000 triangles, with a few long ones across it and a repeated one.
  std::vector<glm::vec3> vertices;
  std::vector<TriangleDefinition> grid;
  constexpr u32 side = 100;
  for (u32 z = 0; z <= side; ++z)
    for (u32 x = 0; x <= side; ++x)
      vertices.emplace_back(static_cast<f32>(x), std::sin(0.37f * static_cast<f32>(x * z)),
                            static_cast<f32>(z) * 0.7f);
  for (u32 z = 0; z < side; ++z)
    for (u32 x = 0; x < side; ++x) {
      // The four corners of a grid cell, with 101 vertices to a row: x = 2, z = 1 gives a = 103, b
      // = 104, c = 204 and d = 205.
      const u32 a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
      grid.push_back({{a, c, d}});
      grid.push_back({{d, b, a}});
    }
  for (u32 i = 0; i < 40; ++i) grid.push_back({{i, 10000 - i * 7, 5000 + i}});
  // Forty copies exceed the 32 of a leaf, so the boxes around them have to end on one of the other
  // stop rules.
  for (u32 i = 0; i < 40; ++i) grid.push_back({{3, 4, 105}});

  // Corners that are not numbers, or infinite, reach the box tests and the bounds.
  const u32 nan_corner = static_cast<u32>(vertices.size());
  vertices.emplace_back(std::numeric_limits<f32>::quiet_NaN(), 0.5f, 3.0f);
  const u32 infinite_corner = static_cast<u32>(vertices.size());
  vertices.emplace_back(2.0f, -std::numeric_limits<f32>::infinity(), 1.0f);
  std::vector<TriangleDefinition> with_nan = grid;
  for (u32 i = 0; i < 3; ++i) with_nan.push_back({{i * 50, nan_corner, i * 50 + 1}});
  std::vector<TriangleDefinition> with_infinity = grid;
  with_infinity.push_back({{7, 8, infinite_corner}});

  struct Case {
    const char* what;
    // A reference, so the lists must outlive the loop; they are locals of the test.
    const std::vector<TriangleDefinition>& indexed;
  };
  for (const Case& c : {Case{"grid", grid}, Case{"a corner not a number", with_nan},
                        Case{"an infinite corner", with_infinity}}) {
    std::vector<OctreeTriangle> corners;
    for (const auto& t : c.indexed) corners.push_back({vertices[t[0]], vertices[t[1]], vertices[t[2]]});

    const Octree tree(corners);
    AxisAlignedBoundingBox bounds;
    for (const auto& t : corners)
      for (const auto& v : t) bounds.add_point(v);
    bounds.inflate(eps);
    std::vector<u32> all(corners.size());
    std::iota(all.begin(), all.end(), 0u);
    std::vector<OctreeNode> want;
    // The parent count is one more than the list, since an equal count would make the root a leaf
    // at once.
    const usize root = reference_build(want, corners, bounds, all, all.size() + 1, 0);
    EXPECT_EQ(tree.root(), root) << c.what;
    // Compares inside EXPECT_TRUE so that a failure prints the two node counts rather than
    // thousands of nodes.
    EXPECT_TRUE(tree.nodes() == want) << c.what << ": " << tree.nodes().size() << " nodes, want " << want.size();

    // Builds from indices and shared vertices rather than copied corners, and has to reach the
    // same nodes in the same order.
    const Octree from_indices(c.indexed, vertices);
    EXPECT_EQ(from_indices.root(), root) << c.what;
    EXPECT_TRUE(from_indices.nodes() == want) << c.what << ": the indexed mesh gives the same tree";
  }
}

}  // namespace
}  // namespace torvu
