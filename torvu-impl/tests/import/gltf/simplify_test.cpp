#include "torvu-impl/import/gltf/simplify.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gltf_simplify_test {

using namespace torvu;

std::vector<CurveKey> keys_of(const std::vector<std::pair<f32, f32>>& points) {
  std::vector<CurveKey> keys;
  for (const auto& [t, v] : points) keys.emplace_back(t, v, CurveKeyKind::linear());
  return keys;
}

std::vector<std::pair<f32, f32>> points_of(const std::vector<CurveKey>& keys) {
  std::vector<std::pair<f32, f32>> out;
  for (const CurveKey& key : keys) out.emplace_back(key.location, key.value);
  return out;
}

TEST(GltfSimplify, KeepsWhatTheLineMisses) {
  using P = std::vector<std::pair<f32, f32>>;
  struct Case {
    const char* what;
    P keys;
    f32 epsilon;
    std::optional<f32> max_step;
    P expected;
  };
  const f32 quarter = 0.7853982f;
  const Case cases[] = {
      {"no keys", {}, 0.001f, {}, {}},
      {"one key", {{1, 5}}, 0.001f, {}, {{1, 5}}},
      {"a straight line keeps its ends", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.001f, {}, {{0, 0}, {3, 3}}},
      {"a constant keeps one key", {{0, 4}, {1, 4}, {2, 4}}, 0.001f, {}, {{0, 4}}},
      {"two ends closer than the tolerance become one", {{0, 1}, {1, 1.0005f}}, 0.001f, {}, {{0, 1}}},
      {"two ends the tolerance apart stay", {{0, 0}, {1, 0.125f}}, 0.125f, {}, {{0, 0}, {1, 0.125f}}},
      {"the farthest key splits the span",
       {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}},
       0.01f,
       {},
       {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 0}}},
      // Keys sharing one time give no line to measure against: of those, the outer ones stay.
      {"keys at one instant",
       {{0, 0}, {1, 5}, {1, 6}, {1, 7}, {2, 0}},
       0.001f,
       {},
       {{0, 0}, {1, 5}, {1, 7}, {2, 0}}},
      {"a small bump is dropped",
       {{0, 0}, {1, 0.0005f}, {2, 0}, {3, 1}},
       0.01f,
       {},
       {{0, 0}, {2, 0}, {3, 1}}},
      // The line from 0 to 1.2 passes every key, but 0.9 drifts more than a step from the
      // first key: the key before it is kept, and the walk goes on from there.
      {"a rotation keeps a key before it drifts a step away",
       {{0, 0}, {1, 0.3f}, {2, 0.6f}, {3, 0.9f}, {4, 1.2f}},
       0.017453292f,
       quarter,
       {{0, 0}, {2, 0.6f}, {4, 1.2f}}},
      {"each drift marks the key before it",
       {{0, 0}, {1, 0.4f}, {2, 0.8f}, {3, 1.2f}, {4, 1.6f}},
       0.017453292f,
       quarter,
       {{0, 0}, {1, 0.4f}, {2, 0.8f}, {4, 1.6f}}},
  };
  for (const Case& c : cases) {
    const auto keys = keys_of(c.keys);
    EXPECT_EQ(points_of(gltf::simplify_keys(keys, c.epsilon, c.max_step)), c.expected) << c.what;
  }
}

TEST(GltfSimplify, LongListsNeedNoDeepRecursion) {
  // A saw tooth: every key is kept, and each split leaves one key on one side, which a
  // recursive walk would follow as deep as the list is long.
  std::vector<CurveKey> keys;
  const usize n = usize(1) << 16;
  for (usize i = 0; i < n; ++i) {
    keys.emplace_back(Uuid(), static_cast<f32>(i), static_cast<f32>(i % 2 == 0 ? 0.0 : 1.0 + 1e-6 * i),
                      CurveKeyKind::linear());
  }
  const auto simplified = gltf::simplify_keys(keys, 0.001f, std::nullopt);
  EXPECT_EQ(simplified.size(), n);
}

}  // namespace gltf_simplify_test
