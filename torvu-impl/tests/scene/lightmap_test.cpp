/*
 * Checks how a baked lightmap is applied to geometry and materials, and how it is saved, loaded
 * and reflected. A patch is tied to its geometry by the content hash of the unpatched data, so
 * patch_for() has to run before that data changes. The first tests patch bare surface data; the
 * next ones run apply_lightmap() on LightmapScene, a small map of meshes, with TestMaterials
 * copying and binding in place of real materials. The rest covers the saved layout, round trips
 * and damaged input, then a real Scene whose resolve() applies its lightmap, and last the
 * reflected fields.
 */
#include "torvu-impl/scene/lightmap.hpp"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-material/material.hpp"
#include "torvu-texture/texture.hpp"

namespace lightmap_test {

using namespace torvu;

// ---- Stand-ins for the material and texture libraries --------------------------------------

struct TestMaterial final : ResourceDataOf<TestMaterial> {
  static constexpr Uuid kTypeUuid = uuid_literal("0e54fe44-0c58-4108-a681-d6eefc88c234");
  // A name mapped to nullopt was bound to no texture, which differs from a name that is absent
  // because nothing was ever bound to it. The tests tell the two apart with count().
  std::map<std::string, std::optional<TextureResource>> textures;
  TORVU_REFLECT(TestMaterial, "lightmap_test::TestMaterial", "lightmap-test")
};

// Holds no pixels, since the tests only ask which texture resource was bound and never read its
// content.
struct TestTexture final : ResourceDataOf<TestTexture> {
  static constexpr Uuid kTypeUuid = uuid_literal("02c23a44-55fa-411a-bc39-eb7a5eadf15c");
  TORVU_REFLECT(TestTexture, "lightmap_test::TestTexture", "lightmap-test")
};

// Each call makes a separate resource. The tests compare the handles to tell a copied material
// from the shared one, and one texture from another.
MaterialResource new_material() { return UntypedResource::new_embedded(std::make_unique<TestMaterial>()); }
TextureResource new_texture() { return UntypedResource::new_embedded(std::make_unique<TestTexture>()); }

// The reference points into the locked resource, so it may be used only while the caller's guard
// lives. A resource that is not loaded, or holds another type, makes std::get or dynamic_cast
// throw.
TestMaterial& material_of(UntypedResource::Guard& guard) {
  return dynamic_cast<TestMaterial&>(std::get<ResourceState::Ok>(guard->state.value).data.get());
}

class TestMaterials final : public LightmapMaterials {
 public:
  // The data is cloned under the lock into a new embedded resource, so a later binding changes the
  // copy alone. A material that is not loaded has no data to clone and is handed back as it is,
  // still shared.
  MaterialResource deep_copy(const MaterialResource& material) const override {
    auto guard = material.lock();
    if (!guard->state.is_ok()) return material;
    return UntypedResource::new_embedded(std::get<ResourceState::Ok>(guard->state.value).data.get().try_clone_box());
  }
  // An empty texture is stored under the name too, which lets a test see that the binding took
  // place. A material that is not loaded is passed over.
  void bind_texture(const MaterialResource& material, const ImmutableString& name,
                    const std::optional<TextureResource>& texture) const override {
    auto guard = material.lock();
    if (!guard->state.is_ok()) return;
    material_of(guard).textures[std::string(name.as_str())] = texture;
  }
};

// Returns a copy of the map, because the lock ends with this function and a reference would
// outlive it.
std::map<std::string, std::optional<TextureResource>> textures_of(const MaterialResource& material) {
  auto guard = material.lock();
  return material_of(guard).textures;
}

// ---- Geometry --------------------------------------------------------------------------------

VertexAttribute f32_attribute(VertexAttributeUsage usage, u8 size, u8 location) {
  // The offset, the fifth value, is left at 0. VertexBuffer::with_layout has to place the
  // attributes, since the tests find the second coordinate behind the position.
  return VertexAttribute{usage, VertexAttributeDataType::F32, size, 0, 0, location, false};
}

// Vertex i at position (i, 10 + i, 20 + i); with a second texture coordinate (-1, -1) after it.
SurfaceData make_geometry(u32 vertex_count, bool with_tex_coord1) {
  // The position takes 12 bytes and the optional coordinate 8 more, so a vertex has 12 or 20
  // bytes. Shader location 4 differs from the locations given to the patches, which shows whether
  // an existing attribute was kept.
  std::vector<VertexAttribute> layout{f32_attribute(VertexAttributeUsage::Position, 3, 0)};
  if (with_tex_coord1) layout.push_back(f32_attribute(VertexAttributeUsage::TexCoord1, 2, 4));
  std::vector<u8> bytes;
  for (u32 i = 0; i < vertex_count; ++i) {
    std::vector<f32> values{static_cast<f32>(i), 10.0f + i, 20.0f + i};
    // patch_for() produces no negative coordinates, so a -1 that is still there after patching
    // would mean the vertex was not written.
    if (with_tex_coord1) values.insert(values.end(), {-1.0f, -1.0f});
    const auto* raw = reinterpret_cast<const u8*>(values.data());
    bytes.insert(bytes.end(), raw, raw + values.size() * sizeof(f32));
  }
  // The geometry starts with one triangle and the patches carry two, so the triangle count alone
  // tells whether a patch was applied.
  return SurfaceData(VertexBuffer::with_layout(layout, vertex_count, std::move(bytes)),
                     TriangleBuffer{{TriangleDefinition{{0, 1, 2}}}, 0});
}

// The stride comes from the buffer itself, so this reads vertices both before and after they are
// widened. It expects every attribute to be made of f32 values, and memcpy avoids reading floats
// through a byte pointer.
std::vector<f32> vertex_floats(const VertexBuffer& buffer, u32 vertex) {
  std::vector<f32> out(buffer.vertex_size / sizeof(f32));
  std::memcpy(out.data(), buffer.data.data() + static_cast<usize>(vertex) * buffer.vertex_size, buffer.vertex_size);
  return out;
}

// Builds a patch with coordinate (0.5 * i, 0.25 * i) for vertex i, so vertex 3 gets (1.5, 0.75).
// The number of coordinates is chosen apart from the additional vertices, which lets a test ask
// for a patch that does not fit. A fitting one needs the old vertex count plus the additional
// ones.
SurfaceDataPatch patch_for(const SurfaceData& data, std::vector<u32> additional, usize coords) {
  SurfaceDataPatch patch;
  // apply_lightmap() finds the patch for a geometry by this hash, so it must be taken while the
  // geometry is still unpatched.
  patch.data_id = surface_data_content_hash(data);
  patch.triangles = {TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{2, 1, 3}}};
  patch.additional_vertices = std::move(additional);
  for (usize i = 0; i < coords; ++i) patch.second_tex_coords.emplace_back(0.5f * i, 0.25f * i);
  return patch;
}

