/*
 * Checks how collider shapes become native physics shapes: primitive sizes pass through or are
 * refused, meshes are gathered into one triangle list with shared vertices, and terrain chunks are
 * stitched into one height field. A refusal comes back as an empty optional, not as a substitute
 * shape. The gathering and stitching steps are also called directly, so that their vertices,
 * indices and heights can be compared by value. Tests that read mesh geometry step their scene
 * after placing the nodes and before converting.
 */
#include "torvu-impl/physics/shape_conversion.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>

#include "physics/physics_test_support.hpp"

namespace torvu::shape_conversion_test {
namespace {

using namespace physics_testing;

const glm::mat4 kIdentity(1.0f);

// The optional must hold a shape, since it is dereferenced unchecked; a description of another
// kind makes std::get throw, which fails the test. The result is a reference, so with a temporary
// argument it must be used within the same full expression.
template <class Desc>
const Desc& description_of(const std::optional<physics::SharedShape>& shape) {
  return std::get<Desc>((*shape)->description());
}

TEST(ShapeConversion, PrimitivesAsTheyAreAndNegativeSizesRefused) {
  PhysicsScene s;
  const NodePool& nodes = s.graph.pool();
  const Handle<Node> none;
  EXPECT_EQ(description_of<physics::BallDesc>(
                collider_shape_into_native_shape(ColliderShape::ball(2), kIdentity, none, nodes))
                .radius,
            2.0f);
  const auto capsule = collider_shape_into_native_shape(ColliderShape::capsule({0, 1, 0}, {0, 3, 0}, 0.25f),
                                                        kIdentity, none, nodes);
  EXPECT_EQ(description_of<physics::CapsuleDesc>(capsule).end, glm::vec3(0, 3, 0));
  EXPECT_TRUE((*capsule)->is_convex());
  // Scale and node transforms play no part for primitives.
  EXPECT_EQ(description_of<physics::CuboidDesc>(collider_shape_into_native_shape(
                                                    ColliderShape::cuboid({1, 2, 3}),
                                                    glm::scale(kIdentity, {5, 5, 5}), none, nodes))
                .half_extents,
            glm::vec3(1, 2, 3));
  // A plain `size < 0` check would miss two of these: -0.0f compares equal to zero, and any
  // ordered comparison with NaN is false.
  for (const ColliderShape& bad : {ColliderShape::cylinder(-0.0f, 1), ColliderShape::cylinder(1, -1),
                                   ColliderShape::ball(-1), ColliderShape::cuboid({1, -1, 1}),
                                   ColliderShape::cone(std::numeric_limits<f32>::quiet_NaN(), 1)}) {
    EXPECT_FALSE(collider_shape_into_native_shape(bad, kIdentity, none, nodes));
  }
}

TEST(ShapeConversion, TrianglesOfMeshesInTheCollidersSpace) {
  PhysicsScene s;
  const Handle<Node> mesh = s.mesh("Mesh", {surface_of({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}})}, {10, 0, 0});
  s.graph[mesh].base_mut().local_transform_mut().set_scale({2, 2, 2});
  // Stepped after the scale is set, so that the gathered vertices reflect it.
  s.step();
  // The collider sits at (10, 0, 0) too: its inverse transform cancels the mesh's position, not
  // its scale.
  const glm::mat4 inverse = glm::translate(kIdentity, {-10, 0, 0});
  const physics::TriMeshData data = gather_triangles(std::vector{GeometrySource{mesh}}, inverse, s.graph.pool());
  // The vertex (1, 0, 0) is scaled to (2, 0, 0), placed at (12, 0, 0) in the world, then brought
  // back to (2, 0, 0) by the inverse.
  EXPECT_EQ(data.vertices, (std::vector<glm::vec3>{{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}));
  ASSERT_EQ(data.triangles.size(), 1u);

  // Two surfaces sharing an edge at identical positions share those vertices.
  const Handle<Node> pair = s.mesh("Pair", {surface_of({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}}),
                                            surface_of({{1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2}})});
  s.step();
  const physics::TriMeshData shared = gather_triangles(std::vector{GeometrySource{pair}}, kIdentity, s.graph.pool());
  EXPECT_EQ(shared.vertices.size(), 4u);
  // Of the second surface's corners, (1, 0, 0) and (0, 0, 1) already have indices 1 and 2; only
  // (1, 0, 1) is new and becomes 3.
  EXPECT_EQ(shared.triangles[1], (std::array<u32, 3>{1, 3, 2}));

