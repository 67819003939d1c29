#pragma once

// The loader of models from native scene files ("kzs") and FBX files ("fbx"). Each load reads
// the model's import options from its side file ("foo.fbx.options"), falling back to the
// loader's defaults, and then reads the model (model_load.hpp).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "torvu-core/dyn_type.hpp"
#include "torvu-core/visitor/visit_error.hpp"
#include "torvu-impl/import/fbx/document/error.hpp"
#include "torvu-impl/scene/serialization_context.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/model_import_options.hpp"

namespace torvu {

class ModelLoadError {
 public:
  enum class Kind : u8 { Visit, NotSupported, Fbx };

  ModelLoadError(VisitError error) : payload_(std::move(error)) {}  // NOLINT(google-explicit-constructor)
  ModelLoadError(fbx::FbxError error) : payload_(std::move(error)) {}  // NOLINT(google-explicit-constructor)
  static ModelLoadError not_supported(std::string text) { return ModelLoadError(std::move(text)); }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  const VisitError* visit_error() const { return std::get_if<VisitError>(&payload_); }
  const fbx::FbxError* fbx_error() const { return std::get_if<fbx::FbxError>(&payload_); }

  // "An error occurred while reading a data source: {}", "Model format is not supported: {}",
  // or the FBX error's own text.
  std::string to_string() const;
  std::string debug() const;

 private:
  explicit ModelLoadError(std::string text) : payload_(std::move(text)) {}
  std::variant<VisitError, std::string, fbx::FbxError> payload_;
};

class ModelLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 2> kExtensions{"kzs", "fbx"};

  ModelLoader(WeakResourceManager resource_manager, std::shared_ptr<SerializationContext> serialization_context,
              std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors,
              ModelImportOptions default_import_options = {});

  ModelImportOptions default_options;

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  bool is_native_extension(std::string_view extension) const override;
  Uuid data_type_uuid() const override;
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;
  Task<std::unique_ptr<BaseImportOptions>> try_load_import_settings(std::filesystem::path path,
                                                                    SharedResourceIo io) const override;
  std::unique_ptr<BaseImportOptions> default_import_options() const override;

 private:
  WeakResourceManager resource_manager_;
  std::shared_ptr<SerializationContext> serialization_context_;
  std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors_;
};

// What the engine registers at start-up for models: the model loader and the glTF loader, both
// with `RecursiveUp` as their default search rule (the headless server then replaces the glTF
// loader with one that skips textures), the constructor of `Model` data (for models embedded in other files), that
// of the animation track lists their players embed, and the built-in glTF shader, so that requests for
// "GltfShader" are answered without a file.
void register_model_resources(const ResourceManager& manager, std::shared_ptr<SerializationContext> context,
                              std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors);
// The same with a fresh serialization context and constructor set, as a tool or test that loads
// models on its own needs.
void register_model_resources(const ResourceManager& manager);

}  // namespace torvu
