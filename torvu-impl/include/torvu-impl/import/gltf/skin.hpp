#pragma once

// The skins of a glTF document: per skin, its joints in order, each with the matrix that takes
// a mesh's bind pose into the joint's own space.
#include <vector>

#include <glm/mat4x4.hpp>

#include "torvu-core/types.hpp"
#include "torvu-impl/import/gltf/accessor.hpp"
#include "torvu-impl/import/gltf/document.hpp"

namespace torvu::gltf {

struct SkinBone {
  // Column-major, as glTF stores it.
  glm::mat4 inverse_bind_matrix{1.0f};
  // The glTF node index of the joint.
  usize joint_node = 0;

  friend bool operator==(const SkinBone&, const SkinBone&) = default;
};

using SkinBones = std::vector<SkinBone>;

// One list per glTF skin, in skin order; never fails. A skin whose inverse bind matrices can be
// read pairs its joints with them in order and stops at the shorter of the two lists; a skin
// without them (or whose data cannot be read) gives every joint the identity.
std::vector<SkinBones> import_skins(const Document& document, BufferSpan buffers);

}  // namespace torvu::gltf
