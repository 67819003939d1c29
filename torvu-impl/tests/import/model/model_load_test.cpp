/*
 * Tests model loading from end to end, above all for the native .kzs scenes, which are saved to a
 * scratch folder and then loaded back. The fixtures set up managers with the loaders a test needs,
 * and helpers save small scenes that may refer to other models or to a texture. Some tests compare
 * a loaded scene with its source by handle; others cover scenes that nest, refer to themselves or
 * wait for each other. Those need a manager that has not loaded the files yet, because they depend
 * on loads that are still running.
 */
#include "torvu-impl/import/model/model_load.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "import/gltf/pipeline_test_support.hpp"
#include "import/model/model_test_support.hpp"
#include "scene/scene_test_support.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/physics/constructor_container.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-material/material.hpp"

namespace torvu::model_load_test {
namespace {

using namespace model_testing;
using scene_testing::add_pivot;

// A leading dot does not start an extension, so .kzs gives an empty one, and so does the name ..
// in a/.. . Only the last dot counts: a/b.tar.FBX gives fbx.
TEST(ModelExtension, IsTheLowerCasedTextAfterTheLastDotOfTheName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Maps/Level.KZS", "kzs"}, {"a/b.tar.FBX", "fbx"}, {"kzs", ""}, {".kzs", ""}, {"a/..", ""}, {"", ""},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(model_extension(path), extension) << path;
}

class ModelLoad : public ScratchFolderTest {
 protected:
  void prepare(ResourceManager& manager) override {
    manager.add_loader<ModelLoader>(manager.downgrade(), scene_testing::make_context(),
                                    std::make_shared<DynTypeConstructorContainer>());
  }

  // For calling load_model directly, past the manager's choice of loader, so that its own refusal
  // of a format can be seen.
  ModelLoadContext context() {
    return ModelLoadContext{std::make_shared<FsResourceIo>(), scene_testing::make_context(),
                            std::make_shared<DynTypeConstructorContainer>(), manager(), {}};
  }

