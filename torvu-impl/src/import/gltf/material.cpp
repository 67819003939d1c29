/*
 * Turns the textures and materials of a glTF document into engine resources. import_textures gives
 * one entry per glTF texture, in document order, and import_materials looks textures up in that
 * list by index, so the textures come first and must keep their places. An empty entry means that
 * the slot stays unbound. Embedded images are decoded here, side by side when a pool is available,
 * while external files are searched for and requested from the resource manager. A texture error
 * ends the texture import, whereas a material that fails is replaced.
 */
#include "torvu-impl/import/gltf/material.hpp"

#include <webp/decode.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/gltf/shader.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu::gltf {

namespace gltf_material_cpp {

// Changes the letters A to Z only and ignores the locale, so the bytes of multi-byte UTF-8
// characters pass through unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A RIFF file starts with a four-byte tag and a four-byte size, so the format name sits at offset
// 8 and twelve bytes are needed. The size test comes first and keeps both comparisons inside the
// data.
bool is_webp(std::span<const u8> bytes) {
  constexpr std::string_view riff = "RIFF";
  constexpr std::string_view webp = "WEBP";
  return bytes.size() >= 12 && std::equal(riff.begin(), riff.end(), bytes.begin()) &&
         std::equal(webp.begin(), webp.end(), bytes.begin() + 8);
}

// The pixels of a WebP image decoded straight into the texture's buffer; none when libwebp cannot
// read it (the texture system then has its say), an error when it is larger than an import may
// decode.
std::expected<std::optional<torvu::Texture>, GltfMaterialError> decode_webp(std::span<const u8> bytes,
                                                                            const TextureImportOptions& options) {
  int width = 0;
  int height = 0;
  // This reads the dimensions only, so the limits below are applied before memory for the pixels
  // is allocated.
  if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height) || width <= 0 || height <= 0) return std::nullopt;
  // Both sides are widened before multiplying, so the product is not computed in int.
  const u64 pixels = u64(width) * u64(height);
  if (u64(width) > kMaxImageSide || u64(height) > kMaxImageSide || pixels > kMaxImagePixels) {
    return std::unexpected(GltfMaterialError::texture(ForeignError{
        fmt::format("WebP image of {} x {} pixels is larger than an import decodes ({} pixels, {} on a side)", width,
                    height, kMaxImagePixels, kMaxImageSide),
        fmt::format("WebP(TooLarge {{ width: {}, height: {} }})", width, height)}));
  }
  // Four bytes per pixel with no padding between rows: an image of 4 x 2 pixels takes 32 bytes,
  // with a stride of 16.
  std::vector<u8> rgba(static_cast<usize>(pixels) * 4);
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), rgba.data(), rgba.size(), width * 4) == nullptr) {
    return std::nullopt;
  }
  std::optional<torvu::Texture> texture = torvu::Texture::from_bytes(
      TextureKind::rectangle(static_cast<u32>(width), static_cast<u32>(height)), TexturePixelKind::RGBA8, std::move(rgba));
  // Building from raw pixels takes no options, so the sampler's filters and wrap modes are applied
  // as a separate step.
  if (texture) texture->apply_import_options(options);
  return texture;
}

GltfMaterialError texture_error(const TextureError& error) {
  return GltfMaterialError::texture(ForeignError{error.to_string(), error.debug()});
}

// The fraction is cut off, not rounded: 0.5 scales to 127.5 and becomes 127, while 1.0 and
// anything above it give 255.
u8 color_channel(f32 value) {
  const f32 scaled = std::clamp(std::clamp(value, 0.0f, 1.0f) * 255.0f, 0.0f, 255.0f);
  return static_cast<u8>(scaled);
}