using scene_testing::warnings_during;

// ---- Content hash and patches ----------------------------------------------------------------

TEST(SurfaceDataContentHash, KnownValues) {
  // Worked out by hand from the hash rule.
  EXPECT_EQ(surface_data_content_hash(SurfaceData()), 0x9e3779b9u);
  std::vector<u8> bytes(13);
  for (u8 i = 0; i < 13; ++i) bytes[i] = static_cast<u8>(i + 1);  // one 8-byte word, one 4-byte word, one byte
  SurfaceData data(VertexBuffer{}, TriangleBuffer{{TriangleDefinition{{0, 1, 2}}}, 0});
  data.vertex_buffer.data = bytes;
  EXPECT_EQ(surface_data_content_hash(data), 0x1b6682583f078e1full);
  // One more triangle must change the hash, which shows that the triangles count as well as the
  // vertex bytes.
  data.geometry_buffer.triangles.push_back(TriangleDefinition{{2, 1, 3}});
  EXPECT_EQ(surface_data_content_hash(data), 0x2a683dd21a386aeaull);
  // The counters and the layout are not part of it.
  data.vertex_buffer.modifications_counter = 5;
  data.vertex_buffer.vertex_size = 13;
  EXPECT_EQ(surface_data_content_hash(data), 0x2a683dd21a386aeaull);
}

