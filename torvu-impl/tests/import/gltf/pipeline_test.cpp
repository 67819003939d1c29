/*
 * Builds small glTF files in memory, runs them through the importer and checks the resulting scene
 * graph, materials and errors. One group of tests passes the bytes straight to the slice import
 * through import_bytes; the other writes files into a scratch folder and uses the path-based
 * loaders, which also read buffer and image files. In both, a GltfBuilder collects accessors and
 * raw JSON, and the indices written in that JSON follow the order of the add calls. Checks find
 * imported nodes by name, so the names in the JSON tie each check to its node.
 */
#include "torvu-impl/import/gltf/pipeline.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "import/gltf/pipeline_test_support.hpp"
#include "import/model/model_test_support.hpp"
#include "scene/scene_test_support.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu::gltf_pipeline_test {
namespace {

using namespace gltf;
using namespace model_testing;
using gltf_test::GltfBuilder;
using NodeHandle = Handle<torvu::Node>;

// The import fills a new scene's graph in place. On failure only the error is returned and the
// partly filled scene is dropped with this function.
std::expected<torvu::Scene, GltfLoadError> import_bytes(std::span<const u8> bytes) {
  torvu::Scene scene = torvu::Scene::make_new();
  ImportContext context{"model.glb", {}, std::make_shared<FsResourceIo>(), std::nullopt, true};
  auto imported = block_on(import_from_slice(bytes, context, scene.graph));
  if (!imported) return std::unexpected(imported.error());
  return scene;
}

// Gives the first match of a search from the root, so a test that needs a particular node must
// give it a name of its own.
NodeHandle find(const Graph& graph, std::string_view name) {
  auto found = graph.find(graph.root(), [&](const torvu::Node& node) { return node.name() == name; });
  return found ? found->first : NodeHandle::NONE;
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Writes 16 floats per matrix, column by column; glm and glTF MAT4 accessors share that layout, so
// nothing is transposed.
std::vector<f32> floats_of(std::initializer_list<glm::mat4> matrices) {
  std::vector<f32> out;
  for (const glm::mat4& m : matrices) out.insert(out.end(), glm::value_ptr(m), glm::value_ptr(m) + 16);
  return out;
}

// A triangle with normals; `extra` is added to the primitive's JSON (a material, ...).
std::string triangle_primitive(GltfBuilder& b, std::string_view extra = "") {
  // Each call adds two new accessors, so primitives made by separate calls share no vertex data.
  // `extra` is pasted right after the attributes object and must start with its own comma.
  const usize p = b.floats(gltf_test::kTrianglePositions, "VEC3");
  const usize n = b.floats(gltf_test::kTriangleNormals, "VEC3");
  return fmt::format(R"({{"attributes":{{"POSITION":{},"NORMAL":{}}}{}}})", p, n, extra);
}

TEST(GltfImport, NodesKeepTheirHierarchyTransformsAndMeshes) {
  GltfBuilder b;
  const std::string with_material = triangle_primitive(b, R"(,"material":0)");
  const std::string without_material = triangle_primitive(b);
  b.add("materials", R"({"name":"Paint"})");
  b.add("meshes", fmt::format(R"({{"primitives":[{},{}]}})", with_material, without_material));
  b.add("nodes", R"({"name":"Body","mesh":0,"children":[1],"translation":[1,2,3]})");
  // Mirrored in x: the determinant is negative.
  b.add("nodes", R"({"name":"Child","matrix":[-2,0,0,0, 0,3,0,0, 0,0,4,0, 5,6,7,1]})");
  // Has neither mesh nor transform: it must become a Pivot with the identity transform.
  b.add("nodes", R"({"name":"Plain"})");
  // The upper 3x3 part is all zero, so no axis is left to derive a rotation from; only finite
  // values are asked of it.
  b.add("nodes", R"({"name":"Flat","matrix":[0,0,0,0, 0,0,0,0, 0,0,0,0, 1,1,1,1]})");

  auto scene = import_bytes(b.glb());
  ASSERT_TRUE(scene) << scene.error().to_string();
  const Graph& graph = scene->graph;
  const NodeHandle body = find(graph, "Body"), child = find(graph, "Child"), plain = find(graph, "Plain");
  ASSERT_TRUE(body.is_some() && child.is_some() && plain.is_some());
  const auto roots = graph.node(graph.root()).children();
  // The file has no scenes array, so the nodes that are no one's child go under the root, in
  // document order. Child is index 1 and hangs under Body instead.
  EXPECT_EQ(std::vector<NodeHandle>(roots.begin(), roots.end()),
            (std::vector<NodeHandle>{body, plain, find(graph, "Flat")}));
  EXPECT_EQ(graph.node(child).parent(), body);

  EXPECT_EQ(graph.node(body).base().local_transform().position().get(), glm::vec3(1, 2, 3));
  const Transform& mirrored = graph.node(child).base().local_transform();
  EXPECT_EQ(mirrored.position().get(), glm::vec3(5, 6, 7));
  // The mirror written on x comes back on z: (-2, 3, 4) is read as (2, 3, -4) with a matching
  // rotation.
  EXPECT_NEAR(mirrored.scale().get().z, -4.0f, 1e-5f);
  const Transform& plain_transform = graph.node(plain).base().local_transform();
  EXPECT_EQ(plain_transform.position().get(), glm::vec3(0.0f));
  EXPECT_EQ(plain_transform.scale().get(), glm::vec3(1.0f));
  EXPECT_EQ(plain_transform.rotation().get(), glm::quat(1, 0, 0, 0));
  ASSERT_NE(graph.try_get_as<Pivot>(plain), nullptr);
  const Transform& flat = graph.node(find(graph, "Flat")).base().local_transform();
  EXPECT_TRUE(finite(flat.scale().get()) && finite(flat.position().get()));

  // The primitive without a material is drawn with the default one instead of being dropped.
  const auto* mesh = graph.try_get_as<torvu::Mesh>(body);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->surfaces.get().size(), 2u);
  const MaterialResource& first = mesh->surfaces.get()[0].material.get();
  const MaterialResource& second = mesh->surfaces.get()[1].material.get();
  EXPECT_TRUE(first.is_ok() && second.is_ok());
  // Surfaces keep the order of the primitives, so the first one uses Paint and the second the
  // default material.
  EXPECT_NE(first, second);
  EXPECT_EQ(second.kind(), ResourceKind::Embedded);
}

TEST(GltfImport, SkinsBindSurfacesToTheirJointNodes) {
  // Four distinct translations, so each bind matrix checked below can be traced to the skin and
  // the slot it came from.
  const glm::mat4 m1 = glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0));
  const glm::mat4 m2 = glm::translate(glm::mat4(1.0f), glm::vec3(2, 0, 0));
  const glm::mat4 m3 = glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, 0));
  const glm::mat4 m4 = glm::translate(glm::mat4(1.0f), glm::vec3(4, 0, 0));
  GltfBuilder b;
  // Takes four joint indices for each of the three vertices. These index the skin's joints list,
  // not the document's nodes.
  const auto skinned_mesh = [&](std::initializer_list<u8> joints) {
    const usize p = b.floats(gltf_test::kTrianglePositions, "VEC3");
    const usize j = b.u8s(joints, "VEC4");
    // The third vertex is split evenly between two joints; in mesh 0 these are joints 2 and 1, so
    // all three joints of skin 0 are in use.
    const usize w = b.floats({1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0}, "VEC4");
    return b.add("meshes", fmt::format(R"({{"primitives":[{{"attributes":{{"POSITION":{},"JOINTS_0":{},"WEIGHTS_0":{}}},"material":0}}]}})",
                                       p, j, w));
  };
  b.add("materials", "{}");
  skinned_mesh({0, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0});  // mesh 0: bones 0..2
  skinned_mesh({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // mesh 1: bone 0
  const usize ibm0 = b.floats(floats_of({m1, m2}), "MAT4");
  const usize ibm1 = b.floats(floats_of({m3, m1}), "MAT4");
  // Skin 2 asks for m4 on node 3, which already has m3 from skin 1. A node holds one inverse bind
  // matrix, so the second one needs an extra node.
  const usize ibm2 = b.floats(floats_of({m4}), "MAT4");
  b.add("skins", fmt::format(R"({{"joints":[1,2,3],"inverseBindMatrices":{}}})", ibm0));  // 3 joints, 2 matrices
  b.add("skins", fmt::format(R"({{"joints":[3,1],"inverseBindMatrices":{}}})", ibm1));    // J1 again, equal
  b.add("skins", fmt::format(R"({{"joints":[3],"inverseBindMatrices":{}}})", ibm2));      // node 3, new matrix
  b.add("nodes", R"({"name":"Skinned","mesh":0,"skin":0})");
  b.add("nodes", R"({"name":"J1","children":[2]})");
  b.add("nodes", R"({"name":"J2"})");
  b.add("nodes", "{}");
  b.add("nodes", R"({"name":"Other","mesh":1,"skin":2})");
  // A skin without a mesh has no surface to bind, so this node must come out as a plain Pivot.
  b.add("nodes", R"({"name":"BoneOnly","skin":0})");

  auto scene = import_bytes(b.glb());
  ASSERT_TRUE(scene) << scene.error().to_string();
  const Graph& graph = scene->graph;
  const NodeHandle j1 = find(graph, "J1"), j2 = find(graph, "J2"), unnamed = find(graph, "");
  // The 2 in the name is the index of the skin that needed the extra node.
  const NodeHandle extra = find(graph, ":2");
  ASSERT_TRUE(j1.is_some() && j2.is_some() && unnamed.is_some() && extra.is_some());
  EXPECT_EQ(find(graph, ":1"), NodeHandle::NONE);  // skin 1 binds J1 with the same matrix
  EXPECT_EQ(graph.node(j1).base().inv_bind_pose_transform(), m1);
  EXPECT_EQ(graph.node(j2).base().inv_bind_pose_transform(), m2);
  // Node 3 has no matrix in skin 0; skin 1 gives its first one.
  EXPECT_EQ(graph.node(unnamed).base().inv_bind_pose_transform(), m3);
  EXPECT_EQ(graph.node(extra).base().inv_bind_pose_transform(), m4);
  // As a child of the real joint, the extra node moves with it while carrying its own bind matrix.
  EXPECT_EQ(graph.node(extra).parent(), unnamed);

  const auto bones_of = [&](std::string_view name) {
    const auto* mesh = graph.try_get_as<torvu::Mesh>(find(graph, name));
    EXPECT_NE(mesh, nullptr) << name;
    // gtest's ASSERT macros need a function returning void, so a missing mesh is recorded by
    // EXPECT and an empty list is returned.
    return mesh ? mesh->surfaces.get().at(0).bones.get() : std::vector<NodeHandle>{};
  };
  // The bone list follows the skin's joints, including the one without a matrix.
  EXPECT_EQ(bones_of("Skinned"), (std::vector<NodeHandle>{j1, j2, unnamed}));
  // Skin 2 lists node 3, yet the surface must refer to the extra node that holds m4; the joint
  // itself would deform it with m3.
  EXPECT_EQ(bones_of("Other"), (std::vector<NodeHandle>{extra}));
  EXPECT_NE(graph.try_get_as<Pivot>(find(graph, "BoneOnly")), nullptr);

  // An instance's bones are the instance's own nodes.
  auto model = ModelResource::new_embedded(Model(std::move(*scene), NodeMapping::UseNames));
  // The imported scene has just been moved into the model, so `graph` must not be used from here
  // on; lookups go through the target.
  torvu::Scene target = torvu::Scene::make_new();
  const NodeHandle instance = instantiate_model(model, target);
  ASSERT_TRUE(instance.is_some());
  const auto* copy = target.graph.try_get_as<torvu::Mesh>(find(target.graph, "Skinned"));
  ASSERT_NE(copy, nullptr);
  // Comparing with handles found in the target shows that the bones were remapped to the copies
  // during instantiation.
  EXPECT_EQ(copy->surfaces.get()[0].bones.get(),
            (std::vector<NodeHandle>{find(target.graph, "J1"), find(target.graph, "J2"), find(target.graph, "")}));
}

TEST(GltfImport, AnimationsGoIntoOnePlayerInDocumentOrder) {
  GltfBuilder b;
  b.add("nodes", R"({"name":"Door"})");
  const usize times = b.floats({0, 1}, "SCALAR");
  // Two VEC3 keys, one for each time: the door moves from the origin to (0, 2, 0). Both animations
  // share these accessors.
  const usize moves = b.floats({0, 0, 0, 0, 2, 0}, "VEC3");
  // Open before Close is not alphabetical, so a player that sorted its animations by name would
  // fail the order check.
  for (const char* name : {"Open", "Close"}) {
    b.add("animations", fmt::format(R"({{"name":"{}","samplers":[{{"input":{},"output":{}}}],
        "channels":[{{"sampler":0,"target":{{"node":0,"path":"translation"}}}}]}})",
                                    name, times, moves));
  }
  auto scene = import_bytes(b.glb());
  ASSERT_TRUE(scene) << scene.error().to_string();
  usize players = 0;
  std::vector<std::string> names;
  // Walks the whole pool instead of using find, which stops at the first match and would hide a
  // second player.
  for (const torvu::Node& node : scene->graph.pool()) {
    const auto* player = node.cast<AnimationPlayer>();
    if (player == nullptr) continue;
    ++players;
    EXPECT_EQ(node.name(), "AnimationPlayer");
    EXPECT_EQ(node.parent(), scene->graph.root());
    for (const NodeAnimation& animation : player->animations.get().pool) names.emplace_back(animation.name.as_str());
  }
  EXPECT_EQ(players, 1u);
  EXPECT_EQ(names, (std::vector<std::string>{"Open", "Close"}));

  // With no animations in the file, no empty player may be added.
  GltfBuilder still;
  still.add("nodes", R"({"name":"Door"})");
  auto without = import_bytes(still.glb());
  ASSERT_TRUE(without);
  EXPECT_EQ(find(without->graph, "AnimationPlayer"), NodeHandle::NONE);
}