// The properties every imported material sets, from the glTF factors.
void set_factors(torvu::Material& material, const Material& source) {
  const glm::vec4& base = source.base_color_factor;
  material.set_property("diffuseColor",
                        Color{color_channel(base.r), color_channel(base.g), color_channel(base.b), color_channel(base.a)});
  // Unlike the base color, this product stays in floating point and is not clamped, so emission
  // brighter than 1 survives: a factor of 0.5 with a strength of 4 gives 2.
  material.set_property("emissionStrength", source.emissive_factor * source.emissive_strength);
  material.set_property("metallicFactor", source.metallic_factor);
  material.set_property("roughnessFactor", source.roughness_factor);
}

// Picks the shader first, because the material is built from it, then sets sway values, textures
// and factors. The texture span must be the list made by import_textures, as glTF texture indices
// are used on it directly. An index past its end fails the material, but an empty entry does not.
std::expected<torvu::Material, GltfMaterialError> convert_material(const Material& source,
                                                                   std::span<const std::optional<Resource<torvu::Texture>>> textures,
                                                                   const std::optional<Resource<Shader>>& given_shader,
                                                                   bool skip_textures) {
  Resource<Shader> shader;
  std::optional<SwayPreset> preset;
  // A shader given by the caller wins over the material's name. No preset is looked up then, so a
  // name such as `movement_grass` has no effect.
  if (given_shader) {
    shader = *given_shader;
  } else if (!source.name) {
    shader = gltf_shader().resource;
  } else {
    preset = sway_preset_for(*source.name);
    shader = preset ? gltf_foliage_shader().resource : gltf_shader().resource;
  }
  // This covers a shader given by the caller as well as the built-in ones. import_materials turns
  // the error into a replacement material.
  if (!shader.is_ok()) return std::unexpected(GltfMaterialError::shader_load_failed());

  torvu::Material material = torvu::Material::from_shader(std::move(shader));
  // A preset exists only when the foliage shader was chosen above, so these properties are not set
  // on other shaders.
  if (preset) {
    material.set_property("swayAmplitude", preset->amplitude);
    material.set_property("swayFrequency", preset->frequency);
    material.set_property("swayFlutterAmp", preset->flutter_amplitude);
    material.set_property("swayFlutterFreq", preset->flutter_frequency);
    material.set_property("swayMaskGamma", preset->mask_gamma);
    material.set_property("swayWaveHeight", preset->wave_height);
  }
  // When textures are skipped their indices are not checked either, so a bad index does not fail
  // the material, and normalScale is left unset.
  if (!skip_textures) {
    const auto bind = [&](std::string_view name, usize index) -> bool {
      // False means only that the index is out of range. An empty entry returns true, so the
      // callers below carry on with the slot unbound.
      if (index >= textures.size()) return false;
      // A texture whose file no loader reads stays unbound: the shader's fallback is drawn.
      if (textures[index]) material.bind(name, *textures[index]);
      return true;
    };
    if (source.base_color_texture && !bind("diffuseTexture", source.base_color_texture->index)) {
      return std::unexpected(GltfMaterialError::invalid_index());
    }
    if (source.normal_texture) {
      if (!bind("normalTexture", source.normal_texture->index)) {
        return std::unexpected(GltfMaterialError::invalid_index());
      }
      // The scale is set even when the normal texture itself stayed unbound.
      material.set_property("normalScale", source.normal_texture->scale);
    }
    if (source.metallic_roughness_texture &&
        !bind("metallicRoughnessTexture", source.metallic_roughness_texture->index)) {
      return std::unexpected(GltfMaterialError::invalid_index());
    }
    if (source.emissive_texture && !bind("emissionTexture", source.emissive_texture->index)) {
      return std::unexpected(GltfMaterialError::invalid_index());
    }
    if (source.occlusion_texture && !bind("aoTexture", source.occlusion_texture->index)) {
      return std::unexpected(GltfMaterialError::invalid_index());
    }
  }
  set_factors(material, source);
  return material;
}

// Each call draws a new random id, so two materials with equal content are still separate
// resources.
Resource<torvu::Material> embed(torvu::Material material) {
  return Resource<torvu::Material>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(material));
}

}  // namespace gltf_material_cpp

