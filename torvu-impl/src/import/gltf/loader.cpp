/*
 * Serves glTF files to the resource system. A load first awaits the import settings found for the
 * path, then runs the glTF import with them and hands back the finished model on the heap, or the
 * import's error wrapped as a load error. Conversion and requests for settings are forwarded to
 * helpers that take over the path and the io handle.
 */
#include "torvu-impl/import/gltf/loader.hpp"

#include "torvu-impl/import/gltf/pipeline.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-resource/import_options.hpp"

namespace torvu {

namespace gltf_loader_cpp {

Task<ResourceLoader::LoadResult> load(std::filesystem::path path, SharedResourceIo io, WeakResourceManager weak,
                                      ModelImportOptions defaults, bool skip_textures) {
  // The path and io are not moved yet, because the import below still needs both.
  auto settings = try_get_import_settings<ModelImportOptions>(path, io);
  std::optional<ModelImportOptions> options = co_await std::move(settings);
  // A manager that is gone only means textures cannot be requested; the geometry still loads.
  std::optional<ResourceManager> manager = weak.upgrade();
  // Settings found for the file replace the defaults as a whole; the two are not merged field by
  // field.
  auto load = gltf::load(std::move(path), std::move(io), std::move(manager), options.value_or(std::move(defaults)),
                         skip_textures);
  auto model = co_await std::move(load);
  if (!model) co_return std::unexpected(LoadError::from(std::move(model.error())));
  co_return std::make_unique<Model>(std::move(*model));
}

}  // namespace gltf_loader_cpp

Uuid GltfLoader::data_type_uuid() const { return Model::kTypeUuid; }

Task<ResourceLoader::LoadResult> GltfLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  // The coroutine takes its arguments by value, so the running task does not refer back to this
  // loader.
  return gltf_loader_cpp::load(std::move(path), std::move(io), resource_manager, default_options, skip_textures);
}

Task<std::expected<void, io::FileError>> GltfLoader::convert(std::filesystem::path source,
                                                            std::filesystem::path destination,
                                                            SharedResourceIo io) const {
  return convert_gltf(std::move(source), std::move(destination), std::move(io));
}

Task<std::unique_ptr<BaseImportOptions>> GltfLoader::try_load_import_settings(std::filesystem::path path,
                                                                              SharedResourceIo io) const {
  return try_get_import_settings_opaque<ModelImportOptions>(std::move(path), std::move(io));
}

std::unique_ptr<BaseImportOptions> GltfLoader::default_import_options() const {
  return box_import_options(ModelImportOptions{});
}

}  // namespace torvu