TEST(GltfImport, ChannelsOfUnsupportedTargetPathsAreSkippedWithAWarning) {
  GltfBuilder b;
  // The builder joins array items as raw text, so a quoted string works here as well as an object.
  b.add("extensionsUsed", R"("KHR_animation_pointer")");
  b.add("nodes", R"({"name":"Door"})");
  const usize times = b.floats({0, 1}, "SCALAR");
  const usize moves = b.floats({0, 0, 0, 0, 2, 0}, "VEC3");
  // Three channels: a pointer without a node, a pointer with one, and a plain translation. The
  // first two must give one warning each, and the third must still be imported.
  b.add("animations", fmt::format(R"({{"name":"Open","samplers":[{{"input":{0},"output":{1}}}],
      "channels":[{{"sampler":0,"target":{{"path":"pointer",
                    "extensions":{{"KHR_animation_pointer":{{"pointer":"/nodes/0/translation"}}}}}}}},
                  {{"sampler":0,"target":{{"node":0,"path":"pointer"}}}},
                  {{"sampler":0,"target":{{"node":0,"path":"translation"}}}}]}})",
                                  times, moves));
  // The optional lets the result be declared empty and filled inside the lambda while the log is
  // being captured.
  std::optional<std::expected<torvu::Scene, GltfLoadError>> scene;
  const auto logged = scene_testing::logged_during([&] { scene = import_bytes(b.glb()); });
  ASSERT_TRUE(*scene) << scene->error().to_string();
  const std::string warning = "Animation channel target path \"pointer\" is not supported; the channel is skipped.";
  EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Warning), (std::vector<std::string>{warning, warning}));
  const auto* player = (*scene)->graph.node(find((*scene)->graph, "AnimationPlayer")).cast<AnimationPlayer>();
  ASSERT_NE(player, nullptr);
  const NodeAnimation& open = *player->animations.get().pool.begin();
  // One binding is left of three channels, so a skipped channel leaves no empty track behind.
  EXPECT_EQ(open.track_bindings.size(), 1u);
}

