/*
 * Exercises the glTF loader from its plain answers up to whole files. The first two tests ask it
 * for extensions, data type and default options, and look at how a resource manager holds it. The
 * fixture tests then write small files to a scratch folder: one requests models through the
 * manager and walks the resulting scene graph, the other calls the conversion directly with an IO
 * object that counts copies. Paths are relative, so the folder layout written by a test decides
 * which image a model finds.
 */
#include "torvu-impl/import/gltf/loader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "import/gltf/pipeline_test_support.hpp"
#include "import/model/model_test_support.hpp"
#include "scene/scene_test_support.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-material/material.hpp"

namespace torvu::gltf_loader_test {
namespace {

using namespace model_testing;
using gltf_test::GltfBuilder;

TEST(GltfLoader, TakesGltfAndGlbInAnyCaseAndMakesModels) {
  const GltfLoader loader({});
  EXPECT_EQ(std::vector<std::string_view>(loader.extensions().begin(), loader.extensions().end()),
            (std::vector<std::string_view>{"gltf", "glb"}));
  // The match covers the whole extension and ignores case: "glbx" starts with "glb" and is still
  // refused, as is an empty extension.
  for (const auto& [extension, supported] : {std::pair<std::string_view, bool>{"GLB", true}, {"gLTf", true},
                                             {"glbx", false}, {"fbx", false}, {"", false}}) {
    EXPECT_EQ(loader.supports_extension(extension), supported) << extension;
    EXPECT_FALSE(loader.is_native_extension(extension)) << extension;
  }
  EXPECT_EQ(loader.data_type_uuid(), uuid_literal("44cd768f-b4ca-4804-a98c-0adf85577ada"));
  // The options come back as a general type, so the downcast has to be asserted before the next
  // line dereferences it.
  const auto defaults = loader.default_import_options();
  ASSERT_NE(defaults->downcast<ModelImportOptions>(), nullptr);
  EXPECT_EQ(*defaults->downcast<ModelImportOptions>(), ModelImportOptions{});
}

TEST(GltfLoader, IsRegisteredWithTheModelResourcesAndCanBeReplaced) {
  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  register_model_resources(manager, scene_testing::make_context(), std::make_shared<DynTypeConstructorContainer>());
  const GltfLoader* registered = manager.state()->loaders->lock()->find<GltfLoader>();
  ASSERT_NE(registered, nullptr);
  EXPECT_FALSE(registered->skip_textures);
  EXPECT_TRUE(std::holds_alternative<MaterialSearchOptions::RecursiveUp>(
      registered->default_options.material_search_options.kind));
  const usize count = manager.state()->loaders->lock()->len();
  // The headless server's form.
  manager.add_loader<GltfLoader>(manager.downgrade(), ModelImportOptions{}, true);
  // An unchanged count shows that adding a loader of a type already present replaces the earlier
  // one instead of adding a second.
  EXPECT_EQ(manager.state()->loaders->lock()->len(), count);
  // The loader is looked up again because `registered` was obtained before the replacement and may
  // not refer to the current one.
  EXPECT_TRUE(manager.state()->loaders->lock()->find<GltfLoader>()->skip_textures);
}

class GltfLoaderFiles : public ScratchFolderTest {
 protected:
  // Passes nothing but the manager, so the import options and the texture flag keep their
  // defaults. The load test depends on that to get its texture bound.
  void prepare(ResourceManager& manager) override { manager.add_loader<GltfLoader>(manager.downgrade()); }
};

// One pool thread: the model's task waits for its texture, which loads on the same thread.
TEST_F(GltfLoaderFiles, LoadsThroughTheManagerWithTexturesOnOnePoolThread) {
  GltfBuilder b;
  const usize p = b.floats(gltf_test::kTrianglePositions, "VEC3");
  const usize uv = b.floats(gltf_test::kTriangleUvs, "VEC2");
  // Doubled braces are fmt's escapes for literal ones. The two single pairs take the indices
  // returned by `floats`, one for each attribute.
  b.add("meshes", fmt::format(R"({{"primitives":[{{"attributes":{{"POSITION":{},"TEXCOORD_0":{}}},"material":0}}]}})",
                              p, uv));
  // The indices form a chain: primitive to material 0, to texture 0, to image 0, to wall.bmp.
  b.add("materials", R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})");
  b.add("textures", R"({"source":0})");
  b.add("images", R"({"uri":"wall.bmp"})");
  b.add("nodes", R"({"name":"Wall","mesh":0})");
  b.add("nodes", R"({"name":"Wall"})");
  // The model lies one folder below the image, so wall.bmp is found by the default search through
  // the enclosing folders, not beside the model.
  write("data/maps/level.glb", b.glb());
  write("data/wall.bmp", bmp_image(2, 2));
  // The buffer has no uri, so its four bytes would have to come from the GLB's binary chunk. The
  // end of the test expects the error for a missing one.
  write("data/broken.glb", gltf_test::make_glb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4}]})"));

  auto loaded = block_on(manager().request<Model>("data/maps/level.glb").wait());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto data = loaded->data_ref();
  EXPECT_EQ(data->mapping, NodeMapping::UseNames);
  const Graph& graph = data->scene.graph;
  EXPECT_EQ(graph.node(graph.root()).name(), "level.glb");
  // The texture was requested from the manager and loads on the same thread.
  usize found = 0;
  for (const Node& node : graph.pool()) {
    const auto* mesh = node.cast<Mesh>();
    if (mesh == nullptr) continue;
    const Resource<Material> material(mesh->surfaces.get().at(0).material.get());
    const auto texture = material.data_ref()->texture("diffuseTexture");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(block_on(texture->wait())) << "the texture loads";
    EXPECT_EQ(*texture, manager().request<Texture>("data/wall.bmp"));
    ++found;
  }
  // Keeps the loop from passing without having checked a mesh.
  EXPECT_EQ(found, 1u);
  // Both nodes are under the root, so their names cannot be told apart.
  usize walls = 0;
  for (const Node& node : graph.pool()) walls += node.name() == "Wall" ? 1 : 0;
  EXPECT_EQ(walls, 2u);

  auto broken = block_on(manager().request<Model>("data/broken.glb").wait());
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().to_string(), "Missing embedded bin");
}