TEST(ApplySurfaceDataPatch, AddsTheSecondTexCoordAndAppendsVertices) {
  SurfaceData data = make_geometry(3, false);
  // Index 3 names the vertex appended just before it.
  const SurfaceDataPatch patch = patch_for(data, {1, 3}, 5);
  ASSERT_TRUE(apply_surface_data_patch(data, patch, 7).has_value());

  const VertexBuffer& vertices = data.vertex_buffer;
  // The 12 bytes of the position plus two f32 values make 20, and 3 old plus 2 appended vertices
  // make 5, hence 100 bytes of data.
  EXPECT_EQ(vertices.vertex_size, 20);
  EXPECT_EQ(vertices.vertex_count, 5u);
  EXPECT_EQ(vertices.data.size(), 100u);
  // The new attribute starts at offset 12, right behind the position, and takes the shader
  // location 7 passed to the call.
  const VertexAttribute expected{VertexAttributeUsage::TexCoord1, VertexAttributeDataType::F32, 2, 0, 12, 7, false};
  EXPECT_EQ(vertices.attribute(VertexAttributeUsage::TexCoord1), expected);
  ASSERT_EQ(vertices.dense_layout.size(), 2u);
  // The attribute has to appear in the dense layout as well, and the layout hash must be
  // recomputed from it; otherwise they would still describe the 12-byte vertex.
  EXPECT_EQ(vertices.dense_layout.back(), expected);
  EXPECT_EQ(vertices.layout_hash, VertexBuffer::compute_layout_hash(vertices.dense_layout));
  EXPECT_EQ(vertices.modifications_counter, 2u);  // widened, then written
  EXPECT_EQ(data.geometry_buffer.triangles.size(), 2u);
  EXPECT_EQ(data.geometry_buffer.modifications_counter, 1u);
  EXPECT_EQ(vertex_floats(vertices, 0), (std::vector<f32>{0, 10, 20, 0, 0}));
  // Vertex 2 keeps its position and gets the third coordinate, (0.5 * 2, 0.25 * 2) = (1, 0.5).
  EXPECT_EQ(vertex_floats(vertices, 2), (std::vector<f32>{2, 12, 22, 1.0f, 0.5f}));
  EXPECT_EQ(vertex_floats(vertices, 3), (std::vector<f32>{1, 11, 21, 1.5f, 0.75f}));  // a copy of vertex 1
  EXPECT_EQ(vertex_floats(vertices, 4), (std::vector<f32>{1, 11, 21, 2.0f, 1.0f}));   // a copy of the copy
}

// With a second coordinate already in the layout, only its values are replaced: the vertex stays
// at 20 bytes, the location stays 4 although 9 is passed, and the counter rises once for the write
// instead of twice.
TEST(ApplySurfaceDataPatch, KeepsAnExistingSecondTexCoord) {
  SurfaceData data = make_geometry(4, true);
  const u64 layout_hash = data.vertex_buffer.layout_hash;
  ASSERT_TRUE(apply_surface_data_patch(data, patch_for(data, {}, 4), 9).has_value());
  EXPECT_EQ(data.vertex_buffer.vertex_size, 20);
  EXPECT_EQ(data.vertex_buffer.layout_hash, layout_hash);
  EXPECT_EQ(data.vertex_buffer.attribute(VertexAttributeUsage::TexCoord1)->shader_location, 4);
  EXPECT_EQ(data.vertex_buffer.modifications_counter, 1u);
  EXPECT_EQ(vertex_floats(data.vertex_buffer, 3), (std::vector<f32>{3, 13, 23, 1.5f, 0.75f}));
}

// Patches read from a file may not fit their geometry: they are refused whole, never applied in part
// or written outside the vertices.
TEST(ApplySurfaceDataPatch, RefusesPatchesThatDoNotFit) {
  // Each case owns its geometry, so a table row can be damaged without touching the others.
  struct Case {
    const char* what;
    SurfaceData data;
    std::vector<u32> additional;
    usize coords;
    std::string reason;
  };
  // Three vertices of 12 bytes need 36 bytes; one is taken away while the announced count stays 3.
  SurfaceData short_data = make_geometry(3, false);
  short_data.vertex_buffer.data.pop_back();
  // A second coordinate needs 8 more bytes, and 248 + 8 = 256 is more than a vertex may have. The
  // data is resized along with the vertex size, so the length check does not refuse it first.
  SurfaceData wide = make_geometry(1, false);
  wide.vertex_buffer.vertex_size = 248;
  wide.vertex_buffer.data.assign(248, 0);
  SurfaceData misplaced = make_geometry(3, true);
  // Offset 16 plus the 8 bytes of the coordinate ends at 24, past the 20-byte vertex. Writing
  // there would run into the next vertex, or past the data for the last one.
  misplaced.vertex_buffer.sparse_layout[static_cast<usize>(VertexAttributeUsage::TexCoord1)]->offset = 16;
  Case cases[] = {
      {"index past the vertices", make_geometry(3, false), {3}, 4, "additional vertex 3 names no vertex"},
      {"too few coordinates", make_geometry(3, false), {1}, 3,
       "the patched geometry has 4 vertices but the patch 3 second texture coordinates"},
      {"vertex data shorter than announced", short_data, {}, 3, "its vertex data holds 35 bytes instead of 36"},
      {"no room in the vertex", wide, {}, 1, "a vertex of 248 bytes has no room for a second texture coordinate"},
      {"attribute outside the vertex", misplaced, {}, 3, "its second texture coordinate lies outside the vertex"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SurfaceDataPatch patch = patch_for(c.data, c.additional, c.coords);
    // The whole buffer is copied before the call so that the bytes, the layout and the counter can
    // each be compared with their state before the refusal.
    const VertexBuffer before = c.data.vertex_buffer;
    const auto result = apply_surface_data_patch(c.data, patch, 7);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), c.reason);
    EXPECT_EQ(c.data.vertex_buffer.data, before.data);
    EXPECT_EQ(c.data.vertex_buffer.dense_layout, before.dense_layout);
    EXPECT_EQ(c.data.vertex_buffer.modifications_counter, before.modifications_counter);
    EXPECT_EQ(c.data.geometry_buffer.triangles.size(), 1u);
  }
}

