#pragma once

// What one glTF import carries from step to step: where the model is, the options it is
// imported with, the file access and resource manager it reads through, and whether images are
// read at all (the headless server reads none).
#include <filesystem>
#include <optional>

#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/model_import_options.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu::gltf {

struct ImportContext {
  // Buffers and images are looked up relative to its folder.
  std::filesystem::path model_path;
  // The side file's options, or the loader's defaults; drives the texture search.
  ModelImportOptions import_options;
  // File access for buffer files.
  SharedResourceIo io;
  // Where external textures are requested; none when the manager is gone (or was never given,
  // as for imports that skip textures).
  std::optional<ResourceManager> resource_manager;
  // No image is read, no texture made or bound.
  bool skip_textures = false;
};

}  // namespace torvu::gltf
