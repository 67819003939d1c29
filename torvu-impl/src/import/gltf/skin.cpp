/*
 * Turns each glTF skin into a list of bones that pair an inverse bind matrix with a joint index.
 */
#include "torvu-impl/import/gltf/skin.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "torvu-core/log.hpp"

namespace torvu::gltf {

// The result has one entry per skin of the document, in the same order, so a skin's index also
// finds its bones. A skin whose matrices cannot be read keeps its entry.
std::vector<SkinBones> import_skins(const Document& document, BufferSpan buffers) {
  std::vector<SkinBones> skins;
  skins.reserve(document.skins.size());
  for (usize s = 0; s < document.skins.size(); ++s) {
    const Skin& skin = document.skins[s];
    std::optional<std::vector<glm::mat4>> matrices;
    if (skin.inverse_bind_matrices) {
      auto read = read_matrices(document, *skin.inverse_bind_matrices, buffers);
      if (read) {
        matrices = std::move(*read);
      } else {
        Log::warn(fmt::format("glTF: The inverse bind matrices of skin {} cannot be read ({}); the identity is used.",
                              s, read.error().to_string()));
      }
    }
    SkinBones bones;
    // Pairs stop at the shorter list: 3 matrices and 4 joints give 3 bones. Without matrices,
    // every joint gets a bone with the identity.
    const usize count = matrices ? std::min(matrices->size(), skin.joints.size()) : skin.joints.size();
    bones.reserve(count);
    for (usize j = 0; j < count; ++j) {
      bones.push_back(SkinBone{matrices ? (*matrices)[j] : glm::mat4(1.0f), skin.joints[j]});
    }
    skins.push_back(std::move(bones));
  }
  return skins;
}

}  // namespace torvu::gltf