// ---- Applying a lightmap to a scene ----------------------------------------------------------

struct TestMesh {
  std::vector<Surface> surfaces;
  // Starts out clear, so a set flag afterwards can only come from applying the lightmap.
  bool local_bounding_box_dirty = false;
};

Surface make_surface(SurfaceResource data, MaterialResource material) {
  Surface surface{std::move(data), InheritableVariable<MaterialResource>(std::move(material))};
  // The flags are cleared so that MODIFIED and NEED_SYNC, when a test finds them later, come from
  // apply_lightmap() and not from building the surface.
  surface.material.set_flags(VariableFlags::NONE);
  return surface;
}

// Plays the part of the graph: apply() gives apply_lightmap() a lookup that answers for a handle
// with a mesh, another kind of node, or a missing one.
class LightmapScene {
 public:
  std::map<u32, TestMesh> meshes;  // by handle index, generation 1
  // Handle indices of nodes that exist but are not meshes.
  std::vector<u32> others;
  TestMaterials materials;

  static Handle<Node> handle(u32 index) { return Handle<Node>(index, 1); }

  void apply(const Lightmap& lightmap) {
    apply_lightmap(
        lightmap,
        [&](Handle<Node> h) {
          // The generation must match as well as the index, so a handle left over from an earlier
          // node in the same slot does not reach this mesh.
          if (const auto found = meshes.find(h.index()); found != meshes.end() && h.generation() == 1) {
            return LightmapNode::mesh(found->second.surfaces, found->second.local_bounding_box_dirty);
          }
          if (std::find(others.begin(), others.end(), h.index()) != others.end()) return LightmapNode::other();
          return LightmapNode::missing();
        },
        materials);
  }
};

