#include "torvu-impl/scene/raw_mesh_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <limits>
#include <random>
#include <span>

#include "torvu-core/task_pool.hpp"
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
  // Nor after the table has grown past it, nor beside an equal vertex holding a negative zero.
  RawMeshBuilder<RawVertex> grown(1, 1);
  EXPECT_TRUE(grown.insert(nan));
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(grown.insert(RawVertex{f32(i), 1, 0}));
  EXPECT_TRUE(grown.insert(nan));
  EXPECT_TRUE(grown.insert(RawVertex{-0.0f, 1, 0}));
  EXPECT_FALSE(grown.insert(RawVertex{0.0f, 1, 0}));
  EXPECT_EQ(grown.vertex_count(), 43u);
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
  // The sign of a zero changes the hash.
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

// A run inserts as its corners would one by one: the same vertices, indices and "new" answers,
// across the builder's internal slices, a table that grows within the run, and corners that
// repeat one inserted earlier in the same run; with the hashes taken by the builder, handed in, or
// taken and handed out.
TEST(RawMeshBuilder, ARunInsertsAsItsCornersOneByOne) {
  std::vector<StaticVertex> corners;
  for (u32 i = 0; i < 300; ++i) {
    StaticVertex v;
    v.position = glm::vec3(f32(i % 70), f32(i % 3), 0.0f);
    v.tex_coord = glm::vec2(f32(i % 5), 0.0f);
    corners.push_back(v);
  }
  corners.push_back(corners[299]);
  RawMeshBuilder<StaticVertex> single(1, 1);
  std::vector<bool> expected;
  for (const StaticVertex& v : corners) expected.push_back(single.insert(v));
  const RawMesh<StaticVertex> one_by_one = std::move(single).build();

  std::vector<u64> hashes;
  for (const StaticVertex& v : corners) hashes.push_back(RawMeshBuilder<StaticVertex>::hash(v));
  enum class Hashes { Taken, HandedIn, HandedOut };
  for (const auto& [run, mode] : {std::pair(usize(1), Hashes::Taken), std::pair(usize(7), Hashes::Taken),
                                  std::pair(usize(32), Hashes::Taken), std::pair(usize(33), Hashes::Taken),
                                  std::pair(corners.size(), Hashes::Taken), std::pair(usize(7), Hashes::HandedIn),
                                  std::pair(usize(33), Hashes::HandedIn), std::pair(corners.size(), Hashes::HandedIn),
                                  std::pair(usize(7), Hashes::HandedOut), std::pair(corners.size(), Hashes::HandedOut)}) {
    SCOPED_TRACE(::testing::Message() << run << " hashes " << int(mode));
    RawMeshBuilder<StaticVertex> runs(1, 1);
    std::vector<bool> added;
    std::vector<u32> indices;
    std::vector<u64> handed_out;
    for (usize from = 0; from < corners.size(); from += run) {
      const usize count = std::min(run, corners.size() - from);
      bool flags[512];
      const auto part = std::span(corners).subspan(from, count);
      if (mode == Hashes::HandedIn) {
        runs.insert_run(part, std::span<const u64>(hashes).subspan(from, count), std::span(flags, count));
      } else if (mode == Hashes::HandedOut) {
        u64 taken[512];
        runs.insert_run(part, std::span(flags, count), std::span(taken, count));
        handed_out.insert(handed_out.end(), taken, taken + count);
      } else {
        runs.insert_run(part, std::span(flags, count));
      }
      added.insert(added.end(), flags, flags + count);
      for (const u32 index : runs.last_indices(count)) indices.push_back(index);
    }
    EXPECT_EQ(added, expected);
    const RawMesh<StaticVertex> built = std::move(runs).build();
    EXPECT_EQ(built.vertices.size(), one_by_one.vertices.size());
    EXPECT_TRUE(std::equal(built.vertices.begin(), built.vertices.end(), one_by_one.vertices.begin(),
                           [](const StaticVertex& a, const StaticVertex& b) {
                             return std::memcmp(&a, &b, sizeof(StaticVertex)) == 0;
                           }));
    EXPECT_EQ(built.triangles, one_by_one.triangles);
    // The indices handed back are those the triangles hold; the trailing repeat shares its index.
    std::vector<u32> triangle_indices;
    for (const TriangleDefinition& t : one_by_one.triangles)
      triangle_indices.insert(triangle_indices.end(), t.indices.begin(), t.indices.end());
    EXPECT_EQ(std::vector<u32>(indices.begin(), indices.begin() + 300), triangle_indices);
    EXPECT_EQ(indices[300], indices[299]);
    if (mode == Hashes::HandedOut) {
      EXPECT_EQ(handed_out, hashes);
    }
  }
}