// Counts the copies it is asked for and makes them on the local file system.
class CountingCopyIo final : public FsResourceIo {
 public:
  // Mutable because `copy_file` is const, atomic so that copies started on different threads are
  // still counted correctly.
  mutable std::atomic<int> copies{0};
  // This is a plain function, not a coroutine: the count rises at the call, before the returned
  // task is driven. A zero count therefore shows that `convert` has not even called it yet.
  Task<Result<void>> copy_file(std::filesystem::path source, std::filesystem::path dest) const override {
    ++copies;
    return FsResourceIo::copy_file(std::move(source), std::move(dest));
  }
};

TEST_F(GltfLoaderFiles, ConvertCopiesTheOneFileOnceDriven) {
  write("data/scene.GLTF", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"scene.bin","byteLength":4}]})");
  write("data/scene.bin", "abcd");
  // The destination exists beforehand, so the copy has to replace its content.
  write("data/copy.gltf", "an older, longer destination file");
  const GltfLoader gltf({});
  const ResourceLoader& loader = gltf;
  const auto io = std::make_shared<CountingCopyIo>();

  auto task = loader.convert("data/scene.GLTF", "data/copy.gltf", io);
  EXPECT_EQ(io->copies, 0) << "nothing is asked of the IO before the task is driven";
  ASSERT_TRUE(block_on(std::move(task)));
  EXPECT_EQ(io->copies, 1);
  // The test's own pointer is the one that remains, so the finished task has dropped its share.
  EXPECT_EQ(io.use_count(), 1) << "the finished conversion lets go of the IO";
  std::ifstream copied("data/copy.gltf", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}),
            R"({"asset":{"version":"2.0"},"buffers":[{"uri":"scene.bin","byteLength":4}]})");
  EXPECT_FALSE(std::filesystem::exists("data/copy.bin")) << "files the document refers to are not copied";

  // A missing source gives an IO error and leaves no destination file behind.
  const auto missing = block_on(loader.convert("data/missing.glb", "data/out.glb", io));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), io::FileError::Kind::Io);
  EXPECT_FALSE(std::filesystem::exists("data/out.glb"));
}

}  // namespace
}  // namespace torvu::gltf_loader_test