  // Out-of-range indices and dead or wrong-kind sources are skipped.
  const Handle<Node> broken = s.mesh("Broken", {surface_of({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 7}, {0, 1, 2}})});
  const Handle<Node> pivot = s.graph.add_node(Node(Pivot()));
  s.step();
  const physics::TriMeshData skipped = gather_triangles(
      std::vector{GeometrySource{broken}, GeometrySource{pivot}, GeometrySource{Handle<Node>(999, 1)}}, kIdentity,
      s.graph.pool());
  // Index 7 drops its own triangle only: {0, 1, 2} of the same surface survives, and the two bad
  // sources after it add nothing.
  EXPECT_EQ(skipped.triangles.size(), 1u);
}

TEST(ShapeConversion, ATriangleMeshWithoutTrianglesMakesNoShape) {
  PhysicsScene s;
  const Handle<Node> pivot = s.graph.add_node(Node(Pivot()));
  // The warning is said once per collider handle and text, for the whole process: a name of this
  // run's own keeps a repeated run from finding it said already.
  static int run = 0;
  const std::string name = fmt::format("Floor{}", run++);
  const Handle<Node> collider = s.graph.add_node(Node(ColliderBuilder(BaseBuilder().with_name(name)).build_node()));
  // Declared outside the block so that the messages outlive the listener.
  std::vector<Logged> logged;
  {
    auto log = Log::add_listener();
    EXPECT_FALSE(collider_shape_into_native_shape(ColliderShape::trimesh({}), kIdentity, collider, s.graph.pool()));
    EXPECT_FALSE(collider_shape_into_native_shape(ColliderShape::trimesh({GeometrySource{pivot}}), kIdentity,
                                                  collider, s.graph.pool()));
    // Said once per collider, however often it is tried.
    EXPECT_FALSE(collider_shape_into_native_shape(ColliderShape::trimesh({GeometrySource{pivot}}), kIdentity,
                                                  collider, s.graph.pool()));
    logged = drain(*log);
  }
  // Three failed attempts, one with an empty source list and two with a pivot, give the same text
  // for the same collider, hence a single entry.
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            std::vector<std::string>{fmt::format("Failed to create triangle mesh collider for {}, it has no vertices!", name)});
  // Index 1 lies past the only vertex, 0.
  EXPECT_FALSE(physics::NativeShape::trimesh({{{0, 0, 0}}, {{0, 0, 1}}}));
  EXPECT_TRUE(physics::NativeShape::trimesh({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}}}));
}