// A small file whose morph targets all name one accessor without data: each would take the
// packed storage of every vertex.
TEST(GltfImport, MorphTargetsBeyondTheStorageBudgetFailTheImport) {
  const auto file = [](usize targets) {
    GltfBuilder b;
    // Without a bufferView the accessor reads as zeros and adds no bytes to the file, whatever its
    // count. 99999 is a multiple of three, so the vertices form whole triangles.
    b.add("accessors", R"({"componentType":5126,"count":99999,"type":"VEC3","min":[0,0,0],"max":[0,0,0]})");
    std::string list;
    for (usize i = 0; i < targets; ++i) list += fmt::format(R"({}{{"POSITION":0}})", i == 0 ? "" : ",");
    b.add("meshes", fmt::format(R"({{"primitives":[{{"attributes":{{"POSITION":0}},"targets":[{}]}}]}})", list));
    b.add("nodes", R"({"name":"Face","mesh":0})");
    return b.glb();
  };
  const std::vector<u8> crafted = file(200);
  // 200 targets of about 15 characters each make some 3000 bytes of JSON, so the demand for memory
  // comes from the counts and not from the file's size.
  EXPECT_LT(crafted.size(), 4096u);
  const auto refused = import_bytes(crafted);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), GltfLoadError::Kind::Surface);
  // The need is a little over 18 bytes per vertex and target, against a limit of 256 MiB. The
  // message gives the full total, so the limit has to be checked with the size worked out
  // beforehand.
  EXPECT_EQ(refused.error().to_string(),
            "The blend shapes of 99999 vertices and 200 morph targets need 361267200 bytes, more than the "
            "268435456 a surface may use");
  // Within the budget the same shape imports.
  EXPECT_TRUE(import_bytes(file(2)));
}

