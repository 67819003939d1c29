#pragma once

// The resource loader of glTF files ("gltf", "glb"): each load reads the model's import options
// from its side file (falling back to the loader's defaults) and runs the glTF import on the
// resource manager's task pool, yielding a model whose instances find their nodes by name.
#include <array>
#include <string_view>

#include "torvu-resource/gltf_conversion.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/model_import_options.hpp"

namespace torvu {

class GltfLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 2> kExtensions = kGltfExtensions;

  explicit GltfLoader(WeakResourceManager resource_manager, ModelImportOptions default_import_options = {},
                      bool skip_textures = false)
      : default_options(std::move(default_import_options)),
        resource_manager(std::move(resource_manager)),
        skip_textures(skip_textures) {}

  // Used for models without a side file.
  ModelImportOptions default_options;
  // Where imported textures are requested from; held weakly, since the manager holds its loaders.
  WeakResourceManager resource_manager;
  // No image is read, no texture made or bound (the headless server).
  bool skip_textures = false;

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override;
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;
  // A copy of the one file (`convert_gltf`): no glTF extension is native.
  Task<std::expected<void, io::FileError>> convert(std::filesystem::path source, std::filesystem::path destination,
                                                   SharedResourceIo io) const override;
  Task<std::unique_ptr<BaseImportOptions>> try_load_import_settings(std::filesystem::path path,
                                                                    SharedResourceIo io) const override;
  std::unique_ptr<BaseImportOptions> default_import_options() const override;
};

}  // namespace torvu