// The serial answer: one builder taking the corners one by one.
template <class V>
WeldedCorners<V> one_by_one(std::span<const V> corners) {
  RawMeshBuilder<V> builder(1, 1);
  std::vector<u32> indices;
  for (const V& corner : corners) {
    builder.insert(corner);
    indices.push_back(builder.last_index());
  }
  RawMesh<V> mesh = std::move(builder).build();
  return WeldedCorners<V>{std::move(mesh.vertices), std::move(indices)};
}

template <class V>
void expect_same_weld(const WeldedCorners<V>& got, const WeldedCorners<V>& expected) {
  ASSERT_EQ(got.vertices.size(), expected.vertices.size());
  EXPECT_EQ(std::memcmp(got.vertices.data(), expected.vertices.data(), expected.vertices.size() * sizeof(V)), 0);
  ASSERT_EQ(got.indices.size(), expected.indices.size());
  const auto differ = std::mismatch(got.indices.begin(), got.indices.end(), expected.indices.begin());
  EXPECT_EQ(differ.first, got.indices.end()) << "first differing corner "
                                              << (differ.first - got.indices.begin());
}

// Corners over `distinct` vertices, each corner picking one at random; some vertices hold a
// NaN (new at every corner), and some corners of others a zero of the other sign (a vertex of
// its own, hashed apart from its twin).
std::vector<StaticVertex> random_corners(usize count, usize distinct, u32 seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<usize> pick(0, std::max<usize>(distinct, 1) - 1);
  std::vector<StaticVertex> corners(count);
  for (StaticVertex& corner : corners) {
    const usize v = pick(random);
    corner.position = glm::vec3(f32(v % 251), f32(v / 251), 0.0f);
    corner.tex_coord = glm::vec2(f32(v % 7) * 0.125f, 0.0f);
    if (v % 997 == 5) corner.normal.x = std::numeric_limits<f32>::quiet_NaN();
    if (v % 89 == 3 && random() % 2 == 0) corner.position.z = -0.0f;
  }
  return corners;
}

// Shared out over a pool or not, the weld gives what one builder gives: the same vertices in the
// same order and the same index at every corner, across sizes on both sides of where the work is
// shared out and of its ranges, and duplicate rates from none to a single vertex.
TEST(WeldCorners, GivesTheSerialWeldOnAnyPool) {
  struct Case {
    const char* name;
    usize corners;
    usize distinct;
  };
  const Case cases[] = {
      {"no corners", 0, 1},
      {"one corner", 1, 1},
      {"two corners, a trailing pair", 2, 2},
      {"all distinct below sharing", 131071, 100000000},
      {"sharing starts", 131072, 21845},
      {"one past", 131073, 21845},
      {"ranges and one", 9 * 16384 + 1, 30000},
      {"every corner the same vertex", 140000, 1},
      {"all distinct", 150000, 100000000},
      {"six to one", 300000, 50000},
  };
  TaskPool one(1);
  TaskPool three(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<StaticVertex> corners = random_corners(c.corners, c.distinct, static_cast<u32>(c.corners));
    const WeldedCorners<StaticVertex> expected = one_by_one<StaticVertex>(corners);
    for (TaskPool* pool : {static_cast<TaskPool*>(nullptr), &one, &three}) {
      SCOPED_TRACE(pool == nullptr ? 0 : pool->thread_count());
      for (const usize capacity : {usize(1), c.distinct}) {
        expect_same_weld(weld_corners<StaticVertex>(corners, std::min<usize>(capacity, 1 << 20), pool), expected);
      }
    }
  }

  // The other records, skinned vertices differing in their bone indices alone among them.
  std::vector<AnimatedVertex> skinned(140000);
  std::vector<RawVertex> points(140000);
  for (usize i = 0; i < skinned.size(); ++i) {
    skinned[i].position = glm::vec3(f32(i % 300), 0, 0);
    skinned[i].bone_indices = {u8(i % 3), 0, 0, u8(i % 5)};
    points[i] = RawVertex{f32(i % 1234), f32(i % 3), i % 11 == 0 ? -0.0f : 0.0f};
  }
  expect_same_weld(weld_corners<AnimatedVertex>(skinned, 1, &three), one_by_one<AnimatedVertex>(skinned));
  expect_same_weld(weld_corners<RawVertex>(points, 1, &three), one_by_one<RawVertex>(points));
}

// Called from the only thread of the pool it is given, the weld does not wait for the helpers it
// queued there (they cannot start until it returns) and gives the serial answer.
TEST(WeldCorners, CompletesOnTheOnlyThreadOfItsPool) {
  const std::vector<StaticVertex> corners = random_corners(200000, 30000, 7);
  TaskPool one(1);
  std::promise<WeldedCorners<StaticVertex>> welded;
  one.spawn_fn([&] { welded.set_value(weld_corners<StaticVertex>(corners, 1024, &one)); });
  expect_same_weld(welded.get_future().get(), one_by_one<StaticVertex>(corners));
}

}  // namespace
}  // namespace torvu::raw_mesh_builder_test