  // Another manager over the same folder with one pool thread and the model loader, which has
  // loaded nothing yet.
  ResourceManager fresh_manager() {
    // With one thread, a load that blocked the thread while waiting for a nested load would never
    // end, because the nested one could not run.
    ResourceManager fresh(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
    fresh.add_loader<TextureLoader>();
    prepare(fresh);
    // Native scenes are refused until the registry is loaded, so this has to happen before the
    // manager is handed to a test.
    fresh.update_or_load_registry();
    return fresh;
  }

  // The load's outcome, or a failure when it has not ended within ten seconds (a load that
  // waits forever must fail the test, not hang it).
  static std::expected<Resource<Model>, LoadError> wait_bounded(const Resource<Model>& model) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls the state rather than blocking on the result, since a blocking wait could not notice
    // the deadline.
    while (model.is_loading()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the load did not end";
        return std::unexpected(LoadError("timeout"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The load has ended by now, so this only fetches its result.
    return block_on(model.wait());
  }

  // A scene with a few nodes and, when given, an instance of `prefab`, saved at `path`.
  static void save_scene(const std::filesystem::path& path, const std::optional<Resource<Model>>& prefab = {},
                         std::optional<UntypedResource> sky_face = {}) {
    Scene scene = Scene::make_new();
    const Handle<Node> a = add_pivot(scene.graph, "A");
    add_pivot(scene.graph, "B", a);
    // The instance belongs to the scene being built; the handle it returns is not needed here.
    if (prefab) (void)instantiate_model(*prefab, scene);
    if (sky_face) {
      // One face is enough to make the saved scene refer to a texture.
      SkyBox sky_box;
      sky_box.front = std::move(sky_face);
      scene.sky_box.get_mut() = std::move(sky_box);
    }
    Model model(std::move(scene), NodeMapping::UseNames);
    // A failed assertion returns from this helper only. The calling test goes on, and its load
    // then reports the consequence.
    ASSERT_TRUE(model.save(path));
  }
};

TEST_F(ModelLoad, UnsupportedExtensionsAreRefused) {
  // A name without a dot has no extension, so the message for data/kzs ends right after the colon
  // and space.
  for (const auto& [path, extension] : {std::pair{"data/model.obj", "obj"}, {"data/kzs", ""}}) {
    auto loaded = block_on(load_model(path, context()));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().to_string(),
              std::string("Model format is not supported: Unsupported model resource format: ") + extension);
  }
}

TEST_F(ModelLoad, ASavedModelLoadsBackWithItsHandles) {
  Scene scene = Scene::make_new();
  const Handle<Node> a = add_pivot(scene.graph, "A");
  const Handle<Node> b = add_pivot(scene.graph, "B", a);
  // A node is made and removed before C, so the handles come from a pool that has already lost a
  // node. The saved file has to bring back these handles, not just the order of the nodes.
  scene.graph.remove_node(add_pivot(scene.graph, "Gone"));
  const Handle<Node> c = add_pivot(scene.graph, "C", a);
  Model model(std::move(scene), NodeMapping::UseNames);
  // The upper-case extension also checks that the format is chosen without regard to case.
  ASSERT_TRUE(model.save("data/Level.KZS"));

  std::vector<LoggedLine> logged;
  std::expected<Resource<Model>, LoadError> loaded;
  logged = log_of([&] { loaded = wait_bounded(manager().request<Model>("data/Level.KZS")); });
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto data = loaded->data_ref();
  // The model was saved with UseNames. Loading a native scene sets UseHandles, since its handles
  // are kept in the file.
  EXPECT_EQ(data->mapping, NodeMapping::UseHandles);
  const Graph& graph = data->scene.graph;
  // The handles come from the scene as it was before saving and are used on the loaded graph
  // directly.
  EXPECT_EQ(graph.node(a).name(), "A");
  EXPECT_EQ(graph.node(b).parent(), a);
  EXPECT_EQ(graph.node(c).name(), "C");
  const auto info = lines_at(logged, LogLevel::Info);
  EXPECT_NE(std::find(info.begin(), info.end(), "SceneLoader::finish() - Collecting resources used by the scene..."),
            info.end());
}

// The engine's own registries: every scene node type and the resource types of models.
class NativeModelRoundTrip : public ScratchFolderTest {
 protected:
  // Registers node types and resource types, so that meshes, surfaces and materials can be read
  // back from the saved file; the pivots of the other fixture need less.
  void prepare(ResourceManager& manager) override {
    auto context = std::make_shared<SerializationContext>();
    NodeConstructorContainer every_node_type = new_node_constructor_container();
    for (auto& [uuid, entry] : *every_node_type.map()) {
      // The lambda moves the entry out of a container local to this function, so it may run only
      // once for each type and only before this function returns.
      context->node_constructors.add_entry(uuid, [&entry] { return std::move(entry); });
    }
    register_model_resources(manager, std::move(context), std::make_shared<DynTypeConstructorContainer>());
    manager.add_constructor<SurfaceData>();
    manager.add_constructor<Material>();
  }
};

// Copies the tracks into a vector, so that two animations can be compared with one equality check.
std::vector<Track> tracks_of(const NodeAnimation& animation) {
  std::vector<Track> tracks;
  animation_detail::for_each_track(animation.tracks_data, [&](const Track& track) { tracks.push_back(track); });
  return tracks;
}

// Node by node, at the same handles: what a scene file carries of meshes, skins and players.
// (Maps are compared as maps: their saved order follows hashing, not the content.)
void expect_same_scene(const Graph& expected, const Graph& actual) {
  // The loop below visits only the expected graph's nodes, so the record counts are compared
  // first.
  ASSERT_EQ(actual.pool().record_count(), expected.pool().record_count());
  EXPECT_EQ(actual.root(), expected.root());
  for (const auto& [handle, node] : expected.pool().iter_with_handles()) {
    // Adds the node's name to each failure inside the loop, where the handles alone would say
    // little.
    SCOPED_TRACE(std::string(node.name()));
    // The handle is checked before it is used on the other graph. The assertions leave the whole
    // function, so the first node that is missing ends the comparison.
    ASSERT_TRUE(actual.is_valid_handle(handle));
    const Node& back = actual.node(handle);
    // The ids must agree before the casts below can be expected to give the same type on both
    // sides.
    EXPECT_EQ(back.object().id(), node.object().id());
    EXPECT_EQ(back.name(), node.name());
    EXPECT_EQ(back.parent(), node.parent());
    EXPECT_EQ(std::vector<Handle<Node>>(back.children().begin(), back.children().end()),
              std::vector<Handle<Node>>(node.children().begin(), node.children().end()));
    EXPECT_EQ(back.base().local_transform().position().get(), node.base().local_transform().position().get());
    EXPECT_EQ(back.base().local_transform().rotation().get(), node.base().local_transform().rotation().get());
    // (The inverse bind pose is not in the saved form: instances take it from their prefab.)
    if (const auto* mesh = node.cast<Mesh>()) {
      const auto* mesh_back = back.cast<Mesh>();
      ASSERT_NE(mesh_back, nullptr);
      // Surfaces are matched by index, so their number has to agree first.
      ASSERT_EQ(mesh_back->surfaces.get().size(), mesh->surfaces.get().size());
      for (usize s = 0; s < mesh->surfaces.get().size(); ++s) {
        const Surface& surface = mesh->surfaces.get()[s];
        const Surface& surface_back = mesh_back->surfaces.get()[s];
        EXPECT_EQ(surface_back.bones.get(), surface.bones.get());
        EXPECT_TRUE(surface_back.data.get().is_ok());
        // Compares what the materials hold, their bindings and shader, and not the resources
        // themselves, because loading may create a separate material.
        const Resource<Material> material(surface.material.get());
        const Resource<Material> material_back(surface_back.material.get());
        EXPECT_EQ(material_back.data_ref()->bindings(), material.data_ref()->bindings());
        EXPECT_EQ(material_back.data_ref()->shader(), material.data_ref()->shader());
      }
      EXPECT_EQ(mesh_back->blend_shapes.get(), mesh->blend_shapes.get());
    }
    if (const auto* player = node.cast<AnimationPlayer>()) {
      const auto* player_back = back.cast<AnimationPlayer>();
      ASSERT_NE(player_back, nullptr);
      const auto& animations = player->animations.get().pool;
      const auto& animations_back = player_back->animations.get().pool;
      // Checked both ways: the counts must match, and then each animation is looked up under its
      // original handle.
      ASSERT_EQ(animations_back.alive_count(), animations.alive_count());
      for (const auto& [animation_handle, animation] : animations.iter_with_handles()) {
        const NodeAnimation& animation_back = animations_back.borrow(animation_handle);
        EXPECT_EQ(animation_back.name, animation.name);
        EXPECT_EQ(animation_back.time_slice, animation.time_slice);
        EXPECT_EQ(animation_back.track_bindings, animation.track_bindings);
        EXPECT_EQ(tracks_of(animation_back), tracks_of(animation));
      }
    }
  }
}

TEST_F(NativeModelRoundTrip, ASavedModelWithMeshesASkinAndAnAnimationLoadsBackEqual) {
  gltf_test::GltfBuilder b;
  const usize p = b.floats(gltf_test::kTrianglePositions, "VEC3");
  // Four joint numbers for each of three vertices, as positions in the skin's joint list and not
  // as node indices. With the weights below, vertex 0 follows joint 0 (Hip), vertex 1 follows
  // joint 1 (Knee), and vertex 2 follows both by half.
  const usize j = b.u8s({0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}, "VEC4");
  const usize w = b.floats({1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0}, "VEC4");
  b.add("meshes", fmt::format(
                      R"({{"primitives":[{{"attributes":{{"POSITION":{},"JOINTS_0":{},"WEIGHTS_0":{}}},"material":0}}]}})",
                      p, j, w));
  b.add("materials", R"({"name":"Skin"})");
  const glm::mat4 bind = glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0));
  std::vector<f32> matrices(glm::value_ptr(bind), glm::value_ptr(bind) + 16);
  matrices.insert(matrices.end(), matrices.begin(), matrices.end());
  b.add("skins", fmt::format(R"({{"joints":[1,2],"inverseBindMatrices":{}}})", b.floats(matrices, "MAT4")));
  b.add("nodes", R"({"name":"Body","mesh":0,"skin":0})");
  b.add("nodes", R"({"name":"Hip","children":[2]})");
  b.add("nodes", R"({"name":"Knee","translation":[0,-1,0]})");
  const usize times = b.floats({0, 1}, "SCALAR");
  // Quaternions in the order x, y, z, w: no turn at 0 seconds, then a quarter turn about Y at 1
  // second, since 0.7071068 is the sine and cosine of 45 degrees.
  const usize turns = b.floats({0, 0, 0, 1, 0, 0.7071068f, 0, 0.7071068f}, "VEC4");
  b.add("animations", fmt::format(R"({{"name":"Bend","samplers":[{{"input":{},"output":{}}}],
      "channels":[{{"sampler":0,"target":{{"node":2,"path":"rotation"}}}}]}})",
                                  times, turns));
  write("data/rig.glb", b.glb());

  auto imported = block_on(manager().request<Model>("data/rig.glb").wait());
  ASSERT_TRUE(imported) << imported.error().to_string();
  // A copy, which can be saved under another path and kept for the comparison while the loaded
  // resource stays as it was.
  Model original = *imported->data_ref();
  // The comparison looks at meshes and players only where the original has them, so an import
  // without them would pass unnoticed. The animation player is no node of the glTF file: the
  // import adds it for the animation.
  usize meshes = 0, players = 0;
  for (const Node& node : original.scene.graph.pool()) {
    meshes += node.cast<Mesh>() != nullptr;
    players += node.cast<AnimationPlayer>() != nullptr;
  }
  ASSERT_EQ(meshes, 1u);
  ASSERT_EQ(players, 1u);
  ASSERT_TRUE(original.save("data/rig.kzs"));

  auto loaded = block_on(manager().request<Model>("data/rig.kzs").wait());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  Model back = *loaded->data_ref();
  EXPECT_EQ(back.mapping, NodeMapping::UseHandles);
  expect_same_scene(original.scene.graph, back.scene.graph);
  const Graph& graph = back.scene.graph;
  // Looked up by name this time, to check the loaded mesh by itself and not only against the
  // original.
  const auto found = graph.find(graph.root(), [](const Node& node) { return node.name() == "Body"; });
  ASSERT_TRUE(found);
  const auto* body = found->second->cast<Mesh>();
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->surfaces.get().size(), 1u);
  // One bone for each joint of the skin, Hip and Knee.
  EXPECT_EQ(body->surfaces.get()[0].bones.get().size(), 2u);
  EXPECT_TRUE(body->surfaces.get()[0].data.get().is_ok());
}

