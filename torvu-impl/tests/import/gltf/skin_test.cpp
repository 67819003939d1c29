/*
 * Builds a small glTF file in memory, reads it back and checks how its skins become lists of
 * bones, each a matrix paired with a node index.
 */
#include "torvu-impl/import/gltf/skin.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "import/gltf/pipeline_test_support.hpp"

namespace torvu::gltf_skin_test {
namespace {

using namespace gltf;

TEST(ImportSkins, PairsJointsWithTheirMatricesOrTheIdentity) {
  const glm::mat4 a = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  const glm::mat4 b = glm::scale(glm::mat4(1.0f), glm::vec3(2, 2, 2));
  gltf_test::GltfBuilder builder;
  // glm stores a matrix as 16 consecutive floats, column by column, which is also the layout of a
  // glTF MAT4. The two matrices therefore fill 32 floats, a first.
  std::vector<f32> two(glm::value_ptr(a), glm::value_ptr(a) + 16);
  two.insert(two.end(), glm::value_ptr(b), glm::value_ptr(b) + 16);
  const usize matrices = builder.floats(two, "MAT4");
  // Joints are indices into the nodes, so nodes 0 to 2 have to exist.
  for (int i = 0; i < 3; ++i) builder.add("nodes", "{}");
  builder.add("skins", fmt::format(R"({{"joints":[2,0,1],"inverseBindMatrices":{}}})", matrices));
  builder.add("skins", R"({"joints":[1,2]})");
  builder.add("skins", fmt::format(R"({{"joints":[0],"inverseBindMatrices":{}}})", matrices));

  auto file = read_gltf(builder.glb());
  ASSERT_TRUE(file) << file.error().to_string();
  // The only buffer is the binary chunk of the GLB, so it stands at index 0.
  const BufferData buffers{*file->bin};
  const auto skins = import_skins(file->document, buffers);
  ASSERT_EQ(skins.size(), 3u);
  // Three joints, two matrices: the third joint gets no bone.
  EXPECT_EQ(skins[0], (SkinBones{{a, 2}, {b, 0}}));
  // A skin without inverseBindMatrices keeps all its joints, unlike one whose matrices run short.
  EXPECT_EQ(skins[1], (SkinBones{{glm::mat4(1.0f), 1}, {glm::mat4(1.0f), 2}}));
  EXPECT_EQ(skins[2], (SkinBones{{a, 0}}));

  // Matrices that cannot be read (no buffer loaded) fall back to the identity.
  const auto unreadable = import_skins(file->document, {});
  // Here the third joint does get a bone: with no matrices to pair with, the joint list alone sets
  // the length.
  EXPECT_EQ(unreadable[0], (SkinBones{{glm::mat4(1.0f), 2}, {glm::mat4(1.0f), 0}, {glm::mat4(1.0f), 1}}));
}

}  // namespace
}  // namespace torvu::gltf_skin_test