// Matches anywhere in the name and without regard to case, so `Rock_Movement_Tree_02` gets the
// tree preset. When a name contains several kinds, the first one tested here wins. The bare
// `movement_` test must stay last, since each known kind contains it too; it only warns, and the
// material then gets no sway.
std::optional<SwayPreset> sway_preset_for(std::string_view material_name) {
  const std::string lower = gltf_material_cpp::ascii_lower(material_name);
  if (lower.find("movement_grass") != std::string::npos) return kGrassSway;
  if (lower.find("movement_foliage") != std::string::npos) return kFoliageSway;
  if (lower.find("movement_tree") != std::string::npos) return kTreeSway;
  if (lower.find("movement_") != std::string::npos) {
    Log::warn(fmt::format("material `{}` contains `movement_` but no known kind (`movement_grass`, "
                          "`movement_foliage`, `movement_tree`) — likely a typo. Rename the material in Blender.",
                          material_name));
  }
  return std::nullopt;
}

TextureImportOptions texture_import_options(const Sampler& sampler) {
  TextureImportOptions options;
  // Without a minification filter in the sampler, the default of TextureImportOptions stays in
  // force.
  if (sampler.min_filter) {
    switch (*sampler.min_filter) {
      case MinFilter::Nearest: options.minification_filter = TextureMinificationFilter::Nearest; break;
      case MinFilter::Linear: options.minification_filter = TextureMinificationFilter::Linear; break;
      case MinFilter::NearestMipmapNearest:
        options.minification_filter = TextureMinificationFilter::NearestMipMapNearest;
        break;
      case MinFilter::LinearMipmapNearest:
        options.minification_filter = TextureMinificationFilter::LinearMipMapNearest;
        break;
      case MinFilter::NearestMipmapLinear:
        options.minification_filter = TextureMinificationFilter::NearestMipMapLinear;
        break;
      case MinFilter::LinearMipmapLinear:
        options.minification_filter = TextureMinificationFilter::LinearMipMapLinear;
        break;
    }
  }
  // Whatever is not Nearest becomes Linear, so this option is set in either case.
  options.magnification_filter = sampler.mag_filter == MagFilter::Nearest ? TextureMagnificationFilter::Nearest
                                                                          : TextureMagnificationFilter::Linear;
  const auto wrap = [](WrapMode mode) {
    switch (mode) {
      case WrapMode::ClampToEdge: return TextureWrapMode::ClampToEdge;
      case WrapMode::MirroredRepeat: return TextureWrapMode::MirroredRepeat;
      case WrapMode::Repeat: break;
    }
    // Reached for Repeat, which leaves the switch by its break, and for a value that matches none
    // of the cases.
    return TextureWrapMode::Repeat;
  };
  options.s_wrap_mode = wrap(sampler.wrap_s);
  options.t_wrap_mode = wrap(sampler.wrap_t);
  return options;
}

// Uses nothing but its arguments, which lets the pool jobs and the loop in import_textures both
// call it. WebP data is tried with libwebp first: an oversized image is an error at once, while an
// image that yields no texture falls through to the general loader below. Every success gets a new
// id.
std::expected<Resource<torvu::Texture>, GltfMaterialError> import_embedded_texture(std::span<const u8> bytes,
                                                                            const Sampler& sampler) {
  const TextureImportOptions options = texture_import_options(sampler);
  if (gltf_material_cpp::is_webp(bytes)) {
    auto webp = gltf_material_cpp::decode_webp(bytes, options);
    if (!webp) return std::unexpected(std::move(webp).error());
    if (*webp) return Resource<torvu::Texture>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(**webp));
  }
  auto texture = torvu::Texture::load_from_memory(bytes, options);
  if (!texture) return std::unexpected(gltf_material_cpp::texture_error(texture.error()));
  return Resource<torvu::Texture>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(*texture));
}