TEST(ApplyLightmap, SharedGeometryIsPatchedOnceAndEverySurfaceGetsItsOwnMaterial) {
  LightmapScene scene;
  const SurfaceResource shared = SurfaceResource::new_embedded(make_geometry(3, false));
  const SurfaceResource unpatched = SurfaceResource::new_embedded(make_geometry(6, false));
  const MaterialResource shared_material = new_material();
  // Both meshes use the shared geometry, and all four surfaces use one material. This is the case
  // where patching per surface, or binding to the material in place, would show up.
  scene.meshes[1].surfaces = {make_surface(shared, shared_material), make_surface(unpatched, shared_material),
                              make_surface(unpatched, shared_material)};
  scene.meshes[2].surfaces = {make_surface(shared, shared_material)};

  Lightmap lightmap;
  lightmap.texture_name = "lightmapTexture";
  lightmap.second_tex_coord_location = 6;
  const TextureResource texture_a = new_texture();
  const TextureResource texture_b = new_texture();
  // Two entries for three surfaces; the second without a texture.
  lightmap.map[LightmapScene::handle(1)] = {LightmapEntry{texture_a, {}}, LightmapEntry{std::nullopt, {}}};
  lightmap.map[LightmapScene::handle(2)] = {LightmapEntry{texture_b, {}}};
  {
    // The block ends the borrow of the geometry before apply() has to change it.
    auto data = shared.data_ref();
    const SurfaceDataPatch patch = patch_for(*data, {}, 3);
    lightmap.patches[patch.data_id] = patch;
  }

  scene.apply(lightmap);

  {
    auto data = shared.data_ref();
    EXPECT_EQ(data->vertex_buffer.vertex_size, 20);
    EXPECT_EQ(data->vertex_buffer.attribute(VertexAttributeUsage::TexCoord1)->shader_location, 6);
    // One patch counts twice, for widening and for writing. A second application for mesh 2 would
    // raise the counter further.
    EXPECT_EQ(data->vertex_buffer.modifications_counter, 2u);
    EXPECT_EQ(data->geometry_buffer.modifications_counter, 1u);
  }
  {
    // No patch matches it: untouched, yet its surfaces get their textures.
    auto data = unpatched.data_ref();
    EXPECT_EQ(data->vertex_buffer.vertex_size, 12);
    EXPECT_EQ(data->vertex_buffer.modifications_counter, 0u);
    EXPECT_EQ(data->geometry_buffer.triangles.size(), 1u);
  }

  const TestMesh& first = scene.meshes[1];
  EXPECT_TRUE(first.local_bounding_box_dirty);
  EXPECT_TRUE(scene.meshes[2].local_bounding_box_dirty);
  const auto bound_0 = textures_of(first.surfaces[0].material.get());
  ASSERT_EQ(bound_0.count("lightmapTexture"), 1u);
  EXPECT_EQ(bound_0.at("lightmapTexture"), texture_a);
  const auto bound_1 = textures_of(first.surfaces[1].material.get());
  // The entry without a texture still binds the name, to nothing, and its surface gets its own
  // material copy like the first.
  ASSERT_EQ(bound_1.count("lightmapTexture"), 1u);
  EXPECT_FALSE(bound_1.at("lightmapTexture").has_value());
  EXPECT_EQ(textures_of(scene.meshes[2].surfaces[0].material.get()).at("lightmapTexture"), texture_b);
  for (usize i = 0; i < 2; ++i) {
    EXPECT_FALSE(first.surfaces[i].material.get() == shared_material);
    EXPECT_EQ(first.surfaces[i].material.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  }
  // Surfaces that shared a material need separate copies, since each is bound to its own lightmap
  // texture.
  EXPECT_FALSE(first.surfaces[0].material.get() == first.surfaces[1].material.get());
  // The third surface has no entry and keeps the shared material, which nothing changed.
  EXPECT_TRUE(first.surfaces[2].material.get() == shared_material);
  EXPECT_EQ(first.surfaces[2].material.flags(), VariableFlags::NONE);
  EXPECT_TRUE(textures_of(shared_material).empty());
}

TEST(ApplyLightmap, SkipsWhatItCannotApplyAndGoesOn) {
  LightmapScene scene;
  scene.others = {3};
  // A pending resource has no data yet, so no content hash can be taken from it. Its fixed id
  // reappears in the warning checked below.
  const SurfaceResource pending(
      UntypedResource::new_pending(uuid_literal("5b1a0c2e-9d3f-4e61-8a7b-0c1d2e3f4a5b"), ResourceKind::External));
  scene.meshes[1].surfaces = {make_surface(pending, new_material())};
  SurfaceData misfit_data = make_geometry(3, false);
  // Built before the data is moved into the resource. The 4 coordinates fit 3 vertices plus one
  // additional, so index 7 is the only thing wrong with this patch.
  const SurfaceDataPatch misfit = patch_for(misfit_data, {7}, 4);
  const SurfaceResource misfit_geometry = SurfaceResource::new_embedded(std::move(misfit_data));
  scene.meshes[2].surfaces = {make_surface(misfit_geometry, new_material())};

  Lightmap lightmap;
  lightmap.texture_name = "lightmapTexture";
  lightmap.map[LightmapScene::handle(1)] = {LightmapEntry{new_texture(), {}}};
  lightmap.map[LightmapScene::handle(2)] = {LightmapEntry{new_texture(), {}}};
  lightmap.map[LightmapScene::handle(3)] = {LightmapEntry{new_texture(), {}}};  // not a mesh
  lightmap.map[LightmapScene::handle(9)] = {LightmapEntry{new_texture(), {}}};  // deleted since
  lightmap.patches[misfit.data_id] = misfit;

  auto warnings = warnings_during([&] { scene.apply(lightmap); });
  // Sorting makes the check independent of the order in which the nodes are visited.
  std::sort(warnings.begin(), warnings.end());
  // Four nodes give three warnings: node 3 exists but is not a mesh, and it is passed over
  // silently.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "Geometry 5b1a0c2e-9d3f-4e61-8a7b-0c1d2e3f4a5b is not loaded, no lightmap patch is applied to it.\n");
  EXPECT_EQ(warnings[1], "Lightmap names node 9:1, which does not exist! Its entries are skipped.\n");
  // The middle of this message is not compared here, only its start and its end with the reason.
  EXPECT_TRUE(warnings[2].starts_with("Lightmap patch ")) << warnings[2];
  EXPECT_TRUE(warnings[2].ends_with(": additional vertex 7 names no vertex. The geometry is left as it was.\n"))
      << warnings[2];

  // The textures of the meshes are bound all the same.
  for (const u32 index : {1u, 2u}) {
    EXPECT_TRUE(scene.meshes[index].local_bounding_box_dirty);
    EXPECT_EQ(textures_of(scene.meshes[index].surfaces[0].material.get()).size(), 1u);
  }
  // The refused geometry still has 12-byte vertices, so it was not widened before the bad index
  // was found.
  EXPECT_EQ(misfit_geometry.data_ref()->vertex_buffer.vertex_size, 12);
}

// A mesh that the lightmap does not name keeps its very material resource, not a copy, and its box
// is not marked dirty.
TEST(ApplyLightmap, AnEmptyLightmapChangesNothing) {
  LightmapScene scene;
  const MaterialResource material = new_material();
  scene.meshes[1].surfaces = {make_surface(SurfaceResource::new_embedded(make_geometry(3, false)), material)};
  scene.apply(Lightmap{});
  EXPECT_FALSE(scene.meshes[1].local_bounding_box_dirty);
  EXPECT_TRUE(scene.meshes[1].surfaces[0].material.get() == material);
}

}  // namespace lightmap_test

