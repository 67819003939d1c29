/*
 * Checks the tree that finds which face of a sphere a direction passes through, from edge list to
 * tree to lookup. The edge order decides which plane splits first, so the expected root normals
 * depend on it. The last test puts the tree into an HrtfSphere and samples it by direction.
 */
#include "torvu-sound/face_bsp.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "sound_test_support.hpp"

namespace torvu::sound {
namespace {

std::vector<Face> octahedron_faces() {
  std::vector<Face> faces;
  const auto& i = test::kOctahedronIndices;
  for (usize k = 0; k < i.size(); k += 3) faces.push_back(Face{i[k], i[k + 1], i[k + 2]});
  return faces;
}

TEST(FaceBspTest, EdgesAreSortedUniqueAndShuffledDeterministically) {
  const std::vector<Face> two{{0, 1, 2}, {2, 1, 3}};
  using E = std::pair<usize, usize>;
  // Six sides give five edges because both faces share 1-2. Each pair holds its smaller index
  // first, while the list order is a fixed shuffle that must repeat on every run.
  EXPECT_EQ(FaceBsp::edges_for_faces(two), (std::vector<E>{{1, 3}, {0, 2}, {1, 2}, {0, 1}, {2, 3}}));
  const auto edges = FaceBsp::edges_for_faces(octahedron_faces());
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(edges[0], (E{1, 5}));
}

TEST(FaceBspTest, TheOctahedronSplitsIntoOneLeafPerFace) {
  auto bsp = FaceBsp::create(octahedron_faces(), test::kOctahedronPoints);
  ASSERT_TRUE(bsp) << bsp.error();
  // Eight leaves that hold a face and seven two-way splits make 15.
  EXPECT_EQ(bsp->nodes.size(), 15u);
  usize leaves = 0;
  for (const FaceBspNode& node : bsp->nodes) {
    if (const auto* leaf = std::get_if<FaceBspNode::Leaf>(&node.value)) leaves += leaf->face ? 1 : 0;
  }
  EXPECT_EQ(leaves, 8u);
  const auto& root = std::get<FaceBspNode::Split>(bsp->nodes[0].value);
  // Edge {1, 5} heads the shuffled list, and the cross product of its points, (-1, 0, 0) x (0, 0,
  // -1), is this normal.
  EXPECT_EQ(root.normal, glm::vec3(0, -1, 0));

  auto pair = FaceBsp::create(std::vector<Face>{{0, 2, 4}, {2, 1, 4}}, test::kOctahedronPoints);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->nodes.size(), 3u);
  // The shared edge 2-4 separates the two faces: +y x +z gives +x.
  EXPECT_EQ(std::get<FaceBspNode::Split>(pair->nodes[0].value).normal, glm::vec3(1, 0, 0));
}

TEST(FaceBspTest, FaceSetsWithoutASplittingEdgeAreRefused) {
  auto single = FaceBsp::create(std::vector<Face>{{0, 2, 4}}, test::kOctahedronPoints);
  ASSERT_FALSE(single);
  EXPECT_TRUE(single.error().starts_with("No more remaining edges,\nnodes: [],\nfaces: [Face { a: 0, b: 2, c: 4 }]"))
      << single.error();
  EXPECT_FALSE(FaceBsp::create({}, test::kOctahedronPoints));
}

TEST(FaceBspTest, LookupBlendsTheFacesPointsWithBarycentricWeights) {
  HrtfSphere sphere;
  // Point i carries i + 1 on the left and ten times that on the right, so a blended value reveals
  // the weights used.
  for (usize i = 0; i < test::kOctahedronPoints.size(); ++i) {
    const f32 v = static_cast<f32>(i + 1);
    sphere.points.push_back(HrtfPoint{test::kOctahedronPoints[i], {Complex{v, -v}}, {Complex{10 * v, 0}}});
  }
  sphere.face_bsp = *FaceBsp::create(octahedron_faces(), test::kOctahedronPoints);
  std::vector<Complex> left;
  std::vector<Complex> right;
  // Towards (1,1,1)/sqrt(3): face (0,2,4), one third each of points 1, 3 and 5 (values 1, 3, 5).
  ASSERT_TRUE(sphere.sample_bilinear(left, right, glm::vec3(1, 1, 1) / std::sqrt(3.0f)));
  EXPECT_NEAR(left[0].real(), 3.0f, 1e-5f);
  EXPECT_NEAR(left[0].imag(), -3.0f, 1e-5f);
  EXPECT_NEAR(right[0].real(), 30.0f, 1e-4f);
  // Straight up: point 4 alone.
  ASSERT_TRUE(sphere.sample_bilinear(left, right, glm::vec3(0, 0, 1)));
  EXPECT_NEAR(left[0].real(), 5.0f, 1e-5f);
  // A weighted point inside face (0,2,4): weights (0.5, 0.3, 0.2) of +x, +y, +z.
  const glm::vec3 p = glm::vec3(0.5f, 0.3f, 0.2f);
  ASSERT_TRUE(sphere.sample_bilinear(left, right, p / glm::length(p)));
  // Normalizing p keeps its ray, which meets the face plane x + y + z = 1 at p again, so the sum
  // is 0.5 + 0.9 + 1.0 = 2.4.
  EXPECT_NEAR(left[0].real(), 0.5f * 1 + 0.3f * 3 + 0.2f * 5, 1e-5f);

  // Marker values show that a miss leaves the caller's earlier response in place.
  std::vector<Complex> kept{Complex{7, 7}};
  std::vector<Complex> kept_right{Complex{8, 8}};
  EXPECT_FALSE(sphere.sample_bilinear(kept, kept_right, glm::vec3(0.0f))) << "a zero direction misses";
  EXPECT_EQ(kept[0], Complex(7, 7));
}

}  // namespace
}  // namespace torvu::sound
