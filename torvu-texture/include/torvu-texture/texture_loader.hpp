#pragma once

// The loader of image files as textures. A texture's import options come from its side file
// ("wall.png.options"), else from the loader's defaults.
#include <array>
#include <string_view>

#include "torvu-resource/loader.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

class TextureLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 9> kExtensions{"jpg", "jpeg", "tga", "gif", "bmp",
                                                               "png", "tiff", "tif", "dds"};

  TextureLoader() = default;
  explicit TextureLoader(TextureImportOptions default_options) : default_import_options_(default_options) {}

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return Texture::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;
  Task<std::unique_ptr<BaseImportOptions>> try_load_import_settings(std::filesystem::path path,
                                                                    SharedResourceIo io) const override;
  // The built-in defaults, whatever options this loader was made with.
  std::unique_ptr<BaseImportOptions> default_import_options() const override;

 private:
  TextureImportOptions default_import_options_;
};

}  // namespace torvu