TEST_F(ModelLoad, AMissingResourceIsReportedAndTheSceneStillLoads) {
  // The file is never written, so this request fails, but the resource still carries its path into
  // the saved scene.
  const Resource<Texture> missing = manager().request<Texture>("data/missing.png");
  save_scene("data/sky.kzs", std::nullopt, missing.untyped);
  std::vector<LoggedLine> logged;
  std::expected<Resource<Model>, LoadError> loaded;
  logged = log_of([&] { loaded = wait_bounded(manager().request<Model>("data/sky.kzs")); });
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto errors = lines_at(logged, LogLevel::Error);
  // The failed texture is reported once, yet the model's own load succeeds above.
  ASSERT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& e) { return e.starts_with("Scene resource loading error: "); }),
            1);
  // The failed texture is still counted: it is collected, waited for and listed as finished, since
  // finishing includes failing.
  const auto info = lines_at(logged, LogLevel::Info);
  EXPECT_NE(std::find(info.begin(), info.end(),
                      "SceneLoader::finish() - 1 resources collected. Waiting them to load..."),
            info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), "SceneLoader::finish() - All 1 resources have finished loading."),
            info.end());
}

TEST_F(ModelLoad, NestedScenesLoadOnOnePoolThreadAndASceneNeverWaitsForItself) {
  save_scene("data/prefab.kzs");
  save_scene("data/self.kzs");
  // The prefab has to be loaded before it can be instantiated, so the files are saved and loaded
  // in steps: first the plain scenes, then those that hold an instance.
  auto prefab = wait_bounded(manager(1).request<Model>("data/prefab.kzs"));
  ASSERT_TRUE(prefab) << prefab.error().to_string();
  save_scene("data/level.kzs", *prefab);
  // A scene that holds an instance of the model at its own path.
  auto self = wait_bounded(manager().request<Model>("data/self.kzs"));
  ASSERT_TRUE(self);
  // Overwrites the file that self came from. The model in memory is still the plain one, so the
  // instance adds one level and the file now refers to its own path.
  save_scene("data/self.kzs", *self);

  // A manager that has loaded nothing: the level's load waits for the prefab's on its only thread.
  ResourceManager fresh = fresh_manager();
  for (const char* path : {"data/level.kzs", "data/self.kzs"}) {
    auto loaded = wait_bounded(fresh.request<Model>(path));
    ASSERT_TRUE(loaded) << path << ": " << loaded.error().to_string();
  }
  auto level = fresh.request<Model>("data/level.kzs");
  // Counts the roots of instances, not the nodes below them, so the prefab's several nodes give 1.
  usize instances = 0;
  for (const Node& node : level.data_ref()->scene.graph.pool()) {
    instances += node.base().is_resource_instance_root() ? 1 : 0;
  }
  EXPECT_EQ(instances, 1u);
  // Asked without waiting: the level's load has already waited for the prefab, so it must be ready
  // now.
  EXPECT_TRUE(fresh.request<Model>("data/prefab.kzs").is_ok());
}

