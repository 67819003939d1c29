#pragma once

// The material side of the glTF import: one texture resource per glTF texture (embedded images
// decoded here, WebP included; image files searched for by the model's material search rule
// and requested from the resource manager) and one `Material` per glTF material, drawn with the
// built-in glTF shader, or with the swaying foliage shader when the material's name asks for it.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/gltf/buffers.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/error.hpp"
#include "torvu-impl/import/gltf/import_context.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/model_import_options.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::gltf {

// ---- Wind sway presets ---------------------------------------------------------------------------

struct SwayPreset {
  f32 amplitude = 0.0f;
  f32 frequency = 0.0f;
  f32 flutter_amplitude = 0.0f;
  f32 flutter_frequency = 0.0f;
  f32 mask_gamma = 0.0f;
  f32 wave_height = 0.0f;
  friend bool operator==(const SwayPreset&, const SwayPreset&) = default;
};

inline constexpr SwayPreset kGrassSway{0.06f, 2.4f, 0.02f, 5.2f, 1.2f, 0.35f};
inline constexpr SwayPreset kFoliageSway{0.22f, 1.4f, 0.08f, 3.3f, 1.6f, 1.0f};
inline constexpr SwayPreset kTreeSway{0.55f, 0.7f, 0.16f, 1.9f, 2.0f, 4.0f};

// By the kind the name contains, ignoring ASCII case: "movement_grass", then
// "movement_foliage", then "movement_tree". A name that contains "movement_" and no known kind
// is an authoring mistake: it is reported with a warning and gets no preset.
std::optional<SwayPreset> sway_preset_for(std::string_view material_name);

// ---- Textures -------------------------------------------------------------------------------------

// The largest WebP image an import decodes: more than real content uses (an 8192 x 8192 texture
// fits), little enough that a crafted header cannot make an import take gigabytes.
inline constexpr u64 kMaxImageSide = 16384;
inline constexpr u64 kMaxImagePixels = u64(1) << 26;

// The texture system's defaults with the sampler's filters and wrap modes.
TextureImportOptions texture_import_options(const Sampler& sampler);

// A texture of image bytes held by the model. WebP images are decoded first and handed on as
// a BMP copy; when that fails the bytes go to the texture system unchanged.
std::expected<Resource<torvu::Texture>, GltfMaterialError> import_embedded_texture(std::span<const u8> bytes,
                                                                            const Sampler& sampler);

// Where an image file named by a model is requested from, by the model's search rule; none
// when it is not found. `image_path` is relative (already decoded and normalised).
Task<std::optional<std::filesystem::path>> search_for_path(std::filesystem::path image_path,
                                                           MaterialSearchOptions options,
                                                           std::filesystem::path model_path, SharedResourceIo io);

// One entry per glTF texture, in document order. Image files are searched for through the
// context's io and requested from its resource manager. An entry is none when the image file was
// found but cannot be requested: no texture loader reads files of its extension (WebP files, for
// example, are read only when embedded), or the import has no resource manager; that texture
// stays unbound, with a warning. Textures on the same embedded image share one resource, made
// with the first texture's sampler.
using TextureList = std::vector<std::optional<Resource<torvu::Texture>>>;

Task<std::expected<TextureList, GltfMaterialError>> import_textures(const Document& document,
                                                                    std::span<const SourceImage> images,
                                                                    ImportContext context);

// ---- Materials ------------------------------------------------------------------------------------

// One embedded material resource per glTF material, in document order; never fails. `shader`,
// when given, is used for every material. A material whose shader is not loaded or which names
// a texture beyond `textures` is replaced by a standard-shader material, with an error line.
std::vector<Resource<torvu::Material>> import_materials(const Document& document, std::span<const std::optional<Resource<torvu::Texture>>> textures,
                                                 const std::optional<Resource<Shader>>& shader, bool skip_textures);

// The material of a primitive that names none: glTF's default metallic-roughness material
// (white, fully metallic and rough, not emissive), with `shader` when given.
Resource<torvu::Material> default_material(const std::optional<Resource<Shader>>& shader = std::nullopt);

}  // namespace torvu::gltf
