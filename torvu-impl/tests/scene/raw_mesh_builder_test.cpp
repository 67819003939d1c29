#include "torvu-impl/scene/raw_mesh_builder.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "torvu-impl/scene/surface_data.hpp"

namespace torvu::raw_mesh_builder_test {
namespace {

TEST(RawMeshBuilder, EqualCornersShareOneVertexAndTrailingIndicesAreDropped) {
  RawMeshBuilder<RawVertex> builder(4, 4);
  const RawVertex a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
  std::vector<bool> added;
  for (const RawVertex& p : {a, b, a, c}) added.push_back(builder.insert(p));
  EXPECT_EQ(added, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(builder.last_index(), 2u);
  const RawMesh<RawVertex> mesh = std::move(builder).build();
  EXPECT_EQ(mesh.vertices, (std::vector<RawVertex>{a, b, c}));
  ASSERT_EQ(mesh.triangles.size(), 1u);
  EXPECT_EQ(mesh.triangles[0], (TriangleDefinition{{0, 1, 0}}));

  // A NaN is never equal to itself, so each such corner is a vertex of its own.
  RawMeshBuilder<RawVertex> odd(1, 1);
  const RawVertex nan{std::numeric_limits<f32>::quiet_NaN(), 0, 0};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(odd.insert(nan));
  EXPECT_EQ(std::move(odd).build().triangles,
            (std::vector<TriangleDefinition>{TriangleDefinition{{0, 1, 2}}}));
  const RawMesh<RawVertex> empty = std::move(RawMeshBuilder<RawVertex>(0, 0)).build();
  EXPECT_TRUE(empty.vertices.empty());
  EXPECT_TRUE(empty.triangles.empty());

  // Vertices that differ only in their second texture coordinates are two.
  RawMeshBuilder<StaticVertex> statics(2, 2);
  StaticVertex first;
  StaticVertex second = first;
  second.second_tex_coord = {0.5f, 0.5f};
  EXPECT_TRUE(statics.insert(first));
  EXPECT_TRUE(statics.insert(second));
  EXPECT_FALSE(statics.insert(first));

  RawMeshBuilder<AnimatedVertex> animated(1, 3);
  AnimatedVertex bone;
  bone.bone_indices = {1, 2, 3, 4};
  EXPECT_TRUE(animated.insert(bone));
  EXPECT_FALSE(animated.insert(bone));
}

// Every float of each record takes part in the comparison, as a number: one changed float makes a
// new vertex and NaN in it a new vertex each time.
template <class V>
void expect_every_float_compared(usize floats) {
  SCOPED_TRACE(sizeof(V));
  for (usize lane = 0; lane < floats; ++lane) {
    V base;
    std::memset(static_cast<void*>(&base), 0, sizeof(V));
    RawMeshBuilder<V> builder(4, 8);
    ASSERT_TRUE(builder.insert(base));
    const auto with = [&](f32 value) {
      V changed = base;
      std::memcpy(reinterpret_cast<u8*>(&changed) + lane * sizeof(f32), &value, sizeof(f32));
      return changed;
    };
    EXPECT_TRUE(builder.insert(with(1.0f))) << lane;
    EXPECT_FALSE(builder.insert(with(1.0f))) << lane;
    const V nan = with(std::numeric_limits<f32>::quiet_NaN());
    EXPECT_TRUE(builder.insert(nan)) << lane;
    EXPECT_TRUE(builder.insert(nan)) << lane;
    EXPECT_EQ(builder.vertex_count(), 4u) << lane;
  }
}

TEST(RawMeshBuilder, EveryFieldIsComparedAsNumbers) {
  expect_every_float_compared<RawVertex>(3);
  expect_every_float_compared<StaticVertex>(14);
  expect_every_float_compared<AnimatedVertex>(16);
  // The bone indices are bytes and compare as such.
  RawMeshBuilder<AnimatedVertex> animated(2, 2);
  AnimatedVertex bones;
  EXPECT_TRUE(animated.insert(bones));
  bones.bone_indices[3] = 1;
  EXPECT_TRUE(animated.insert(bones));
  EXPECT_FALSE(animated.insert(bones));
}

// The hash of each record over its bytes, against values worked out apart from the code.
TEST(RawMeshBuilder, GoldenHashesOfEachVertexRecord) {
  EXPECT_EQ(RawMeshBuilder<RawVertex>::hash(RawVertex{1, 2, 3}), 0x1bc1a9d818ea34e9ull);
  StaticVertex s;
  s.position = {1, 2, 3};
  s.tex_coord = {0.5f, 0.25f};
  s.normal = {0, 1, 0};
  s.tangent = {1, 0, 0, 1};
  EXPECT_EQ(RawMeshBuilder<StaticVertex>::hash(s), 0xf24adc960bc3b951ull);
  AnimatedVertex a;
  a.position = {1, 2, 3};
  a.tex_coord = {0.5f, 0.25f};
  a.normal = {0, 1, 0};
  a.tangent = {1, 0, 0, 1};
  a.bone_weights = {0.5f, 0.5f, 0, 0};
  a.bone_indices = {1, 2, 3, 4};
  EXPECT_EQ(RawMeshBuilder<AnimatedVertex>::hash(a), 0x9140fa07b33eb7d2ull);
  // The sign of a zero changes the hash though the vertices compare equal.
  EXPECT_NE(RawMeshBuilder<RawVertex>::hash(RawVertex{0, 0, 0}),
            RawMeshBuilder<RawVertex>::hash(RawVertex{-0.0f, 0, 0}));
}

// Far past its capacity the table grows and every vertex keeps its index.
TEST(RawMeshBuilder, GrowsPastItsCapacityKeepingIndices) {
  RawMeshBuilder<RawVertex> builder(1, 1);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5000; ++i) {
      EXPECT_EQ(builder.insert(RawVertex{f32(i % 97), f32(i / 97), 0}), round == 0);
      EXPECT_EQ(builder.last_index(), u32(i));
    }
  }
  EXPECT_EQ(builder.vertex_count(), 5000u);
  const RawMesh<RawVertex> mesh = std::move(builder).build();
  EXPECT_EQ(mesh.vertices[4999].x, f32(4999 % 97));
  EXPECT_EQ(mesh.triangles.size(), 10000u / 3);
}

}  // namespace
}  // namespace torvu::raw_mesh_builder_test