// Files that must fail with the given kind, never crash.
TEST(GltfImport, BrokenFilesFailWithTheirError) {
  struct Case {
    std::string name;
    std::vector<u8> bytes;
    GltfLoadError::Kind kind;
  };
  std::vector<Case> cases;
  cases.push_back({"not glTF", {1, 2, 3, 4}, GltfLoadError::Kind::Gltf});
  {
    GltfBuilder b;
    // Each node is the other's child, so neither is a root and following the children would not
    // end.
    b.add("nodes", R"({"children":[1]})");
    b.add("nodes", R"({"children":[0]})");
    cases.push_back({"node cycle", b.glb(), GltfLoadError::Kind::Gltf});
  }
  {
    GltfBuilder b;
    const usize p = b.floats(gltf_test::kTrianglePositions, "VEC3");
    // The second vertex uses joint 1, but the skin below has a single joint, so 0 is the only
    // valid index.
    const usize j = b.u8s({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
    const usize w = b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    b.add("meshes", fmt::format(R"({{"primitives":[{{"attributes":{{"POSITION":{},"JOINTS_0":{},"WEIGHTS_0":{}}}}}]}})",
                                p, j, w));
    b.add("skins", R"({"joints":[1]})");
    b.add("nodes", R"({"mesh":0,"skin":0})");
    b.add("nodes", "{}");
    cases.push_back({"bone index beyond the skin", b.glb(), GltfLoadError::Kind::Surface});
  }
  {
    GltfBuilder b;
    // json() writes its own buffers entry only when accessors have added bytes. None have here, so
    // this handwritten one stays and claims 4 bytes that nothing supplies.
    b.add("buffers", R"({"byteLength":4})");
    cases.push_back({"buffer without the binary chunk", b.glb(), GltfLoadError::Kind::MissingEmbeddedBin});
  }
  for (const Case& c : cases) {
    auto scene = import_bytes(c.bytes);
    ASSERT_FALSE(scene) << c.name;
    EXPECT_EQ(scene.error().kind(), c.kind) << c.name << ": " << scene.error().to_string();
  }
  // Index 2 is the bone case, so adding a case before it would shift this check to another file.
  EXPECT_EQ(import_bytes(cases[2].bytes).error().to_string(), "Invalid bone index");
}

class GltfLoadFiles : public ScratchFolderTest {};

// Every node has the same name, so this covers both the depth of the hierarchy and the renaming of
// duplicates.
TEST_F(GltfLoadFiles, ALongChainOfNodesImportsAndGetsUniqueNames) {
  GltfBuilder b;
  constexpr usize kDepth = 1000;
  for (usize i = 0; i < kDepth; ++i) {
    // Node i has node i + 1 as its child; the last one, 999, has none and ends the chain.
    b.add("nodes", i + 1 < kDepth ? fmt::format(R"({{"name":"N","children":[{}]}})", i + 1) : R"({"name":"N"})");
  }
  const std::vector<u8> bytes = b.glb();
  write("chain.glb", bytes);
  std::vector<LoggedLine> logged;
  // Starts out as an error, so the assertion below fails if the lambda never stores a result.
  std::expected<Model, GltfLoadError> model = std::unexpected(GltfLoadError::invalid_index());
  logged = log_of([&] { model = block_on(load("chain.glb", std::make_shared<FsResourceIo>(), std::nullopt, {}, true)); });
  ASSERT_TRUE(model) << model.error().to_string();
  EXPECT_TRUE(lines_at(logged, LogLevel::Error).empty());
  const Graph& graph = model->scene.graph;
  // The extra one is the scene's root.
  EXPECT_EQ(graph.node_count(), kDepth + 1);
  EXPECT_TRUE(find(graph, "N").is_some());
  // The first N keeps its name and the others get a numbered suffix, so 1000 nodes end at N+999.
  EXPECT_TRUE(find(graph, fmt::format("N+{}", kDepth - 1)).is_some());
}

TEST_F(GltfLoadFiles, LoadNamesTheRootAfterTheFileAndReadsBufferFiles) {
  GltfBuilder b;
  b.add("meshes", fmt::format(R"({{"primitives":[{}]}})", triangle_primitive(b, R"(,"material":0)")));
  b.add("materials", R"({"name":"M","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})");
  b.add("textures", R"({"source":0})");
  // No such file is written, which lets the same document load or fail depending on whether
  // textures are skipped.
  b.add("images", R"({"uri":"missing.png"})");
  b.add("nodes", R"({"name":"Box","mesh":0})");
  write("data/Crate.glb", b.glb());
  // The same document as text whose buffer is a file next to it.
  std::string text = b.json();
  const std::string embedded = R"("buffers":[{)";
  // Puts the uri in front of the existing members of the buffer object: {"byteLength":n} becomes
  // {"uri":"scene.bin","byteLength":n}.
  text.replace(text.find(embedded), embedded.size(), R"("buffers":[{"uri":"scene.bin",)");
  write("data/text.gltf", text);
  // Also names scene.bin, but is loaded only after that file has been deleted.
  write("data/nobin.gltf", text);
  {
    const std::vector<u8> glb = b.glb();
    // The binary chunk of the GLB: after the 12-byte header, the JSON chunk's header and data,
    // and the binary chunk's header.
    u32 json_length = 0;
    // The JSON chunk's header starts at byte 12 with its length, followed by its type.
    std::memcpy(&json_length, glb.data() + 12, 4);
    // With 400 bytes of JSON, for example, the data starts at 12 + 8 + 400 + 8 = 428 and runs to
    // the end of the file.
    write("data/scene.bin", std::span(glb).subspan(12 + 8 + json_length + 8));
  }
  const auto io = std::make_shared<FsResourceIo>();

  // Skipping textures, the missing image is never looked for.
  for (const char* path : {"data/Crate.glb", "data/text.gltf"}) {
    auto model = block_on(load(path, io, std::nullopt, {}, true));
    ASSERT_TRUE(model) << path << ": " << model.error().to_string();
    EXPECT_EQ(model->mapping, NodeMapping::UseNames);
    const Graph& graph = model->scene.graph;
    // The file name with its extension and without its folder, so data/Crate.glb gives Crate.glb.
    EXPECT_EQ(graph.node(graph.root()).name(), std::filesystem::path(path).filename().string());
    EXPECT_TRUE(find(graph, "Box").is_some());
  }
  // With textures, the missing image fails the import.
  auto textured = block_on(load("data/Crate.glb", io, std::nullopt, {}, false));
  ASSERT_FALSE(textured);
  EXPECT_EQ(textured.error().to_string(), "Texture not found: \"missing.png\"");

  std::filesystem::remove("data/scene.bin");
  auto missing_bin = block_on(load("data/nobin.gltf", io, std::nullopt, {}, true));
  ASSERT_FALSE(missing_bin);
  // A buffer file that can't be read is reported with the same kind as a missing main file.
  EXPECT_EQ(missing_bin.error().kind(), GltfLoadError::Kind::File);

  // None of these ends in a usable file name: the first two have none and the last ends in the
  // parent folder. They are refused for that, with a different error from the one for a file that
  // isn't there.
  for (const char* path : {"", "/", "data/.."}) {
    auto refused = block_on(load(path, io, std::nullopt, {}, true));
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().to_string(), "Invalid path") << path;
  }
  auto absent = block_on(load("data/absent.glb", io, std::nullopt, {}, true));
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind(), GltfLoadError::Kind::File);
}

