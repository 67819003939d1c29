#pragma once

// An FBX object scene into the content of a scene: one node per FBX model (a mesh when it has
// geometry, a light when it holds one, otherwise a pivot), their hierarchy, materials of the standard shader
// with the textures found for them, skinning bones, blend shapes, and the file's one animation played by an
// animation player.
#include <expected>
#include <filesystem>
#include <unordered_map>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/fbx/scene/components.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/model_import_options.hpp"

namespace torvu::fbx {

// The materials made for the FBX materials, by their component handles.
using MaterialMap = std::unordered_map<ComponentHandle, Resource<Material>>;

// The mesh node of `model` with its geometry's surfaces (one per material slot), added to
// `graph`. A skinned surface's `vertex_weights` name the bones by their FBX model components
// until `convert` maps them to nodes. Fails with `UnexpectedType` or `IndexOutOfBounds` on links
// or indices that do not fit; nothing is added then. The threads of `pool`, when given, share the
// corners of a large mesh with the calling thread; the mesh comes out the same either way.
std::expected<Handle<Node>, FbxError> convert_mesh(BaseBuilder base, const FbxScene& scene,
                                                   const FbxModel& model, Graph& graph,
                                                   const MaterialMap& materials, TaskPool* pool = nullptr);

// The materials of every FBX material, with the textures connected to them: embedded ones
// decoded, the others searched by the options' rule and requested from the manager, which loads
// them in the background.
Task<MaterialMap> create_materials(const FbxScene& scene, ResourceManager resource_manager,
                                   std::filesystem::path model_path, ModelImportOptions options);

// The whole conversion into `scene`'s graph; `pool` as for `convert_mesh` (the model loader
// passes the resource manager's).
Task<std::expected<void, FbxError>> convert(FbxScene fbx_scene, ResourceManager resource_manager,
                                            Scene& scene, std::filesystem::path model_path,
                                            ModelImportOptions options, TaskPool* pool = nullptr);

}  // namespace torvu::fbx
