#pragma once

// FBX files into scenes. The document's objects are interpreted as far as the scene needs them
// so far: models become pivot nodes with their names, local transforms and parent links, and
// textures are looked for by the model's material search rule and requested from the resource
// manager. (Meshes, materials, lights and animations follow once their scene nodes exist.)
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/resource/fbx/document/document.hpp"
#include "torvu-impl/scene.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/model_import_options.hpp"

namespace torvu::fbx {

struct FbxModel {
  i64 id = 0;
  std::string name;
  glm::vec3 translation{0.0f};
  glm::vec3 rotation{0.0f};  // Euler angles in degrees, applied X, then Y, then Z
  glm::vec3 scaling{1.0f};
};

struct FbxTexture {
  i64 id = 0;
  // The stored path: the relative file name when the file gives one, else the file name.
  std::string path;
};

// Objects of a document and their "OO" connections (child object, parent object; 0 is the scene).
class FbxScene {
 public:
  std::vector<FbxModel> models;
  std::vector<FbxTexture> textures;
  std::vector<std::pair<i64, i64>> connections;

  static std::expected<FbxScene, FbxError> from_document(const FbxDocument& document);
};

// The name of an object without its class: "Cube\0\1Model" (binary) and "Model::Cube" (ASCII)
// are both "Cube".
std::string object_name(std::string_view stored);

// Builds the scene's nodes under its root and requests the textures, waiting for them.
Task<std::expected<void, FbxError>> convert(const FbxScene& fbx_scene, ResourceManager resource_manager, Scene& scene,
                                            std::filesystem::path model_path, ModelImportOptions options);

// Reads, interprets and converts the FBX file at `path` into `scene`, with timings in the log;
// nodes that share a name are reported (and kept).
Task<std::expected<void, FbxError>> load_to_scene(Scene& scene, ResourceManager resource_manager,
                                                  std::filesystem::path path, SharedResourceIo io,
                                                  ModelImportOptions options);

}  // namespace torvu::fbx