TEST_F(GltfLoadFiles, DirectImportsMakeTheirOwnMaterialsWithTheGivenShader) {
  GltfBuilder b;
  // The order in which the two arguments are evaluated is unspecified, but each string carries the
  // indices of its own accessors, so either order gives a valid mesh.
  b.add("meshes", fmt::format(R"({{"primitives":[{},{}]}})", triangle_primitive(b, R"(,"material":0)"),
                              triangle_primitive(b)));
  b.add("materials", R"({"name":"M"})");
  b.add("nodes", R"({"name":"Box","mesh":0})");
  write("data/weapon.glb", b.glb());
  const auto io = std::make_shared<FsResourceIo>();
  const auto shader = Resource<Shader>::new_embedded(Shader{});
  // Loads the file anew on each call and gives the materials of Box in surface order.
  const auto materials_of = [&] {
    auto model = block_on(load_with_shader("data/weapon.glb", io, std::nullopt, {}, shader, false));
    EXPECT_TRUE(model) << model.error().to_string();
    std::vector<MaterialResource> out;
    // An early return takes the place of ASSERT, which can't be used in a lambda that returns a
    // value; the size checks below then stop the test.
    if (!model) return out;
    const Graph& graph = model->scene.graph;
    for (const Surface& surface : graph.try_get_as<torvu::Mesh>(find(graph, "Box"))->surfaces.get()) {
      out.push_back(surface.material.get());
    }
    return out;
  };
  const auto first = materials_of(), second = materials_of();
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // Both loads use the same file, io and shader, so equal handles would mean that the material was
  // shared between the imports.
  EXPECT_NE(first[0], second[0]);
  // Covers the default material of the second primitive too: it must get the given shader just
  // like M.
  for (const MaterialResource& material : first) {
    const Resource<torvu::Material> typed(material);
    EXPECT_EQ(typed.data_ref()->shader(), shader);
  }
}

}  // namespace
}  // namespace torvu::gltf_pipeline_test