// Takes its arguments by value because it can suspend between file checks. The materials folder
// and direct modes return a path without checking that it exists; the two searching modes return
// the first candidate that exists, or nothing.
Task<std::optional<std::filesystem::path>> search_for_path(std::filesystem::path image_path,
                                                           MaterialSearchOptions options,
                                                           std::filesystem::path model_path, SharedResourceIo io) {
  if (const auto* directory = std::get_if<MaterialSearchOptions::MaterialsDirectory>(&options.kind)) {
    co_return directory->path / image_path;
  }
  if (std::holds_alternative<MaterialSearchOptions::UsePathDirectly>(options.kind)) co_return image_path;
  if (std::holds_alternative<MaterialSearchOptions::RecursiveUp>(options.kind)) {
    // The model's own folder first, then each enclosing one up to the working folder.
    std::filesystem::path current = model_path;
    // For the model `assets/props/tree.glb` and the image `bark.png` this tries
    // `assets/props/bark.png`, then `assets/bark.png`, then `bark.png`. The nearest folder
    // therefore wins when several hold an image of that name.
    while (const std::optional<std::filesystem::path> parent = resource_path::parent(current)) {
      std::filesystem::path candidate = parent->empty() ? image_path : *parent / image_path;
      if (co_await io->exists(candidate)) co_return candidate;
      current = *parent;
    }
    co_return std::nullopt;
  }
  // The whole tree below the working folder.
  auto walk = co_await io->walk_directory(".", std::numeric_limits<usize>::max());
  if (!walk) co_return std::nullopt;
  while (std::optional<std::filesystem::path> entry = walk->next()) {
    // Only folders can be joined with the image path. The first match in walk order is returned,
    // so that order decides between images of the same name.
    if (!co_await io->is_dir(*entry)) continue;
    std::filesystem::path candidate = *entry / image_path;
    if (io::exists(candidate)) co_return candidate;
  }
  co_return std::nullopt;
}

namespace gltf_material_cpp {

using EmbeddedTexture = std::expected<Resource<torvu::Texture>, GltfMaterialError>;

// Embedded images decoded side by side on the pool: each decode and its mip chain depend on
// nothing but the image's bytes, which each job holds a copy of, so that an import dropped while
// it waits leaves nothing borrowed behind.
struct EmbeddedDecodes {
  // Guards the fields below while jobs are running. spawn_decodes fills them without it before the
  // first job exists, and decode_embedded_on reads the results without it after the last job has
  // stored its own.
  std::mutex mutex;
  // Jobs that have not stored their result yet; the wait ends when this reaches zero.
  usize remaining = 0;
  Waker waiter;
  // One slot per job, in job order. A slot is empty until its job fills it, with either a texture
  // or an error.
  std::vector<std::optional<EmbeddedTexture>> results;
};

// The first texture of each embedded image, with its sampler, in the order the loop below meets
// them.
std::vector<std::pair<usize, Sampler>> embedded_jobs(const Document& document, std::span<const SourceImage> images) {
  std::vector<std::pair<usize, Sampler>> jobs;
  std::vector<bool> seen(images.size(), false);
  for (const Texture& texture : document.textures) {
    const std::optional<usize> image_index = texture.image();
    // Missing and out-of-range images are passed over without an error here, because the loop in
    // import_textures handles both. The seen flag keeps each image to one job.
    if (!image_index || *image_index >= images.size() || seen[*image_index]) continue;
    if (images[*image_index].kind == SourceImage::Kind::External) continue;
    seen[*image_index] = true;
    // An absent or out-of-range sampler index falls back to a default sampler. import_textures
    // uses the same rule, so an image gets the same sampler whether it is decoded on the pool or
    // in the loop.
    jobs.emplace_back(*image_index, texture.sampler && *texture.sampler < document.samplers.size()
                                        ? document.samplers[*texture.sampler]
                                        : Sampler{});
  }
  return jobs;
}

// Ready once every job has put its result in. Not a coroutine: its frame would hold the lambda.
Task<bool> all_decoded(std::shared_ptr<EmbeddedDecodes> shared) {
  // The count is tested and the waker stored under one lock. Otherwise the last job could finish
  // between the two steps, find no waker, and leave the import waiting forever.
  return poll_fn<bool>([shared = std::move(shared)](const Waker& waker) -> std::optional<bool> {
    const std::lock_guard lock(shared->mutex);
    if (shared->remaining == 0) return true;
    shared->waiter = waker;
    return std::nullopt;
  });
}

void spawn_decodes(TaskPool& pool, const std::vector<std::pair<usize, Sampler>>& jobs,
                   std::span<const SourceImage> images, const std::shared_ptr<EmbeddedDecodes>& shared) {
  // Count and slots must be ready before the first spawn, since a job may finish while later ones
  // are still being queued. Resizing after that would also move slots that jobs write to.
  shared->remaining = jobs.size();
  shared->results.resize(jobs.size());
  for (usize i = 0; i < jobs.size(); ++i) {
    const std::span<const u8> source = images[jobs[i].first].bytes();
    pool.spawn_fn([shared, i, sampler = jobs[i].second, bytes = std::vector<u8>(source.begin(), source.end())] {
      // The decode runs outside the lock; holding it here would make the jobs run one after
      // another.
      EmbeddedTexture made = import_embedded_texture(bytes, sampler);
      Waker waiter;
      {
        const std::lock_guard lock(shared->mutex);
        shared->results[i].emplace(std::move(made));
        // Only the job that brings the count to zero takes the waker. It is woken after the lock
        // is released, so the resumed task does not have to wait for this job to let go of the
        // mutex.
        if (--shared->remaining == 0) waiter = std::move(shared->waiter);
      }
      std::move(waiter).wake();
    });
  }
}

// The decoded textures by image index.
Task<std::unordered_map<usize, EmbeddedTexture>> decode_embedded_on(std::shared_ptr<TaskPool> pool,
                                                                    std::vector<std::pair<usize, Sampler>> jobs,
                                                                    std::span<const SourceImage> images) {
  const auto shared = std::make_shared<EmbeddedDecodes>();
  spawn_decodes(*pool, jobs, images, shared);
  co_await all_decoded(shared);
  std::unordered_map<usize, EmbeddedTexture> decoded;
  // All jobs have stored their results by now, so each slot holds a value and can be moved from
  // without the lock. Image indices are unique in the job list, so no emplace is refused.
  for (usize i = 0; i < jobs.size(); ++i) decoded.emplace(jobs[i].first, std::move(*shared->results[i]));
  co_return decoded;
}

}  // namespace gltf_material_cpp