// ---- Saved form ------------------------------------------------------------------------------

namespace lightmap_test {

// Small distinct numbers make each value easy to find in the saved text. The patch id 77 stands
// both as the map key and inside the patch, and both are saved. It belongs to no real geometry, as
// these tests only save and load.
Lightmap sample_lightmap() {
  Lightmap lightmap;
  lightmap.texture_name = "bakedLight";
  lightmap.second_tex_coord_location = 9;
  lightmap.map[Handle<Node>(3, 1)] = {LightmapEntry{std::nullopt, {Handle<Node>(5, 2)}}};
  SurfaceDataPatch patch;
  patch.data_id = 77;
  patch.triangles = {TriangleDefinition{{0, 1, 2}}};
  patch.second_tex_coords = {glm::vec2(0.5f, 1.0f)};
  patch.additional_vertices = {4};
  lightmap.patches[77] = patch;
  return lightmap;
}

std::string save_text(Lightmap& lightmap) {
  Visitor writer;
  EXPECT_TRUE(lightmap.visit("Data", writer).has_value());
  return writer.save_ascii_to_string();
}

TEST(LightmapVisit, Layout) {
  // The node handle is a region of its own under each map item, while the patch key, a plain
  // number, sits directly on the item. A missing texture is written as IsSome 0.
  Lightmap lightmap = sample_lightmap();
  // The patch's blobs in the order triangles, coordinates, additional vertices.
  EXPECT_EQ(save_text(lightmap),
            "QXTN:0;\n__ROOT__[]\n{\n\tData[TextureName<str:\"bakedLight\">SecondTexCoordLocation<u8:9>]\n\t{\n"
            "\t\tMap[Count<u32:1>]\n\t\t{\n\t\t\tItem0[]\n\t\t\t{\n"
            "\t\t\t\tKey[Index<u32:3>Generation<u32:1>]{}\n"
            "\t\t\t\tValue[Length<u32:1>]\n\t\t\t\t{\n\t\t\t\t\tItem0[]\n\t\t\t\t\t{\n"
            "\t\t\t\t\t\tTexture[IsSome<u8:0>]{}\n"
            "\t\t\t\t\t\tLights[Length<u32:1>]\n\t\t\t\t\t\t{\n\t\t\t\t\t\t\tItem0[Index<u32:5>Generation<u32:2>]{}\n"
            "\t\t\t\t\t\t}\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n"
            "\t\tPatches[Count<u32:1>]\n\t\t{\n\t\t\tItem0[Key<u64:77>]\n\t\t\t{\n"
            "\t\t\t\tValue[DataId<u64:77>Triangles<data:AAAAAAEAAAACAAAA>SecondTexCoords<data:AAAAPwAAgD8=>"
            "AdditionalVertices<data:BAAAAA==>]{}\n"
            "\t\t\t}\n\t\t}\n\t}\n}\n");
}

TEST(LightmapVisit, RoundTripInBothEncodingsReplacesWhatWasThere) {
  Lightmap saved = sample_lightmap();
  Visitor writer;
  ASSERT_TRUE(saved.visit("Data", writer).has_value());
  const auto binary = writer.save_binary_to_vec();
  ASSERT_TRUE(binary.has_value());
  for (const bool use_binary : {false, true}) {
    SCOPED_TRACE(use_binary ? "binary" : "text");
    auto reader = use_binary ? Visitor::load_from_memory(std::span<const u8>(*binary))
                             : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader.has_value());
    Lightmap loaded;
    // Neither node 8 nor patch 1 is in the saved lightmap, so a reader that merged into the old
    // maps would leave them behind and the debug texts would differ.
    loaded.map[Handle<Node>(8, 1)] = {};
    loaded.patches[1] = SurfaceDataPatch{};
    ASSERT_TRUE(loaded.visit("Data", *reader).has_value());
    EXPECT_EQ(loaded.debug(), saved.debug());
  }
}

