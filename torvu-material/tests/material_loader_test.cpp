/*
 * Saves materials to disk, loads them back through a resource manager, edits them by reflection
 * and deep-copies their resources, checking what survives. The tests that use files share a
 * fixture working inside a temporary directory; they write a file, update the registry and then
 * request it by path. Control goes from the request through the registered loader to a handle
 * whose data is read with data_ref. The DeepCopy tests need no files or manager: they build
 * handles in a chosen state and commit results by hand.
 */
#include "torvu-material/material_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <latch>
#include <thread>

#include "torvu-core/reflect/path.hpp"

#include "torvu-material/built_in_shader.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu::material_loader_test {
namespace {

// The tests name files as "data/...", relative to the current directory, so the fixture moves the
// whole process into its own root. The current directory is process-wide state: tests of this
// fixture must not overlap in one process, while the process id in the root's name keeps parallel
// processes apart.
class MaterialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() / ("torvu-material-" + std::to_string(::getpid()));
    // A directory left by an earlier run with the same process id would add to the entries counted
    // in "data".
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::current_path(root_);
    manager_.emplace(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
    manager_->add_built_in(standard_shader());
    manager_->add_constructor<Texture>();
    // The loader is handed the manager it is added to. The manager is built in place inside the
    // optional and stays at one address until TearDown, so that reference holds.
    manager_->add_loader<MaterialLoader>(*manager_);
  }
  void TearDown() override {
    // The manager goes first, while its directory still exists; the process then leaves the root
    // before the root is deleted.
    manager_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path previous_;
  std::filesystem::path root_;
  std::optional<ResourceManager> manager_;
};

TEST_F(MaterialFiles, SavedMaterialsLoadBackThroughTheLoader) {
  Material material = Material::standard();
  material.set_property("diffuseColor", Color{10, 20, 30, 40});
  material.bind("normalTexture", std::optional<Resource<Texture>>());
  ASSERT_TRUE(material.save("data/wall.material"));
  // The text encoding of the object tree, replaced whole: no temporary left beside it.
  auto bytes = io::load_file("data/wall.material");
  ASSERT_TRUE(bytes);
  // Counted before broken.material is written: one entry means wall.material alone, and a leftover
  // temporary would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data"), std::filesystem::directory_iterator()), 1);
  std::ofstream("data/broken.material") << "not an object tree";
  // Runs after both files are written, so one update covers the good and the broken one.
  manager_->update_or_load_registry();

  auto loaded = block_on(manager_->request<Material>("data/wall.material").wait());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->data_ref()->shader(), standard_shader().resource);
  EXPECT_EQ(*loaded->data_ref()->property("diffuseColor")->as<Color>(), (Color{10, 20, 30, 40}));

  // Bad content and a missing file both come back as an error from the awaited request, so neither
  // leaves the caller waiting.
  auto broken = block_on(manager_->request<Material>("data/broken.material").wait());
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().to_string().starts_with("Failed to visit data source. Reason: "))
      << broken.error().to_string();
  EXPECT_FALSE(block_on(manager_->request<Material>("data/missing.material").wait()));
}

