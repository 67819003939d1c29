/*
 * Loads a model by its file extension, either as a native scene or through the FBX importer. A
 * native scene goes through two stages: SceneLoader::from_file reads it, then finish() waits for
 * the resources it uses and resolves it. Scenes may use other scenes, so before waiting each one
 * with a path records its targets in a process-wide wait graph, and a wait that would close a
 * circle becomes an error. The record is taken out again when the wait is over.
 */
#include "torvu-impl/import/model/model_load.hpp"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/import/model/fbx_load.hpp"
#include "torvu-resource/resource_path.hpp"
#include "torvu-resource/used_resources.hpp"

namespace torvu {

namespace model_load_cpp {

// Which native scenes of which manager are waiting for which paths. A scene about to wait for
// a path from which the scene itself can be reached would wait forever: that wait is refused.
class SceneWaits {
 public:
  // One graph serves the whole process; waits of different managers stay apart through the manager
  // key.
  static SceneWaits& instance() {
    static SceneWaits waits;
    return waits;
  }

  // Records that `scene` waits for `targets`, or gives the first target through which the
  // waits would lead back to `scene` (and records nothing).
  std::optional<std::filesystem::path> add(const void* manager, const std::filesystem::path& scene,
                                           const std::vector<std::filesystem::path>& targets) {
    // The check and the insertion share one lock. Otherwise two scenes that use each other could
    // both pass the check and then wait for each other.
    const std::lock_guard lock(mutex_);
    auto& edges = waits_[manager];
    for (const std::filesystem::path& target : targets) {
      // If A already waits for B and B now wants to wait for A, the search from A arrives at B, so
      // A is returned and B records nothing.
      if (reaches(edges, target, scene)) return target;
    }
    auto& list = edges[scene];
    list.insert(list.end(), targets.begin(), targets.end());
    return std::nullopt;
  }

  void remove(const void* manager, const std::filesystem::path& scene) {
    const std::lock_guard lock(mutex_);
    auto it = waits_.find(manager);
    if (it == waits_.end()) return;
    it->second.erase(scene);
    // Drops a manager's entry with its last wait, so a later manager at the same address does not
    // meet old edges.
    if (it->second.empty()) waits_.erase(it);
  }

 private:
  using Edges = std::unordered_map<std::filesystem::path, std::vector<std::filesystem::path>, resource_path::Hasher,
                                   resource_path::Equal>;

  // Whether `to` can be reached from `from` (itself included), without recursion.
  static bool reaches(const Edges& edges, const std::filesystem::path& from, const std::filesystem::path& to) {
    std::vector<std::filesystem::path> stack{from};
    std::unordered_set<std::filesystem::path, resource_path::Hasher, resource_path::Equal> seen;
    while (!stack.empty()) {
      std::filesystem::path at = std::move(stack.back());
      stack.pop_back();
      if (resource_path::equal(at, to)) return true;
      // A path reachable by several routes is expanded once, which also ends the search should the
      // edges form a loop.
      if (!seen.insert(at).second) continue;
      if (const auto next = edges.find(at); next != edges.end()) {
        stack.insert(stack.end(), next->second.begin(), next->second.end());
      }
    }
    return false;
  }

