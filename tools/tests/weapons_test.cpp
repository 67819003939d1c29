/*
 * Checks the generated gun and knife models at two levels. The files are first read back as
 * documents, to compare nodes, extents, texture coordinates and header fields with fixed
 * expectations. They are then written into a scratch data folder and loaded through the engine's
 * resource manager, where the load must succeed without a log line above information level. The
 * knife is a binary FBX and the guns are GLB files, so each has its own document test, while both
 * loading tests go through import_model.
 */
#include "varlen-tools/weapons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <glm/geometric.hpp>

#include "support/glb_read_back.hpp"
#include "support/import_helper.hpp"
#include "torvu-impl/import/fbx/document/document.hpp"
#include "torvu-impl/import/model/fbx_load.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace varlen::tools {
namespace {

namespace gltf = torvu::gltf;

// The lengths the game expects, in metres (4 units each), and where each file is used.
struct Expected {
  std::string_view file;
  f32 length_m;
};
// Rows are looked up by file name, so their order is free. A new gun needs a row here, or the
// count check that opens the next test fails.
constexpr Expected kGuns[] = {{"pistol_1.glb", 0.2f},  {"pistol_2.glb", 0.21f}, {"pistol_4.glb", 0.28f},
                              {"smg_1.glb", 0.69f},    {"smg_5.glb", 0.57f},     {"shotgun_2.glb", 1.1f},
                              {"rifle_1.glb", 0.92f},  {"rifle_4.glb", 0.97f},  {"sniper_1.glb", 1.25f}};

TEST(Weapons, EveryGunHasItsMuzzleExtentsAndPaletteFaces) {
  ASSERT_EQ(weapon_models().size(), std::size(kGuns));
  for (const Expected& e : kGuns) {
    SCOPED_TRACE(std::string(e.file));
    const auto bytes = build_weapon_glb(e.file);
    ASSERT_TRUE(bytes) << bytes.error();
    const test_support::ReadBack glb = test_support::read_back(*bytes);
    const gltf::Document& doc = glb.document;
    // Node 0 carries the mesh and node 1 is its muzzle child. These are assertions that stop the
    // test, because the lines below index both nodes directly.
    ASSERT_EQ(doc.nodes.size(), 2u);
    ASSERT_EQ(doc.nodes[1].name, std::optional<std::string>("muzzle"));
    ASSERT_EQ(doc.nodes[0].children, std::vector<usize>{1});
    const gltf::Primitive& p = doc.meshes[*doc.nodes[0].mesh].primitives[0];
    const gltf::Accessor& positions = doc.accessors[*p.find("POSITION")];
    ASSERT_TRUE(positions.min && positions.max);
    // The extents come from the accessor's recorded bounds, so the vertex positions need not be
    // decoded.
    const glm::vec3 low((*positions.min)[0], (*positions.min)[1], (*positions.min)[2]);
    const glm::vec3 high((*positions.max)[0], (*positions.max)[1], (*positions.max)[2]);
    // About 4 units a metre, longest along Z, the origin inside and near the middle.
    const glm::vec3 size = high - low;
    // The tolerance is 0.12 m scaled to model units. At 4 units a metre, rifle_1.glb is expected
    // at 3.68 and may lie between 3.20 and 4.16.
    EXPECT_NEAR(size.z, e.length_m * kWeaponUnitsPerMetre, 0.12f * kWeaponUnitsPerMetre);
    EXPECT_GT(size.z, size.x * 2.0f);
    EXPECT_GT(size.z, size.y);
    // The centre of the box may be at most a quarter of the length from the origin. For z from
    // -2.4 to 1.2 the length is 3.6 and the centre is at -0.6, inside the limit of 0.9.
    EXPECT_LT(glm::length((low + high) * 0.5f), size.z * 0.25f);
    // The muzzle at the front end (-Z), looking out of the barrel.
    const glm::vec3 muzzle = doc.nodes[1].translation;
    EXPECT_NEAR(muzzle.z, low.z, 0.05f);
    const glm::quat q = doc.nodes[1].rotation;
    // The node's own +Z must point along the gun's -Z, so whatever is placed at the muzzle facing
    // +Z looks out of the barrel.
    EXPECT_LT(glm::distance(q * glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)), 1e-5f);
    // Every face samples one palette cell at its centre, and its three corners agree.
    const auto uv = *gltf::read_tex_coords(doc, *p.find("TEXCOORD_0"), glb.buffers);
    const auto indices = *gltf::read_indices(doc, *p.indices, glb.buffers);
    for (usize t = 0; t < indices.size(); t += 3) {
      const glm::vec2 a = uv[indices[t]];
      ASSERT_EQ(uv[indices[t + 1]], a);
      ASSERT_EQ(uv[indices[t + 2]], a);
      // Undoes the centre formula (k + 0.5) / cells, leaving the whole number k. With 8 cells,
      // cell 3 would have 3.5 / 8 = 0.4375, and 0.4375 * 8 - 0.5 is 3 again; a coordinate off the
      // centre leaves a fraction and fails.
      const glm::vec2 cell = a * static_cast<f32>(kPaletteCells) - 0.5f;
      ASSERT_EQ(cell, glm::floor(cell));
    }
    ASSERT_EQ(doc.textures.size(), 1u);
    // Nearest filtering keeps a magnified palette cell one flat colour instead of blending it with
    // its neighbours.
    EXPECT_EQ(doc.samplers[0].mag_filter, std::optional<gltf::MagFilter>(gltf::MagFilter::Nearest));
    EXPECT_EQ(p.material, std::optional<usize>(0));
  }
}