// The document and images are only referred to, not copied, so the caller must keep both alive
// until the task is done. On success the list is exactly as long as the document's texture list.
Task<std::expected<TextureList, GltfMaterialError>> import_textures(const Document& document,
                                                                    std::span<const SourceImage> images,
                                                                    ImportContext context) {
  const SharedResourceIo io = context.io;
  TextureList textures;
  textures.reserve(document.textures.size());
  // With the resource manager's pool at hand, two or more embedded images are decoded at once.
  std::unordered_map<usize, gltf_material_cpp::EmbeddedTexture> decoded;
  // The pool is reached through the resource manager. Without a manager the decoded map stays
  // empty and the loop below decodes each embedded image itself.
  if (context.resource_manager) {
    std::vector<std::pair<usize, Sampler>> jobs = gltf_material_cpp::embedded_jobs(document, images);
    std::shared_ptr<TaskPool> pool = context.resource_manager->state()->task_pool;
    // With a single worker or a single image there is nothing to run side by side, so the work is
    // left to the loop.
    if (pool && pool->thread_count() > 1 && jobs.size() > 1) {
      decoded = co_await gltf_material_cpp::decode_embedded_on(std::move(pool), std::move(jobs), images);
    }
  }
  // Every glTF texture on one embedded image shares the texture made for the first of them.
  std::unordered_map<usize, Resource<torvu::Texture>> embedded;
  for (const Texture& texture : document.textures) {
    const Sampler sampler =
        texture.sampler && *texture.sampler < document.samplers.size() ? document.samplers[*texture.sampler] : Sampler{};
    const std::optional<usize> image_index = texture.image();
    // glTF allows a texture whose only source is an extension we do not read: the model still
    // imports and the materials using it draw the shader's fallback.
    if (!image_index) {
      Log::warn(fmt::format("A texture of the model {} has no image this importer reads; the texture stays unbound.",
                            resource_path::quoted(context.model_path)));
      // The empty entry holds the place: if texture 1 of three were dropped, an index of 2 would
      // no longer find its texture.
      textures.emplace_back(std::nullopt);
      continue;
    }
    if (*image_index >= images.size()) co_return std::unexpected(GltfMaterialError::invalid_index());
    const SourceImage& image = images[*image_index];
    if (image.kind == SourceImage::Kind::External) {
      std::optional<std::filesystem::path> found = co_await search_for_path(
          image.path, context.import_options.material_search_options, context.model_path, io);
      // An external image that cannot be found ends the whole texture import, while one that is
      // found but has no loader only leaves an empty entry.
      if (!found) co_return std::unexpected(GltfMaterialError::texture_not_found(image.uri));
      // Without a manager there is nothing to load the file with, so external images count as
      // unreadable and the geometry can still be imported.
      const bool readable = context.resource_manager &&
                            context.resource_manager->state()->loaders->lock()->is_extension_matches_type(
                                *found, torvu::Texture::kTypeUuid);
      if (!readable) {
        Log::warn(fmt::format("The image {} of the model {} cannot be loaded as a texture; the texture stays "
                              "unbound.",
                              resource_path::quoted(*found), resource_path::quoted(context.model_path)));
        textures.emplace_back(std::nullopt);
        continue;
      }
      // The request is not awaited, so the list may hold a texture that is still loading.
      textures.emplace_back(context.resource_manager->request<torvu::Texture>(*found));
      continue;
    }
    // The sampler of the first texture on an image settles filters and wrapping for the later ones
    // too. If textures 0 and 4 share an image, entry 4 is the resource made for entry 0.
    if (const auto shared = embedded.find(*image_index); shared != embedded.end()) {
      textures.emplace_back(shared->second);
      continue;
    }
    const auto ready = decoded.find(*image_index);
    // Moving the result out of the map is fine, because later textures on this image are answered
    // by the lookup above. Errors from the pool surface only here, so the first bad texture in
    // document order is the one reported.
    auto made = ready != decoded.end() ? std::move(ready->second) : import_embedded_texture(image.bytes(), sampler);
    if (!made) co_return std::unexpected(std::move(made.error()));
    embedded.emplace(*image_index, *made);
    textures.emplace_back(std::move(*made));
  }
  co_return textures;
}