std::vector<std::string> binding_names(const Material& material) {
  std::vector<std::string> names;
  for (const auto& [name, binding] : material.bindings()) names.emplace_back(name.as_str());
  // Sorted so that comparisons do not depend on the map's iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

// The inspector's way into a loaded material: "untyped", "0" (the shared header, locked for the
// call), "state", "Ok@data", then the bindings by position, inserted and removed through the map
// view, while another thread asks the manager for the same material.
TEST_F(MaterialFiles, BindingsEditedThroughTheSharedHeaderAreSavedAndReadBack) {
  Material material = Material::standard();
  material.bind("normalTexture", std::optional<Resource<Texture>>());
  material.bind("diffuseTexture", std::optional<Resource<Texture>>());
  material.set_property("diffuseColor", Color{1, 2, 3, 4});
  ASSERT_TRUE(material.save("data/wall.material"));
  manager_->update_or_load_registry();
  auto loaded = block_on(manager_->request<Material>("data/wall.material").wait());
  ASSERT_TRUE(loaded) << loaded.error().to_string();

  // Opened from inside the path callback, so the second request starts while this thread still
  // holds the header lock. The other thread therefore sees the map after the edits, not halfway
  // through them.
  std::latch inside(1);
  std::vector<std::string> seen_by_other;
  std::thread other([&] {
    inside.wait();
    auto again = block_on(manager_->request<Material>("data/wall.material").wait());  // waits for the header
    ASSERT_TRUE(again);
    EXPECT_EQ(again->untyped, loaded->untyped);
    // Written on the other thread and read after join, which orders the two accesses.
    seen_by_other = binding_names(*again->data_ref());
  });
  std::vector<std::string> walked;
  resolve_path_mut(
      ReflectMut::of(*loaded), "untyped.0.state.Ok@data.resource_bindings", [&](PathResult bindings) {
        ASSERT_TRUE(bindings) << bindings.error().debug();
        inside.count_down();
        bindings->as_hash_map_mut([&](std::optional<ReflectHashMapMut> map) {
          ASSERT_TRUE(map);
          // The walk by position over the three saved entries ends before the insert and the
          // removal, which may change what a position refers to.
          for (usize i = 0; i < map->reflect_len(); ++i) {
            const auto entry = map->reflect_get_at(i);
            ASSERT_TRUE(entry);
            downcast_ref<ImmutableString>(
                entry->first, [&](const ImmutableString* key) { walked.emplace_back(key->as_str()); });
            EXPECT_EQ(entry->second.type_name(), "torvu_material::MaterialResourceBinding");
          }
          // An insert under a new key hands back no old value. The length goes from 3 to 4, and
          // removing normalTexture brings it back to 3.
          const usize before = map->reflect_len();
          EXPECT_FALSE(map->reflect_insert(
              make_reflect_box(ImmutableString("lightmapTexture")),
              make_reflect_box(MaterialResourceBinding(std::optional<Resource<Texture>>()))));
          EXPECT_EQ(map->reflect_len(), before + 1);
          const ImmutableString normal("normalTexture");
          map->reflect_remove(ReflectRef::of(normal),
                              [](std::optional<ReflectBox> removed) { EXPECT_TRUE(removed); });
        });
      });
  other.join();
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, (std::vector<std::string>{"diffuseTexture", "normalTexture", "properties"}));
  const std::vector<std::string> changed{"diffuseTexture", "lightmapTexture", "properties"};
  EXPECT_EQ(seen_by_other, changed);

  ASSERT_TRUE(loaded->data_ref().get_mut().save("data/wall.material"));
  // A second manager has no material in memory, so its request has to read the saved file;
  // manager_ could answer with the edited handle it already holds.
  ResourceManager fresh(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  fresh.add_built_in(standard_shader());
  fresh.add_constructor<Texture>();
  fresh.add_loader<MaterialLoader>(fresh);
  fresh.update_or_load_registry();
  auto read_back = block_on(fresh.request<Material>("data/wall.material").wait());
  ASSERT_TRUE(read_back) << read_back.error().to_string();
  EXPECT_EQ(binding_names(*read_back->data_ref()), changed);
}

// The match ignores case but needs the whole extension: the longer "materials" and the shorter
// "mat" are refused.
TEST_F(MaterialFiles, TheLoaderKnowsItsExtensionAsNative) {
  const MaterialLoader loader(*manager_);
  EXPECT_TRUE(loader.is_native_extension("MATERIAL"));
  EXPECT_TRUE(loader.is_native_extension("material"));
  EXPECT_FALSE(loader.is_native_extension("materials"));
  EXPECT_FALSE(loader.is_native_extension("mat"));
  EXPECT_TRUE(loader.supports_extension("Material"));
  EXPECT_EQ(loader.data_type_uuid(), Material::kTypeUuid);
  EXPECT_EQ(MaterialError(VisitError::user("x")).debug(), "Visit(" + VisitError::user("x").debug() + ")");
}

// What deep_copy does depends on the state: a loaded material gets its own data, a new uuid and
// the Embedded kind; an unloaded one keeps its uuid and stays unloaded; a failed one stays failed
// under a separate handle.
TEST(DeepCopy, ALoadedMaterialIsCopiedAndOtherStatesKeepTheirIdentity) {
  const Resource<Material> source =
      Resource<Material>::new_ok(Uuid::new_v4(), ResourceKind::External, Material::standard());
  const Resource<Material> copy = deep_copy(source);
  EXPECT_NE(copy.resource_uuid(), source.resource_uuid());
  EXPECT_EQ(copy.kind(), ResourceKind::Embedded);
  // Creates a "properties" binding in the copy; the source's empty map would show it if the two
  // shared data.
  copy.data_ref().get_mut().set_property("x", 1.0f);
  EXPECT_TRUE(source.data_ref()->bindings().empty());
  EXPECT_EQ(copy.data_ref()->shader(), source.data_ref()->shader());

  const Uuid uuid = Uuid::new_v4();
  const Resource<Material> unloaded(UntypedResource::new_unloaded(uuid, ResourceKind::External));
  const Resource<Material> unloaded_copy = deep_copy(unloaded);
  EXPECT_EQ(unloaded_copy.resource_uuid(), uuid);
  EXPECT_TRUE(unloaded_copy.untyped.is_unloaded());

  const Resource<Material> failed(UntypedResource::new_load_error("a.material", LoadError("gone")));
  const Resource<Material> failed_copy = deep_copy(failed);
  EXPECT_TRUE(failed_copy.is_load_error());
  EXPECT_NE(failed_copy.untyped, failed.untyped);
}

TEST(DeepCopy, ACopyOfAPendingMaterialCompletesWhenTheSourceLoads) {
  const Uuid uuid = Uuid::new_v4();
  const Resource<Material> pending(UntypedResource::new_pending(uuid, ResourceKind::External));
  const Resource<Material> copy = deep_copy(pending);
  EXPECT_EQ(copy.resource_uuid(), uuid);
  EXPECT_TRUE(copy.is_loading());
  Material loaded = Material::standard();
  loaded.set_property("a", 2.0f);
  // No wait follows: the copy is already Ok when commit_ok returns. It holds its own data, so
  // setting "a" to 3 on it leaves 2 in the source.
  pending.untyped.commit_ok(std::make_unique<Material>(loaded));
  ASSERT_TRUE(copy.is_ok());
  EXPECT_EQ(*copy.data_ref()->property("a")->as<f32>(), 2.0f);
  copy.data_ref().get_mut().set_property("a", 3.0f);
  EXPECT_EQ(*pending.data_ref()->property("a")->as<f32>(), 2.0f);

  const Resource<Material> failing(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  const Resource<Material> failing_copy = deep_copy(failing);
  // An error reaches a copy taken earlier just as data does, so the copy does not stay pending.
  failing.untyped.commit_error("b.material", LoadError("broken"));
  EXPECT_TRUE(failing_copy.is_load_error());
}

}  // namespace
}  // namespace torvu::material_loader_test