TEST(LightmapVisit, ToleratesOlderFilesAndShortBlobs) {
  // No "TextureName" or "SecondTexCoordLocation"; a patch whose triangle blob has 25 bytes and
  // coordinate blob 11.
  Visitor file;
  {
    // A region stays open as long as its guard lives. The inner braces close Map before Patches is
    // entered; without them Patches would be nested inside Map.
    auto data = file.enter_region("Data");
    {
      auto map = file.enter_region("Map");
      u32 count = 0;
      ASSERT_TRUE(torvu::visit("Count", count, file).has_value());
    }
    auto patches = file.enter_region("Patches");
    u32 count = 1;
    ASSERT_TRUE(torvu::visit("Count", count, file).has_value());
    auto item = file.enter_region("Item0");
    u64 key = 5;
    ASSERT_TRUE(torvu::visit("Key", key, file).has_value());
    auto value = file.enter_region("Value");
    ASSERT_TRUE(torvu::visit("DataId", key, file).has_value());
    // A triangle takes 12 bytes and a coordinate 8, so 25 bytes are two triangles and one byte
    // over, and 11 bytes are one coordinate and three over.
    std::vector<u8> triangles(25, 0), coords(11, 0), additional(4, 0), ignored;
    // Byte 12 is the lowest byte of the first index of the second triangle, which therefore reads
    // as 7.
    triangles[12] = 7;
    ASSERT_TRUE(visit_blob_detail::visit_blob("Triangles", triangles, ignored, 1, file).has_value());
    ASSERT_TRUE(visit_blob_detail::visit_blob("SecondTexCoords", coords, ignored, 1, file).has_value());
    ASSERT_TRUE(visit_blob_detail::visit_blob("AdditionalVertices", additional, ignored, 1, file).has_value());
  }
  auto reader = Visitor::load_from_memory(file.save_ascii_to_string());
  ASSERT_TRUE(reader.has_value());
  Lightmap loaded;
  ASSERT_TRUE(loaded.visit("Data", *reader).has_value());
  // Values absent from the file keep what a new Lightmap starts with.
  EXPECT_EQ(loaded.texture_name, "lightmapTexture");
  EXPECT_EQ(loaded.second_tex_coord_location, 6);
  const SurfaceDataPatch& patch = loaded.patches.at(5);
  // Whole elements are read and the rest is dropped: 25 / 12 gives 2 triangles, and below 11 / 8
  // gives 1 coordinate.
  ASSERT_EQ(patch.triangles.size(), 2u);
  EXPECT_EQ(patch.triangles[1], (TriangleDefinition{{7, 0, 0}}));
  EXPECT_EQ(patch.second_tex_coords.size(), 1u);
  EXPECT_EQ(patch.additional_vertices, std::vector<u32>{0});
}

TEST(LightmapVisit, AMissingItemFailsTheLightmap) {
  Visitor file;
  {
    auto data = file.enter_region("Data");
    auto map = file.enter_region("Map");
    // The error must name Item0, so reading stops at the first item that is not there instead of
    // working through the announced million.
    u32 count = 1000000;  // announced, not there
    ASSERT_TRUE(torvu::visit("Count", count, file).has_value());
  }
  auto reader = Visitor::load_from_memory(file.save_ascii_to_string());
  ASSERT_TRUE(reader.has_value());
  Lightmap loaded;
  const VisitResult result = loaded.visit("Data", *reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "region does not exist: __ROOT__ > Data > Map > Item0");
}

