#pragma once

// The local transform of a glTF node as translation, rotation and scale. A node's matrix is
// decomposed: translation from the last column, scale from the lengths of the first three
// (z negated when the matrix mirrors), rotation from the columns divided by their scale.
// Degenerate matrices never give NaN: a column of zero length gets its direction from the
// others, and what cannot be recovered is the identity.
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-impl/import/gltf/document.hpp"

namespace torvu::gltf {

struct NodeTransform {
  glm::vec3 translation{0.0f, 0.0f, 0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f, 1.0f, 1.0f};
};

NodeTransform decompose_matrix(const glm::mat4& matrix);
// The node's matrix decomposed, or its translation, rotation and scale; the rotation is
// normalised.
NodeTransform node_transform(const Node& node);
// Unit length; a quaternion of zero length or with a non-finite part is the identity.
glm::quat normalized_rotation(const glm::quat& rotation);

}  // namespace torvu::gltf