TEST(ShapeConversion, TerrainHeightMapsStitchIntoOneField) {
  // Each height spells its place: base + 10 * row + column, so 23 is row 2, column 3 of a chunk
  // with base 0. A swapped row and column or a wrong chunk shows in the number.
  const auto chunk = [](glm::ivec2 at, f32 base) {
    TestTerrain::Chunk c;
    c.grid_position = at;
    std::vector<f32> heights(25);
    for (u32 row = 0; row < 5; ++row)
      for (u32 col = 0; col < 5; ++col) heights[row * 5 + col] = base + static_cast<f32>(row * 10 + col);
    c.heights = std::move(heights);
    return c;
  };
  TestTerrain one;
  one.chunks = {chunk({0, 0}, 0)};
  const auto field = terrain_height_field(one, {2, 3, 4});
  ASSERT_TRUE(field);
  // Five samples a side lose one at each border, leaving three.
  EXPECT_EQ(field->rows, 3u);
  EXPECT_EQ(field->cols, 3u);
  // Row r and column c come from texture row r + 1 and column c + 1, scaled by Y.
  EXPECT_EQ(field->heights[0 * 3 + 0], 3.0f * 11);
  // Heights are stored column by column: 2 * 3 + 1 is column 2, row 1, which is texture row 2,
  // column 3, hence 23 before the Y scale of 3.
  EXPECT_EQ(field->heights[2 * 3 + 1], 3.0f * 23);
  // Y stays 1 because the heights already carry the terrain's Y scale; putting it here too would
  // apply it twice.
  EXPECT_EQ(field->scale, glm::vec3(16 * 2, 1, 16 * 4));
  EXPECT_TRUE(field->cell_status.empty());

  TestTerrain two;
  two.chunks = {chunk({0, 0}, 0), chunk({1, 0}, 100)};
  const auto wide = terrain_height_field(two, {1, 1, 1});
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->rows, 3u);
  // Two chunks of three columns share one: 3 + 3 - 1 = 5. At the top of that column the first
  // chunk has 13 and the second 111, so the sample shows which one was kept.
  EXPECT_EQ(wide->cols, 5u);
  // The shared column 2 holds the later chunk's samples.
  EXPECT_EQ(wide->heights[2 * 3 + 0], 111.0f);
  EXPECT_EQ(wide->scale.x, 32.0f);

  TestTerrain holes = two;
  holes.holes = true;
  // The values on either side of the threshold: 127 is still a hole and 128 is solid. The mask
  // runs row by row, unlike the cell status; the second chunk has no mask and stays solid.
  holes.chunks[0].hole_mask = std::vector<u8>{127, 128, 255, 0};
  const auto masked = terrain_height_field(holes, {1, 1, 1});
  ASSERT_TRUE(masked);
  // Two rows of four columns, two from each chunk. A cell's index is column * 2 + row, so the hole
  // at (1, 1) lands at 3.
  ASSERT_EQ(masked->cell_status.size(), 8u);
  // Cells (row, column) column-major over two rows: (0,0) hole, (0,1) solid, (1,0) solid, (1,1) hole.
  EXPECT_EQ(masked->cell_status, (std::vector<u8>{6, 0, 0, 6, 0, 0, 0, 0}));
  EXPECT_TRUE(physics::NativeShape::height_field(*masked));

  TestTerrain tiny = one;
  // Without its two border samples, a side of 2 has nothing left.
  tiny.samples = {2, 5};
  EXPECT_FALSE(terrain_height_field(tiny, {1, 1, 1}));
  EXPECT_FALSE(terrain_height_field(TestTerrain{}, {1, 1, 1}));
  // One field covering both chunks would need over two million samples a side, more than 4 * 10^12
  // in all, so the distance alone must cause a refusal.
  TestTerrain far = one;
  far.chunks.push_back(chunk({1 << 20, 1 << 20}, 0));
  EXPECT_FALSE(terrain_height_field(far, {1, 1, 1}));
}

TEST(ShapeConversion, HeightFieldsAndHullsNeedTheRightKindOfSource) {
  PhysicsScene s;
  TestTerrain terrain;
  terrain.chunks.push_back(TestTerrain::Chunk{{0, 0}, std::vector<f32>(25, 1.0f), std::nullopt});
  const Handle<Node> ground = s.graph.add_node(Node(std::move(terrain)));
  const Handle<Node> mesh = s.mesh("Rock", {box_surface({-1, -1, -1}, {1, 1, 1})});
  s.step();
  const NodePool& nodes = s.graph.pool();
  EXPECT_TRUE(collider_shape_into_native_shape(ColliderShape::heightfield(ground), kIdentity, {}, nodes));
  EXPECT_FALSE(collider_shape_into_native_shape(ColliderShape::heightfield(mesh), kIdentity, {}, nodes));
  // The same terrain that just made a height field is refused as a hull source, so the refusal is
  // about its kind and not a dead handle.
  EXPECT_FALSE(collider_shape_into_native_shape(ColliderShape::polyhedron(ground), kIdentity, {}, nodes));
  const auto hull = collider_shape_into_native_shape(ColliderShape::polyhedron(mesh), kIdentity, {}, nodes);
  ASSERT_TRUE(hull);
  // The hull comes back as a compound whose first piece has the box's eight corners; `at` throws
  // if there is no piece.
  EXPECT_EQ(description_of<physics::CompoundDesc>(hull).pieces.at(0).size(), 8u);
}

}  // namespace
}  // namespace torvu::shape_conversion_test
