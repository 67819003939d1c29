/*
 * Checks how models get from disk into a resource manager: which extensions the loader accepts,
 * how its errors read, where import options come from and what registration adds. Some tests ask a
 * standalone loader directly, while the failure test goes through the fixture's manager, which is
 * built on first use and so must come after the input files are written. Log capture around a call
 * tells a silent absence of options from a rejected file.
 */
#include "torvu-impl/import/model/model_loader.hpp"

#include <gtest/gtest.h>

#include "import/model/model_test_support.hpp"
#include "scene/scene_test_support.hpp"
#include "torvu-impl/import/gltf/shader.hpp"
#include "torvu-impl/scene/model.hpp"

namespace torvu::model_loader_test {
namespace {

using namespace model_testing;

TEST(ModelLoader, TakesNativeAndFbxExtensionsInAnyCase) {
  const ModelLoader loader({}, scene_testing::make_context(), std::make_shared<DynTypeConstructorContainer>());
  EXPECT_EQ(std::vector<std::string_view>(loader.extensions().begin(), loader.extensions().end()),
            (std::vector<std::string_view>{"kzs", "fbx"}));
  struct Case {
    std::string_view extension;
    bool supported;
    bool native;
  };
  // Support and native form are separate answers: FbX is supported but not native, KZS is both,
  // and the empty extension is neither.
  for (const Case& c : {Case{"KZS", true, true}, Case{"FbX", true, false}, Case{"kzs", true, true},
                        Case{"glb", false, false}, Case{"", false, false}}) {
    EXPECT_EQ(loader.supports_extension(c.extension), c.supported) << c.extension;
    EXPECT_EQ(loader.is_native_extension(c.extension), c.native) << c.extension;
  }
  EXPECT_EQ(loader.data_type_uuid(), uuid_literal("44cd768f-b4ca-4804-a98c-0adf85577ada"));
  const auto defaults = loader.default_import_options();
  ASSERT_NE(defaults->downcast<ModelImportOptions>(), nullptr);
  EXPECT_EQ(*defaults->downcast<ModelImportOptions>(), ModelImportOptions{});
  EXPECT_TRUE(std::holds_alternative<MaterialSearchOptions::RecursiveUp>(ModelImportOptions{}.material_search_options.kind));
}

TEST(ModelLoadError, DisplayTexts) {
  EXPECT_EQ(ModelLoadError::not_supported("Unsupported model resource format: obj").to_string(),
            "Model format is not supported: Unsupported model resource format: obj");
  // The expected text reuses VisitError's own wording, so only the prefix added by ModelLoadError
  // is pinned here.
  EXPECT_EQ(ModelLoadError(VisitError::user("broken")).to_string(),
            "An error occurred while reading a data source: " + VisitError::user("broken").to_string());
  EXPECT_EQ(ModelLoadError(fbx::FbxError(fbx::FbxError::Kind::InvalidNullRecord)).to_string(),
            "FBX: Corrupted null record of binary FBX");
}

class ModelLoaderFiles : public ScratchFolderTest {
 protected:
  // Runs inside the first manager() call, before the registry is read, so the loader is already in
  // place by then.
  void prepare(ResourceManager& manager) override {
    manager.add_loader<ModelLoader>(manager.downgrade(), scene_testing::make_context(),
                                    std::make_shared<DynTypeConstructorContainer>());
  }
};

TEST_F(ModelLoaderFiles, ImportOptionsComeFromTheSideFileOrTheDefaults) {
  const auto io = std::make_shared<FsResourceIo>();
  const ModelLoader loader({}, scene_testing::make_context(), std::make_shared<DynTypeConstructorContainer>());
  // An empty result means the loader gave no settings at all, rather than default ones; otherwise
  // the options are copied out before the box goes away.
  const auto options_of = [&](const std::filesystem::path& path) -> std::optional<ModelImportOptions> {
    const auto box = block_on(loader.try_load_import_settings(path, io));
    if (!box) return std::nullopt;
    return *box->downcast<ModelImportOptions>();
  };
  // A side file takes the model's full name plus .options. The models themselves are not written,
  // as settings load without them.
  write("data/direct.fbx.options", "( material_search_options: UsePathDirectly )");
  write("data/folder.fbx.options", "(material_search_options: MaterialsDirectory(\"data/textures\"))");
  write("data/broken.fbx.options", "( material_search_options: Sideways )");

  std::optional<ModelImportOptions> none;
  auto logged = log_of([&] { none = options_of("data/none.fbx"); });
  EXPECT_EQ(none, std::nullopt);
  EXPECT_TRUE(logged.empty());

  EXPECT_TRUE(std::holds_alternative<MaterialSearchOptions::UsePathDirectly>(
      options_of("data/direct.fbx")->material_search_options.kind));
  const auto folder = options_of("data/folder.fbx");
  ASSERT_TRUE(folder);
  EXPECT_EQ(std::get<MaterialSearchOptions::MaterialsDirectory>(folder->material_search_options.kind).path,
            std::filesystem::path("data/textures"));

  // Sideways is not accepted as a search kind: the result is empty, as with no side file, but
  // exactly one warning tells the two apart.
  std::optional<ModelImportOptions> broken;
  logged = log_of([&] { broken = options_of("data/broken.fbx"); });
  EXPECT_EQ(broken, std::nullopt);
  const auto warnings = lines_at(logged, LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Malformed options file \"data/broken.fbx.options\", fallback to defaults! "
                                      "Reason: "))
      << warnings[0];
}

TEST_F(ModelLoaderFiles, AFailedLoadLeavesTheResourceWithTheErrorText) {
  write("data/garbage.kzs", "not an object tree");
  // The explicit length keeps the zero bytes, at which a C string would end: 23 covers the 20
  // characters of text and the three bytes after them.
  write("data/garbage.fbx", std::string("Kaydara FBX Binary  \0\x1a\0\x01\x02", 23));
  const std::pair<std::filesystem::path, std::string_view> cases[] = {
      {"data/garbage.kzs", "An error occurred while reading a data source: "},
      {"data/garbage.fbx", "FBX: "},
      {"data/missing.kzs", "An error occurred while reading a data source: "},
  };
  for (const auto& [path, prefix] : cases) {
    // The first pass builds the manager with the garbage files already on disk. The missing file
    // still yields a resource, failed with a read error.
    auto loaded = block_on(manager().request<Model>(path).wait());
    ASSERT_FALSE(loaded) << path;
    EXPECT_TRUE(loaded.error().to_string().starts_with(prefix)) << path << ": " << loaded.error().to_string();
  }
}

TEST(RegisterModelResources, AddsTheLoaderTheModelConstructorAndTheGltfShader) {
  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  register_model_resources(manager, scene_testing::make_context(), std::make_shared<DynTypeConstructorContainer>());
  EXPECT_NE(manager.state()->loaders->lock()->find<ModelLoader>(), nullptr);
  // Created by the model's type id, which is what the static_cast below relies on.
  const auto model = manager.state()->constructors_container.try_create(Model::kTypeUuid);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(static_cast<const Model&>(*model).mapping, NodeMapping::UseNames);
  // This test loads no registry, so the name can resolve only through what registration added.
  EXPECT_EQ(manager.request<Shader>("GltfShader"), gltf::gltf_shader().resource);
}

}  // namespace
}  // namespace torvu::model_loader_test