TEST(Weapons, GunsImportCleanlyWithTheirMuzzleNode) {
  // Must exist before the relative paths below are used, since it makes the scratch folder the
  // working folder. Its resource manager is created on the first import and then serves the
  // remaining guns as well.
  test_support::ScratchDataFolder folder;
  std::filesystem::create_directories("data/weapons");
  for (const WeaponModel& w : weapon_models()) {
    SCOPED_TRACE(std::string(w.file));
    const std::string path = "data/weapons/" + std::string(w.file);
    ASSERT_TRUE(write_file_atomically(path, *build_weapon_glb(w.file)));
    auto imported = test_support::import_model(folder, path);
    ASSERT_EQ(imported->error, "");
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // log lines themselves.
    EXPECT_EQ(imported->complaints, std::vector<std::string>{});
    const torvu::Graph& graph = imported->scene.graph;
    EXPECT_TRUE(test_support::find_named(graph, imported->root, "muzzle").is_some());
    bool mesh = false;
    // One mesh anywhere below the root is enough, since the loader decides how deep it sits.
    for (auto h : test_support::subtree(graph, imported->root)) mesh = mesh || graph.try_get_as<torvu::Mesh>(h);
    EXPECT_TRUE(mesh);
  }
}

TEST(Weapons, KnifeIsABinaryFbxTheEngineReads) {
  const std::vector<u8> bytes = build_knife_fbx();
  // The version field read below occupies bytes 23 to 26, so the file has to be longer than 27
  // bytes for anything to follow the header.
  ASSERT_GT(bytes.size(), 27u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 18), "Kaydara FBX Binary");
  u32 version = 0;
  // Copied bytewise because offset 23 is not aligned for a 32-bit read.
  std::memcpy(&version, bytes.data() + 23, 4);
  EXPECT_EQ(version, 7400u);
  auto document = torvu::fbx::FbxDocument::read(bytes);
  ASSERT_TRUE(document) << document.error().to_string();
  auto scene = torvu::fbx::FbxScene::from_document(*document);
  ASSERT_TRUE(scene) << scene.error().to_string();
  std::vector<const torvu::fbx::FbxModel*> models;
  for (const torvu::fbx::FbxComponent& c : scene->components)
    if (const auto* m = c.as<torvu::fbx::FbxModel>()) models.push_back(m);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]->name, "Knife_Lowpoly");
  // With a scale of 1 the model does not resize its vertices, so the span measured below on raw
  // vertex data is also the length of the model.
  EXPECT_EQ(models[0]->scale, glm::vec3(1.0f));
  ASSERT_EQ(models[0]->geoms.size(), 1u);

  // The vertices span about 35 units along +Y.
  const auto objects = document->find_child(document->root, "Objects");
  ASSERT_TRUE(objects.is_some());
  const auto geometry = document->find_child(objects, "Geometry");
  ASSERT_TRUE(geometry.is_some());
  const auto vertices = document->find_child(geometry, "Vertices");
  ASSERT_TRUE(vertices.is_some());
  const auto array = document->find_child(vertices, torvu::fbx::kArrayNodeName);
  ASSERT_TRUE(array.is_some());
  // Starting values outside any real coordinate. With no vertices they would stay as they are, and
  // the span of about -2e9 would fail the length check.
  f32 low = 1e9f, high = -1e9f;
  const auto& elements = document->nodes.borrow(array).attributes;
  ASSERT_EQ(elements.size() % 3, 0u);
  // The array is flat, x, y, z after one another, so starting at 1 and stepping by 3 reads only
  // the y values.
  for (usize i = 1; i < elements.size(); i += 3) {
    const f32 y = *elements[i].as_f32();
    low = std::min(low, y);
    high = std::max(high, y);
  }
  EXPECT_NEAR(high - low, kKnifeLength, 0.01f);
  // A second build must give identical bytes, so the output may not hold anything that changes
  // between calls, such as a time stamp.
  EXPECT_EQ(build_knife_fbx(), bytes);
}

TEST(Weapons, KnifeLoadsThroughTheModelLoader) {
  test_support::ScratchDataFolder folder;
  std::filesystem::create_directories("data/weapons");
  ASSERT_TRUE(write_file_atomically(std::string("data/weapons/") + std::string(kKnifeFile), build_knife_fbx()));
  auto imported = test_support::import_model(folder, std::string("data/weapons/") + std::string(kKnifeFile));
  ASSERT_EQ(imported->error, "");
  EXPECT_EQ(imported->complaints, std::vector<std::string>{});
  // The same name that the document test finds on the FBX model must survive as a scene node's
  // name.
  EXPECT_TRUE(test_support::find_named(imported->scene.graph, imported->root, "Knife_Lowpoly").is_some());
}

}  // namespace
}  // namespace varlen::tools
