/*
 * Connects model loading to the resource manager. A load request reads the import settings kept
 * for the file, takes a strong handle to the manager, passes everything to load_model in one
 * context and boxes the result or the error. Between requests the loader holds the manager only
 * weakly, so a load can find it gone and then fails with an error. Registration adds the model and
 * glTF loaders, the constructors of the data types and the built-in glTF shader.
 */
#include "torvu-impl/import/model/model_loader.hpp"

#include "torvu-animation/track.hpp"
#include "torvu-impl/import/gltf/loader.hpp"
#include "torvu-impl/import/gltf/shader.hpp"
#include "torvu-impl/import/model/model_load.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-resource/import_options.hpp"

namespace torvu {

namespace model_loader_cpp {

// A free function with its parameters by value: the coroutine frame owns copies of all it needs
// and keeps no pointer to the ModelLoader.
Task<ResourceLoader::LoadResult> load(std::filesystem::path path, SharedResourceIo io, WeakResourceManager weak,
                                      std::shared_ptr<SerializationContext> serialization_context,
                                      std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors,
                                      ModelImportOptions defaults) {
  // Gets a copy of io, since the original is moved into the context below.
  std::optional<ModelImportOptions> options = co_await try_get_import_settings<ModelImportOptions>(path, io);
  // Upgraded only after the settings have been read, so that wait does not keep the manager alive.
  // From here on the context holds a strong handle until the load ends.
  std::optional<ResourceManager> manager = weak.upgrade();
  if (!manager) co_return std::unexpected(LoadError("The resource manager is gone."));
  ModelLoadContext context{std::move(io), std::move(serialization_context), std::move(dyn_type_constructors),
                           std::move(*manager), options.value_or(std::move(defaults))};
  auto model = co_await load_model(std::move(path), std::move(context));
  if (!model) co_return std::unexpected(LoadError::from(std::move(model.error())));
  co_return std::make_unique<Model>(std::move(*model));
}

}  // namespace model_loader_cpp

std::string ModelLoadError::to_string() const {
  if (const auto* visit = std::get_if<VisitError>(&payload_)) {
    return "An error occurred while reading a data source: " + visit->to_string();
  }
  if (const auto* text = std::get_if<std::string>(&payload_)) return "Model format is not supported: " + *text;
  // The last alternative is taken without a test. A new payload type needs its own branch above,
  // or std::get throws std::bad_variant_access here; the same holds for debug().
  return std::get<fbx::FbxError>(payload_).to_string();
}

// Names the kind of error around its content: the text "obj" gives NotSupported("obj"), where
// to_string() gives "Model format is not supported: obj".
std::string ModelLoadError::debug() const {
  if (const auto* visit = std::get_if<VisitError>(&payload_)) return "Visit(" + visit->debug() + ")";
  if (const auto* text = std::get_if<std::string>(&payload_)) return "NotSupported(\"" + *text + "\")";
  return "Fbx(" + std::get<fbx::FbxError>(payload_).to_string() + ")";
}

ModelLoader::ModelLoader(WeakResourceManager resource_manager,
                         std::shared_ptr<SerializationContext> serialization_context,
                         std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors,
                         ModelImportOptions default_import_options)
    : default_options(std::move(default_import_options)),
      resource_manager_(std::move(resource_manager)),
      serialization_context_(std::move(serialization_context)),
      dyn_type_constructors_(std::move(dyn_type_constructors)) {}

// Only the engine's own scene format counts as native; "fbx" gives false although load_model
// accepts it. Ignoring case agrees with model_extension, which lowers the letters before
// comparing.
bool ModelLoader::is_native_extension(std::string_view extension) const {
  return cmp_strings_case_insensitive(extension, "kzs");
}

Uuid ModelLoader::data_type_uuid() const { return Model::kTypeUuid; }

Task<ResourceLoader::LoadResult> ModelLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  return model_loader_cpp::load(std::move(path), std::move(io), resource_manager_, serialization_context_,
                                dyn_type_constructors_, default_options);
}

// Hands the settings out behind the base type, for callers that do not know ModelImportOptions;
// load() above asks for the typed form.
Task<std::unique_ptr<BaseImportOptions>> ModelLoader::try_load_import_settings(std::filesystem::path path,
                                                                               SharedResourceIo io) const {
  return try_get_import_settings_opaque<ModelImportOptions>(std::move(path), std::move(io));
}

std::unique_ptr<BaseImportOptions> ModelLoader::default_import_options() const {
  return box_import_options(ModelImportOptions{});
}

void register_model_resources(const ResourceManager& manager, std::shared_ptr<SerializationContext> context,
                              std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors) {
  // The loader gets a weak handle, since a strong one held by the manager's own loader would keep
  // the manager alive. Both loaders start with the same material search, RecursiveUp, used when a
  // file has no settings.
  manager.add_loader<ModelLoader>(manager.downgrade(), std::move(context), std::move(dyn_type_constructors),
                                  ModelImportOptions{MaterialSearchOptions{MaterialSearchOptions::RecursiveUp{}}});
  manager.add_loader<GltfLoader>(manager.downgrade(),
                                 ModelImportOptions{MaterialSearchOptions{MaterialSearchOptions::RecursiveUp{}}});
  manager.add_constructor<Model>();
  // The track lists of the animation players that imported models carry.
  manager.add_constructor<AnimationTracksData>();
  manager.add_built_in(gltf::gltf_shader());
}

// For callers with no context of their own: the loader gets a newly made serialization context and
// constructor container, with nothing added to them here.
void register_model_resources(const ResourceManager& manager) {
  register_model_resources(manager, std::make_shared<SerializationContext>(),
                           std::make_shared<DynTypeConstructorContainer>());
}

}  // namespace torvu
