#pragma once

// Reading one model file into a `Model`, chosen by the file's extension: a native scene file
// ("kzs", either encoding of the object-tree format) is read back as the scene it was saved
// from, once every resource it refers to has finished loading; an FBX file is read into an FBX
// document and converted into a new scene.
//
// All of it runs inside one task of the resource manager's pool and waits by awaiting: a scene
// waiting for its textures or for other models suspends and leaves its thread to the loads it
// waits for, so one pool thread is enough. Native scenes that wait for each other (a scene whose
// models refer back to it, directly or through others) would wait forever; the load that would
// close such a circle fails instead.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

#include "torvu-core/dyn_type.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/serialization_context.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu {

// What every model load needs besides the path.
struct ModelLoadContext {
  SharedResourceIo io;
  std::shared_ptr<SerializationContext> serialization_context;
  std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors;
  ResourceManager resource_manager;
  ModelImportOptions import_options;
};

// "kzs" gives a `UseHandles` model of the saved scene, "fbx" a `UseNames` model whose root is
// named after the file; any other extension is not supported.
Task<std::expected<Model, ModelLoadError>> load_model(std::filesystem::path path, ModelLoadContext context);

// The extension of the path's file name, lower-cased (invalid UTF-8 replaced); empty without one.
std::string model_extension(const std::filesystem::path& path);

// A native scene read from its file whose resources may still be loading.
class SceneLoader {
 public:
  Scene scene;
  std::optional<std::filesystem::path> path;
  ResourceManager resource_manager;

  // Reads the scene; fails when the manager's registry is not loaded yet, when the file cannot
  // be read, or when it does not hold a scene.
  static Task<std::expected<SceneLoader, VisitError>> from_file(std::filesystem::path path, SharedResourceIo io,
                                                                std::shared_ptr<SerializationContext> context,
                                                                std::shared_ptr<DynTypeConstructorContainer> dyn_types,
                                                                ResourceManager resource_manager);

  // Waits for every resource the scene refers to (except those registered under the scene's own
  // path), reports the ones that failed, waits for the sky box's faces, resolves the scene and
  // yields it. Fails when waiting would close a circle of scenes waiting for each other.
  Task<std::expected<Scene, VisitError>> finish() &&;
};

}  // namespace torvu
