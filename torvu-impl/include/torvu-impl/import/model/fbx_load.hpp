#pragma once

// FBX files into scenes: the document is read, interpreted into its object scene and converted
// (meshes, materials and textures, skins, blend shapes, the hierarchy and the animation).
#include <expected>
#include <filesystem>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/fbx/convert.hpp"
#include "torvu-impl/import/fbx/document/document.hpp"
#include "torvu-impl/import/fbx/scene/components.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/model_import_options.hpp"

namespace torvu::fbx {

// Reads, interprets and converts the FBX file at `path` into `scene`, with timings in the log;
// nodes that share a name are reported (and kept).
Task<std::expected<void, FbxError>> load_to_scene(Scene& scene, ResourceManager resource_manager,
                                                  std::filesystem::path path, SharedResourceIo io,
                                                  ModelImportOptions options);

}  // namespace torvu::fbx