  std::mutex mutex_;
  std::unordered_map<const void*, Edges> waits_;
};

// Takes the scene's waits back out whichever way the wait ends.
struct WaitRecord {
  const void* manager = nullptr;
  std::filesystem::path scene;
  // Set only after add() has succeeded. A refused wait recorded nothing, and removing it could
  // erase edges that another load of the same scene had put there.
  bool active = false;
  ~WaitRecord() {
    if (active) SceneWaits::instance().remove(manager, scene);
  }
};

// The address of the state, not of the handle, so that handles sharing one state share one key.
const void* manager_key(const ResourceManager& manager) { return &*manager.state(); }

// Takes the loader by value, so the coroutine frame owns the scene across all the waits. A
// resource that fails to load is logged and the scene is still returned; only a circle makes this
// fail.
Task<std::expected<Scene, VisitError>> finish_scene(SceneLoader loader) {
  Log::info("SceneLoader::finish() - Collecting resources used by the scene...");
  UsedResources used;
  collect_used_resources(ReflectRef::of(loader.scene), used);
  if (loader.path) {
    // The scene must not wait for itself.
    for (const UntypedResource& own : resources_registered_at(used, loader.resource_manager, *loader.path)) {
      used.erase(own);
    }
  }
  const usize count = used.size();
  Log::info(fmt::format("SceneLoader::finish() - {} resources collected. Waiting them to load...", count));

  WaitRecord record;
  if (loader.path) {
    std::vector<std::filesystem::path> targets;
    for (const UntypedResource& resource : used) {
      const Uuid uuid = resource.resource_uuid();
      // Resources without a known path add no edge to the wait graph, but they are still waited
      // for below.
      if (auto target = loader.resource_manager.state()->uuid_to_resource_path(uuid)) {
        targets.push_back(std::move(*target));
      }
    }
    record.manager = manager_key(loader.resource_manager);
    record.scene = *loader.path;
    // Must come before the first wait below: once two scenes wait for each other, neither would
    // get as far as this check.
    if (auto circle = SceneWaits::instance().add(record.manager, record.scene, targets)) {
      co_return std::unexpected(VisitError::user(
          fmt::format("Unable to load a scene from {} path, because it refers to itself through {}!",
                      loader.path->string(), circle->string())));
    }
    record.active = true;
  }

  for (const UntypedResource& resource : used) {
    auto outcome = co_await resource.wait();
    if (!outcome) Log::err(fmt::format("Scene resource loading error: {}", outcome.error().debug()));
  }
  Log::info(fmt::format("SceneLoader::finish() - All {} resources have finished loading.", count));

  if (const std::optional<SkyBox>& sky_box = loader.scene.sky_box.get()) {
    for (const std::optional<UntypedResource>* face :
         {&sky_box->front, &sky_box->back, &sky_box->left, &sky_box->right, &sky_box->top, &sky_box->bottom}) {
      // The outcome is dropped; the wait only makes sure that the face has finished before
      // resolve().
      if (*face) (void)co_await (*face)->wait();
    }
  }
  // Runs after all the waits, so resolving meets resources that have either loaded or failed, none
  // still pending from the set above.
  loader.scene.resolve();
  co_return std::move(loader.scene);
}

Task<std::expected<Model, ModelLoadError>> load_native(std::filesystem::path path, ModelLoadContext context) {
  auto loader = co_await SceneLoader::from_file(path, context.io, context.serialization_context,
                                                context.dyn_type_constructors, context.resource_manager);
  if (!loader) co_return std::unexpected(ModelLoadError(std::move(loader.error())));
  auto scene = co_await std::move(*loader).finish();
  if (!scene) co_return std::unexpected(ModelLoadError(std::move(scene.error())));
  // Native scenes are mapped by node handles, while load_fbx below maps by node names; that is why
  // duplicate names in an FBX file are reported as errors.
  co_return Model(std::move(*scene), NodeMapping::UseHandles);
}

Task<std::expected<Model, ModelLoadError>> load_fbx(std::filesystem::path path, ModelLoadContext context) {
  Scene scene = Scene::make_new();
  if (const std::optional<std::string_view> name = resource_path::file_name(path)) {
    // The root is named after the file before the import, so this name takes part in the
    // importer's duplicate check.
    scene.graph.node_mut(scene.graph.root()).base_mut().set_name(resource_path::to_utf8_lossy(*name));
  }
  auto loaded = co_await fbx::load_to_scene(scene, context.resource_manager, path, context.io, context.import_options);
  if (!loaded) co_return std::unexpected(ModelLoadError(std::move(loaded.error())));
  co_return Model(std::move(scene), NodeMapping::UseNames);
}

}  // namespace model_load_cpp

// Lowers ASCII letters only, whatever the locale: "Ship.FBX" gives "fbx". A path without an
// extension gives an empty string, which load_model answers with its unsupported-format error.
std::string model_extension(const std::filesystem::path& path) {
  std::string extension = resource_path::extension_lossy(path).value_or("");
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// Not a coroutine itself: it picks a loader and passes on its task. The extension is taken first
// because the path is moved away afterwards.
Task<std::expected<Model, ModelLoadError>> load_model(std::filesystem::path path, ModelLoadContext context) {
  const std::string extension = model_extension(path);
  if (extension == "fbx") return model_load_cpp::load_fbx(std::move(path), std::move(context));
  if (extension == "kzs") return model_load_cpp::load_native(std::move(path), std::move(context));
  return ready_task(std::expected<Model, ModelLoadError>(std::unexpected(
      ModelLoadError::not_supported(fmt::format("Unsupported model resource format: {}", extension)))));
}

Task<std::expected<SceneLoader, VisitError>> SceneLoader::from_file(
    std::filesystem::path path, SharedResourceIo io, std::shared_ptr<SerializationContext> context,
    std::shared_ptr<DynTypeConstructorContainer> dyn_types, ResourceManager resource_manager) {
  if (!resource_manager.registry_is_loaded()) {
    co_return std::unexpected(VisitError::user(fmt::format(
        "Unable to load a scene from {} path, because the resource registry isn't loaded!", path.string())));
  }
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(VisitError::file_load(bytes.error()));
  auto visitor = Visitor::load_from_memory(*bytes);
  if (!visitor) co_return std::unexpected(std::move(visitor.error()));
  // These three must be on the blackboard before scene.visit() runs, since code called while
  // reading can reach them only through the visitor.
  visitor->blackboard().register_object(std::move(context));
  visitor->blackboard().register_object(std::move(dyn_types));
  // Stores a copy of the handle, because the original moves into the returned loader.
  visitor->blackboard().register_object(std::make_shared<ResourceManager>(resource_manager));
  Scene scene;
  if (VisitResult read = scene.visit(*visitor); !read) co_return std::unexpected(std::move(read.error()));
  // The scene has been read but not resolved; finish() has to run before it is used.
  co_return SceneLoader{std::move(scene), std::move(path), std::move(resource_manager)};
}

// Moves the loader into the task's own frame, so the task does not depend on this object staying
// alive.
Task<std::expected<Scene, VisitError>> SceneLoader::finish() && {
  return model_load_cpp::finish_scene(std::move(*this));
}

}  // namespace torvu
