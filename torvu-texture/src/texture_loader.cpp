/*
 * Loads a texture in a coroutine that reads the import settings, then the file, then decodes the
 * bytes, and ends in either a Texture or a LoadError. load() starts it with the loader's own
 * defaults, while the two settings methods hand options out behind the BaseImportOptions type.
 */
#include "torvu-texture/texture_loader.hpp"

#include "torvu-resource/import_options.hpp"

namespace torvu {

namespace texture_loader_cpp {

// Arguments come by value so that the coroutine frame owns them across each co_await; a reference
// could outlast the caller's object.
Task<ResourceLoader::LoadResult> load_texture(std::filesystem::path path, SharedResourceIo io,
                                              TextureImportOptions defaults) {
  // An empty result is no error: it selects the defaults below. Settings that are found replace
  // the defaults whole, not field by field.
  std::optional<TextureImportOptions> options = co_await try_get_import_settings<TextureImportOptions>(path, io);
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(LoadError::from(TextureError::file_load(bytes.error())));
  auto texture = Texture::load_from_memory(*bytes, options.value_or(defaults));
  if (!texture) co_return std::unexpected(LoadError::from(std::move(texture.error())));
  co_return std::make_unique<Texture>(std::move(*texture));
}

}  // namespace texture_loader_cpp

Task<ResourceLoader::LoadResult> TextureLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  return texture_loader_cpp::load_texture(std::move(path), std::move(io), default_import_options_);
}

Task<std::unique_ptr<BaseImportOptions>> TextureLoader::try_load_import_settings(std::filesystem::path path,
                                                                                 SharedResourceIo io) const {
  return try_get_import_settings_opaque<TextureImportOptions>(std::move(path), std::move(io));
}

std::unique_ptr<BaseImportOptions> TextureLoader::default_import_options() const {
  return box_import_options(TextureImportOptions{});
}

}  // namespace torvu
