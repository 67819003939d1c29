/*
 * Checks how a glTF node's matrix or separate translation, rotation and scale become one
 * NodeTransform. Most inputs are composed from known parts, decomposed, and compared with those
 * parts. Where a matrix has no single answer, the tests ask for less: finite values, or a result
 * that composes back to the same matrix.
 */
#include "torvu-impl/import/gltf/node_transform.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace gltf_node_transform_test {

using namespace torvu;
using namespace torvu::gltf;
// Names the scene graph also has.
using torvu::gltf::Animation;
using torvu::gltf::Mesh;
using torvu::gltf::Node;
using torvu::gltf::Scene;

void expect_near(const glm::vec3& a, const glm::vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// Same rotation: q and -q.
void expect_same_rotation(const glm::quat& a, const glm::quat& b, const char* what) {
  // For unit quaternions the dot product is 1 when they are equal and -1 for q against -q; taking
  // the absolute value accepts both.
  const f32 dot = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  EXPECT_NEAR(dot, 1.0f, 1e-5f) << what;
}

bool finite(const NodeTransform& t) {
  for (f32 v : {t.translation.x, t.translation.y, t.translation.z, t.rotation.x, t.rotation.y, t.rotation.z,
                t.rotation.w, t.scale.x, t.scale.y, t.scale.z}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Scale applies first, then rotation, then translation, which is the order glTF gives for node
// properties.
glm::mat4 compose(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
  return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

TEST(GltfNodeTransform, DecomposesComposedMatrices) {
  const glm::quat rotation = glm::angleAxis(0.8f, glm::normalize(glm::vec3(1, 2, 3)));
  struct Case {
    const char* name;
    glm::vec3 scale;
  };
  // The mirrored case sits on z because that is the axis on which the decomposition reports a
  // mirror, so this scale comes back unchanged.
  const Case cases[] = {{"uniform", {2, 2, 2}}, {"non-uniform", {1, 3, 0.5f}}, {"mirrored z", {1, 2, -3}}};
  for (const Case& c : cases) {
    const NodeTransform t = decompose_matrix(compose({4, -5, 6}, rotation, c.scale));
    expect_near(t.translation, {4, -5, 6}, c.name);
    expect_near(t.scale, c.scale, c.name);
    expect_same_rotation(t.rotation, rotation, c.name);
  }
  // A mirror on x shows as a negative z scale with a rotation that reproduces the matrix.
  const glm::mat4 mirrored = compose({0, 0, 0}, rotation, {-2, 1, 1});
  const NodeTransform t = decompose_matrix(mirrored);
  // The sign moves from x to z by adding a half turn about y to the rotation: (-1, 1, -1) times
  // (2, 1, -1) is (-2, 1, 1). The rotation therefore differs from the input, and only the
  // recomposed matrix can be compared.
  expect_near(t.scale, {2, 1, -1}, "mirrored x");
  const glm::mat4 again = compose(t.translation, t.rotation, t.scale);
  for (int column = 0; column < 4; ++column)
    expect_near(glm::vec3(again[column]), glm::vec3(mirrored[column]), "again");
}

TEST(GltfNodeTransform, DegenerateMatricesStayFinite) {
  const glm::quat rotation = glm::angleAxis(1.1f, glm::normalize(glm::vec3(0, 1, 1)));
  struct Case {
    const char* name;
    glm::vec3 scale;
  };
  // Each zero scale leaves a zero column, which has no direction to normalise; dividing by its
  // length would give NaN.
  const Case cases[] = {
      {"flat in z", {1, 2, 0}}, {"flat in x", {0, 2, 3}}, {"a line", {0, 0, 4}}, {"a point", {0, 0, 0}}};
  for (const Case& c : cases) {
    const NodeTransform t = decompose_matrix(compose({1, 2, 3}, rotation, c.scale));
    ASSERT_TRUE(finite(t)) << c.name;
    expect_near(t.scale, c.scale, c.name);
    expect_near(t.translation, {1, 2, 3}, c.name);
    EXPECT_NEAR(glm::length(glm::vec4(t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w)), 1.0f, 1e-5f)
        << c.name;
  }
  // With one axis lost the other two still give the rotation.
  expect_same_rotation(decompose_matrix(compose({}, rotation, {1, 2, 0})).rotation, rotation, "flat in z");
  // Two parallel columns and huge values.
  glm::mat4 parallel(1.0f);
  parallel[1] = parallel[0];
  EXPECT_TRUE(finite(decompose_matrix(parallel)));
  // 3e38 is just below the largest f32, so squaring it for a column length overflows to infinity.
  EXPECT_TRUE(finite(decompose_matrix(glm::mat4(3e38f))));
}

TEST(GltfNodeTransform, NodesUseMatrixOrNormalisedRotation) {
  Node node;
  node.translation = {1, 2, 3};
  // glm takes w first, so this is the identity rotation at length 2, and normalising must bring it
  // back to length 1.
  node.rotation = glm::quat(2.0f, 0.0f, 0.0f, 0.0f);
  node.scale = {4, 5, 6};
  NodeTransform t = node_transform(node);
  EXPECT_EQ(t.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(t.scale, glm::vec3(4, 5, 6));
  // A zero quaternion has no length to divide by; the identity is expected in its place.
  node.rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(node_transform(node).rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Translation, rotation and scale are still set from above, so a scale of 1 instead of (4, 5, 6)
  // shows that the matrix replaces them.
  node.matrix = glm::translate(glm::mat4(1.0f), glm::vec3(7, 8, 9));
  t = node_transform(node);
  EXPECT_EQ(t.translation, glm::vec3(7, 8, 9));
  EXPECT_EQ(t.scale, glm::vec3(1, 1, 1));
}

}  // namespace gltf_node_transform_test
