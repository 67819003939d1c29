/*
 * Checks how import_meshes turns the primitives of a glTF document into surfaces. Each test builds
 * a small file in memory, reads it back through read_gltf and passes the document, the materials
 * and the buffers to the importer. Covered are the choice of material, skipped line primitives,
 * blend shapes, computed normals and the highest bone index in use.
 */
#include "torvu-impl/import/gltf/import_mesh.hpp"

#include <gtest/gtest.h>

#include "import/gltf/pipeline_test_support.hpp"
#include "torvu-impl/import/gltf/material.hpp"

namespace torvu::gltf_import_mesh_test {
namespace {

using namespace gltf;
using gltf_test::GltfBuilder;

struct Read {
  GltfFile file;
  BufferData buffers;
};

// Goes through the real GLB reader, so the importer sees a parsed document; a file without an
// embedded bin gives an empty buffer list.
Read read(const GltfBuilder& builder) {
  auto file = read_gltf(builder.glb());
  EXPECT_TRUE(file) << file.error().to_string();
  BufferData buffers;
  if (file->bin) buffers.push_back(*file->bin);
  return Read{std::move(*file), std::move(buffers)};
}

TEST(ImportMeshes, SurfacesGetTheirMaterialOrTheSharedDefault) {
  GltfBuilder b;
  // The returned numbers are put into the JSON below as accessor indices, which is how a primitive
  // refers to its data.
  const usize p = b.floats(gltf_test::kTrianglePositions, "VEC3");
  const usize uv = b.floats(gltf_test::kTriangleUvs, "VEC2");
  const usize p2 = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const usize offsets = b.floats({0, 0, 1, 0, 0, 0, 0, 0, 0}, "VEC3");
  // Texture coordinates without normals; morph targets named by the extras; no material.
  b.add("meshes", fmt::format(R"({{"primitives":[
      {{"attributes":{{"POSITION":{0},"TEXCOORD_0":{1}}},"material":0,"targets":[{{"POSITION":{3}}}]}},
      {{"attributes":{{"POSITION":{2}}}}},
      {{"attributes":{{"POSITION":{2}}},"mode":1}}],
      "weights":[0.5],"extras":{{"targetNames":["Smile"]}}}})",
                              p, uv, p2, offsets));
  b.add("meshes", fmt::format(R"({{"primitives":[{{"attributes":{{"POSITION":{}}}}}]}})", p2));
  b.add("materials", "{}");
  const Read r = read(b);
  // Materials are looked up by their glTF index, so this single entry serves "material":0.
  const std::vector<Resource<torvu::Material>> materials{default_material()};

  auto meshes = import_meshes(r.file.document, materials, r.buffers, std::nullopt);
  ASSERT_TRUE(meshes) << meshes.error().to_string();
  ASSERT_EQ(meshes->size(), 2u);
  const MeshData& first = (*meshes)[0];
  // The line primitive makes no surface.
  ASSERT_EQ(first.surfaces.size(), 2u);
  EXPECT_EQ(first.surfaces[0].material.get(), materials[0].untyped);
  // The glTF weight of 0.5 becomes 50, as blend shape weights are on a scale of 100 here.
  EXPECT_EQ(first.blend_shapes, (std::vector<BlendShape>{{50.0f, "Smile"}}));
  // None of these primitives has joints, so there is no highest bone, which differs from a highest
  // bone of 0.
  EXPECT_EQ(first.max_bone_index, std::nullopt);

  // Normals are computed for the textured primitive, which keeps its coordinates.
  const auto data = first.surfaces[0].data.get().data_ref();
  const VertexBuffer& vertices = data->vertex_buffer;
  ASSERT_TRUE(vertices.attribute(VertexAttributeUsage::Normal));
  EXPECT_EQ(*vertices.read_vec3(0, VertexAttributeUsage::Normal), glm::vec3(0, 0, 1));
  EXPECT_EQ(*vertices.read_vec2(1, VertexAttributeUsage::TexCoord0), glm::vec2(1, 0));
  EXPECT_TRUE(vertices.attribute(VertexAttributeUsage::Tangent));

  // Every primitive without a material of this import shares one default material.
  const MaterialResource& fallback = first.surfaces[1].material.get();
  EXPECT_TRUE(fallback.is_ok());
  // The fallback is a resource of its own, even though the entry passed in also came from
  // default_material().
  EXPECT_NE(fallback, materials[0].untyped);
  // The second mesh must hold the same resource as the first, so sharing spans the whole import
  // and not just one mesh.
  EXPECT_EQ((*meshes)[1].surfaces.at(0).material.get(), fallback);

  // A material index beyond the imported materials.
  auto beyond = import_meshes(r.file.document, {}, r.buffers, std::nullopt);
  // With an empty material list even index 0 is out of range, and the import fails instead of
  // using the default, which is only for primitives that name no material.
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().kind(), GltfLoadError::Kind::InvalidIndex);
}

TEST(ImportMeshes, SkinnedSurfacesReportTheirHighestWeightedBone) {
  GltfBuilder b;
  const usize p = b.floats(gltf_test::kTrianglePositions, "VEC3");
  // Bone 9 has no weight: it is never read.
  const usize j = b.u8s({1, 9, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0}, "VEC4");
  // Only the first weight of each vertex is non-zero, so the bones in use are 1, 3 and 2, and the
  // expected maximum is 3 and not 9.
  const usize w = b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
  b.add("meshes", fmt::format(R"({{"primitives":[{{"attributes":{{"POSITION":{},"JOINTS_0":{},"WEIGHTS_0":{}}}}}]}})",
                              p, j, w));
  const Read r = read(b);
  auto meshes = import_meshes(r.file.document, {}, r.buffers, std::nullopt);
  ASSERT_TRUE(meshes) << meshes.error().to_string();
  EXPECT_EQ((*meshes)[0].max_bone_index, std::optional<u32>(3));
}

}  // namespace
}  // namespace torvu::gltf_import_mesh_test
