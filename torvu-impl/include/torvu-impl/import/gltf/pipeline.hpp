#pragma once

// The glTF import as a whole: the steps that turn the bytes of a .gltf or .glb file into the
// nodes of a scene graph (parse, buffers, images and textures, materials, skins, meshes, nodes,
// parent links, animations), and the loads that wrap the filled scene as a model.
//
// An import fails as a whole with the first step's error, except for a single material (logged
// and replaced) and a single animation (logged and left out). Nothing is removed from the graph
// on failure: the caller drops the scene.
//
// Everything awaits instead of blocking, so a load can run on a task-pool thread while the
// textures it requests load on the same pool. A caller on its own thread drives a load with
// `block_on` (never from a pool thread).
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/error.hpp"
#include "torvu-impl/import/gltf/import_context.hpp"
#include "torvu-impl/import/gltf/import_mesh.hpp"
#include "torvu-impl/import/gltf/material.hpp"
#include "torvu-impl/import/gltf/node.hpp"
#include "torvu-impl/import/gltf/skin.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/model.hpp"

namespace torvu::gltf {

// What the steps of one import hand to each other; dropped when the import ends. Only the scene
// graph outlives it.
struct ImportResults {
  BufferData buffers;
  TextureList textures;  // empty when textures are skipped
  std::vector<Resource<torvu::Material>> materials;
  std::vector<SkinBones> skins;
  std::vector<MeshData> meshes;
  std::vector<NodeFamily> node_families;
};

// The import proper: fills `graph` from a file's bytes. `shader`, when given, draws every
// material. `bytes` and `graph` must outlive the task.
Task<std::expected<void, GltfLoadError>> import_from_slice(std::span<const u8> bytes, ImportContext context,
                                                           Graph& graph,
                                                           std::optional<Resource<Shader>> shader = std::nullopt);

// Reads the context's model file through its io and imports it.
Task<std::expected<void, GltfLoadError>> import_from_path(ImportContext context, Graph& graph,
                                                          std::optional<Resource<Shader>> shader = std::nullopt);

// One file into a new scene whose root is named after the file (`InvalidPath` when the path has
// no file name), its node names made unique, as a model found by names.
Task<std::expected<Model, GltfLoadError>> load_with_shader(std::filesystem::path path, SharedResourceIo io,
                                                           std::optional<ResourceManager> resource_manager,
                                                           ModelImportOptions options,
                                                           std::optional<Resource<Shader>> shader,
                                                           bool skip_textures);

// `load_with_shader` with the glTF shaders chosen per material.
Task<std::expected<Model, GltfLoadError>> load(std::filesystem::path path, SharedResourceIo io,
                                               std::optional<ResourceManager> resource_manager,
                                               ModelImportOptions options, bool skip_textures);

}  // namespace torvu::gltf