// Cannot fail as a whole: the result has one entry per document material, in the same order.
std::vector<Resource<torvu::Material>> import_materials(const Document& document,
                                                        std::span<const std::optional<Resource<torvu::Texture>>> textures,
                                                        const std::optional<Resource<Shader>>& shader,
                                                        bool skip_textures) {
  std::vector<Resource<torvu::Material>> materials;
  materials.reserve(document.materials.size());
  for (const Material& source : document.materials) {
    auto material = gltf_material_cpp::convert_material(source, textures, shader, skip_textures);
    if (!material) {
      // Replaced, not dropped, so that material indices keep matching the document.
      Log::err(fmt::format("glTF material failed to import. Reason: {}", material.error().debug()));
      // The replacement uses the standard shader even when the caller gave one, and none of the
      // source's factors or textures are carried over.
      materials.push_back(gltf_material_cpp::embed(torvu::Material::from_shader(standard_shader().resource)));
      continue;
    }
    materials.push_back(gltf_material_cpp::embed(std::move(*material)));
  }
  return materials;
}

Resource<torvu::Material> default_material(const std::optional<Resource<Shader>>& shader) {
  torvu::Material material = torvu::Material::from_shader(shader ? *shader : gltf_shader().resource);
  // A default-constructed glTF material supplies the factors, so the same properties are set as on
  // imported materials.
  gltf_material_cpp::set_factors(material, Material{});
  return gltf_material_cpp::embed(std::move(material));
}

}  // namespace torvu::gltf