TEST(GraphLightmap, ResolvingASceneAppliesItsLightmapToMeshNodesAndCopiesOfTheirMaterials) {
  Scene scene = Scene::make_new();
  const SurfaceResource geometry = SurfaceResource::new_embedded(make_geometry(3, false));
  const MaterialResource shared_material = UntypedResource::new_embedded(std::make_unique<Material>());
  // Two surfaces share geometry and material but the lightmap has one entry, so the same resolve
  // shows a lit surface beside an unlit one.
  const Handle<Node> mesh = MeshBuilder(BaseBuilder().with_name("Wall"))
                                .with_surfaces({make_surface(geometry, shared_material),
                                                make_surface(geometry, shared_material)})
                                .build(scene.graph);
  const Handle<Node> pivot = PivotBuilder(BaseBuilder().with_name("Lamp")).build(scene.graph);
  (void)scene.graph.node(mesh).cast<Mesh>()->local_bounding_box();

  const TextureResource texture = UntypedResource::new_embedded(std::make_unique<Texture>());
  Lightmap lightmap;
  lightmap.map[mesh] = {LightmapEntry{texture, {}}};
  // A pivot has no surfaces; its entry must not disturb the mesh.
  lightmap.map[pivot] = {LightmapEntry{texture, {}}};
  {
    auto data = geometry.data_ref();
    const SurfaceDataPatch patch = patch_for(*data, {}, 3);
    lightmap.patches[patch.data_id] = patch;
  }
  // The lightmap is keyed by the handles returned by build(), so the nodes have to be in the graph
  // before it is filled. resolve() then applies it from there.
  scene.graph.lightmap = std::move(lightmap);

  scene.resolve();

  EXPECT_EQ(geometry.data_ref()->geometry_buffer.triangles.size(), 2u);
  const auto* wall = scene.graph.node(mesh).cast<Mesh>();
  ASSERT_NE(wall, nullptr);
  // The box was already asked for before the resolve, so the dirty mark seen here stems from the
  // lightmap.
  EXPECT_TRUE(wall->is_local_bounding_box_dirty());
  const MaterialResource& copy = wall->surfaces.get()[0].material.get();
  EXPECT_NE(copy, shared_material);
  EXPECT_TRUE(wall->surfaces.get()[0].material.is_modified());
  // The surface holds an untyped handle; the typed one gives access to the texture binding of the
  // real Material.
  const Resource<Material> lit(copy);
  EXPECT_EQ(lit.data_ref()->texture("lightmapTexture"), Resource<Texture>(texture));
  // One entry for two surfaces: the second keeps the shared material, which gets no binding.
  EXPECT_EQ(wall->surfaces.get()[1].material.get(), shared_material);
  EXPECT_FALSE(Resource<Material>(shared_material).data_ref()->texture("lightmapTexture"));
}

TEST(LightmapReflection, FieldsAndDocs) {
  Lightmap lightmap = sample_lightmap();
  const ReflectRef view = ReflectRef::of(lightmap);
  EXPECT_EQ(view.doc(), " Lightmap is a texture with precomputed lighting.");
  std::vector<std::string> names;
  // The field list is handed to a callback, so the names are copied into strings that can be
  // compared after it returns.
  view.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) names.push_back(std::string(field.descriptor->display_name));
  });
  // The patches are not reflected.
  EXPECT_EQ(names, (std::vector<std::string>{"Texture Name", "Second Tex Coord Location", "Map"}));
  view.field("map", [](std::optional<ReflectRef> map) {
    // An ASSERT inside a lambda leaves only that lambda, but this is enough to keep the empty
    // optional from being used below.
    ASSERT_TRUE(map.has_value());
    map->as_hash_map([](std::optional<ReflectHashMapRef> entries) {
      ASSERT_TRUE(entries.has_value());
      EXPECT_EQ(entries->reflect_len(), 1u);
    });
  });
  LightmapEntry entry;
  EXPECT_EQ(ReflectRef::of(entry).doc(), " Lightmap entry.");
  // A default entry has neither a texture nor lights, and its debug text shows both as empty.
  EXPECT_EQ(ReflectRef::of(entry).debug(), "LightmapEntry { texture: None, lights: [] }");
}

}  // namespace lightmap_test