TEST_F(ModelLoad, ScenesThatWaitForEachOtherAreRefusedInsteadOfWaitingForever) {
  save_scene("data/a.kzs");
  save_scene("data/b.kzs");
  // Both plain scenes are loaded before either file is overwritten. Saving first would leave no
  // plain model of the other to instantiate.
  auto a = wait_bounded(manager(1).request<Model>("data/a.kzs"));
  auto b = wait_bounded(manager().request<Model>("data/b.kzs"));
  ASSERT_TRUE(a && b);
  // Each scene now holds an instance of the other.
  save_scene("data/a.kzs", *b);
  save_scene("data/b.kzs", *a);

  // The first manager already holds both models as loaded, so a request there would start no load
  // and no circle could form.
  ResourceManager fresh = fresh_manager();
  std::vector<LoggedLine> logged;
  std::expected<Resource<Model>, LoadError> loaded;
  logged = log_of([&] { loaded = wait_bounded(fresh.request<Model>("data/a.kzs")); });
  // Loading a has already asked for b, so this should meet that same load or its result. Both
  // outcomes are needed for the check below.
  const Resource<Model> other = fresh.request<Model>("data/b.kzs");
  (void)wait_bounded(other);
  // The load that would close the circle fails; the one waiting for it goes on without it.
  const std::string refusal = "because it refers to itself through";
  const bool a_refused = !loaded && loaded.error().to_string().find(refusal) != std::string::npos;
  const auto b_outcome = block_on(other.wait());
  const bool b_refused = !b_outcome && b_outcome.error().to_string().find(refusal) != std::string::npos;
  // Exactly one of the two must be refused. Which one is left open, because it depends on which
  // load finds the circle; if both failed, or neither did, the check would fail.
  EXPECT_NE(a_refused, b_refused);
}

TEST_F(ModelLoad, WithoutALoadedRegistryNativeScenesAreRefused) {
  // save_scene writes the file without a manager, so the missing registry affects only the
  // loading.
  save_scene("data/early.kzs");
  const auto pool = std::make_shared<TaskPool>(1);
  // Unlike fresh_manager, this one never calls update_or_load_registry, and that is the condition
  // under test.
  ResourceManager early(std::make_shared<FsResourceIo>(), pool);
  // Calls the scene loader directly, since the refusal comes when the file is opened, before any
  // resources are collected or waited for.
  auto loaded = block_on(SceneLoader::from_file("data/early.kzs", std::make_shared<FsResourceIo>(),
                                                scene_testing::make_context(),
                                                std::make_shared<DynTypeConstructorContainer>(), early));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().to_string(),
            VisitError::user("Unable to load a scene from data/early.kzs path, because the resource registry isn't "
                             "loaded!")
                .to_string());
}

}  // namespace
}  // namespace torvu::model_load_test
