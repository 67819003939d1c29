/*
 * Mirrors loaded textures as GPU textures with samplers, cached in entries_ under the resource's
 * identity. Lookups create what is absent and otherwise compare two separate counters, one for
 * pixel data and one for sampler settings, so that a change to one does not redo the other. A GPU
 * texture made elsewhere can also be registered for a resource, either yielding to an existing
 * entry or replacing it. Paths that return or store an entry call keep on it, and update sweeps
 * the entries by the same clock_ as time passes.
 */
#include "torvu-impl/renderer/cache/texture_cache.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

namespace texture_cache_cpp {

PixelKind pixel_kind_of(TexturePixelKind k) {
  switch (k) {
    case TexturePixelKind::R8: return PixelKind::R8;
    case TexturePixelKind::RGB8: return PixelKind::RGB8;
    case TexturePixelKind::RGBA8: return PixelKind::RGBA8;
    case TexturePixelKind::RG8: return PixelKind::RG8;
    case TexturePixelKind::R16: return PixelKind::R16;
    case TexturePixelKind::RG16: return PixelKind::RG16;
    case TexturePixelKind::BGR8: return PixelKind::BGR8;
    case TexturePixelKind::BGRA8: return PixelKind::BGRA8;
    case TexturePixelKind::RGB16: return PixelKind::RGB16;
    case TexturePixelKind::RGBA16: return PixelKind::RGBA16;
    case TexturePixelKind::DXT1RGB: return PixelKind::DXT1RGB;
    case TexturePixelKind::DXT1RGBA: return PixelKind::DXT1RGBA;
    case TexturePixelKind::DXT3RGBA: return PixelKind::DXT3RGBA;
    case TexturePixelKind::DXT5RGBA: return PixelKind::DXT5RGBA;
    case TexturePixelKind::R8RGTC: return PixelKind::R8RGTC;
    case TexturePixelKind::RG8RGTC: return PixelKind::RG8RGTC;
    case TexturePixelKind::RGB32F: return PixelKind::RGB32F;
    case TexturePixelKind::RGBA32F: return PixelKind::RGBA32F;
    case TexturePixelKind::Luminance8: return PixelKind::Luminance8;
    case TexturePixelKind::LuminanceAlpha8: return PixelKind::LuminanceAlpha8;
    case TexturePixelKind::Luminance16: return PixelKind::Luminance16;
    case TexturePixelKind::LuminanceAlpha16: return PixelKind::LuminanceAlpha16;
    case TexturePixelKind::RGB16F: return PixelKind::RGB16F;
    case TexturePixelKind::R32F: return PixelKind::R32F;
    case TexturePixelKind::R16F: return PixelKind::R16F;
    case TexturePixelKind::SRGBA8: return PixelKind::SRGBA8;
    case TexturePixelKind::SRGB8: return PixelKind::SRGB8;
  }
  // Reached when k holds none of the listed enumerators; such a value is treated as RGBA8.
  return PixelKind::RGBA8;
}

// The kind carries its dimensions with it, so set_data can receive a new shape as well as new
// pixels. The final else handles whatever is not a line, rectangle or cube as a volume.
GpuTextureKind gpu_kind_of(const TextureKind& kind) {
  return std::visit(
      [](const auto& k) -> GpuTextureKind {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, TextureKind::Line>) return GpuTextureKind::line(k.length);
        else if constexpr (std::is_same_v<K, TextureKind::Rectangle>) return GpuTextureKind::rectangle(k.width, k.height);
        else if constexpr (std::is_same_v<K, TextureKind::Cube>) return GpuTextureKind::cube(k.size);
        else return GpuTextureKind::volume(k.width, k.height, k.depth);
      },
      kind.value);
}

// Null covers both a resource that is not loaded and one holding another type. A non-null result
// points into the resource, so callers take the lock first and keep it while they read.
const Texture* loaded_texture(const ResourceHeader& header) {
  const ResourceState::Ok* loaded = header.state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return nullptr;
  return &static_cast<const Texture&>(loaded->data.get());
}

// A pair of samplers for one texture: flat has the same settings as sampler but never an
// anisotropy above 1.
struct Samplers {
  GpuSampler sampler;
  GpuSampler flat;
};

std::expected<Samplers, FrameworkError> create_samplers(GraphicsServer& server, const Texture& texture) {
  GpuSamplerDescriptor descriptor = sampler_descriptor_of(texture);
  auto sampler = server.create_sampler(descriptor);
  if (!sampler) return std::unexpected(sampler.error());
  // Without anisotropy the two would be identical, so one sampler serves as both. The negated test
  // also sends a NaN here. With anisotropy 16, a second sampler is made with 1.
  if (!(descriptor.anisotropy > 1.0f)) return Samplers{*sampler, *sampler};
  descriptor.anisotropy = 1.0f;
  auto flat = server.create_sampler(descriptor);
  if (!flat) return std::unexpected(flat.error());
  return Samplers{*sampler, *flat};
}

}  // namespace texture_cache_cpp

PixelKind gpu_pixel_kind_of(TexturePixelKind kind) { return texture_cache_cpp::pixel_kind_of(kind); }

// Copies the texture's settings except for anisotropy, which is forced to 1 in the two cases
// explained below. For a texture asking for 16 with linear magnification and a minification filter
// that is neither Linear nor Nearest, 10 mips keep the 16, while a single mip brings it down to 1.
GpuSamplerDescriptor sampler_descriptor_of(const Texture& t) {
  // Anisotropy is a blend of texels: drivers may apply it to nearest filters too (llvmpipe does),
  // which bleeds neighbouring atlas texels into pixel-art edges.
  const bool nearest = t.magnification_filter == TextureMagnificationFilter::Nearest &&
                       (t.minification_filter == TextureMinificationFilter::Nearest ||
                        t.minification_filter == TextureMinificationFilter::NearestMipMapNearest);
  // It trades a pixel's long footprint for a coarser level; with one level to read (one in the
  // texture or in the filter) llvmpipe sums the whole footprint at level 0 instead, up to
  // millions of texels a pixel on a tiled floor far off: frames of a minute.
  const bool one_level = t.mip_count <= 1 || t.minification_filter == TextureMinificationFilter::Linear ||
                         t.minification_filter == TextureMinificationFilter::Nearest;
  const f32 anisotropy = nearest || one_level ? 1.0f : t.anisotropy;
  return GpuSamplerDescriptor{t.minification_filter, t.magnification_filter, t.s_wrap_mode, t.t_wrap_mode,
                              t.r_wrap_mode,         anisotropy,             t.min_lod,     t.max_lod,
                              t.lod_bias};
}

std::expected<GpuTexture, FrameworkError> create_gpu_texture(GraphicsServer& server, std::string_view name,
                                                             const Texture& texture) {
  GpuTextureDescriptor descriptor;
  descriptor.name = std::string(name);
  descriptor.kind = texture_cache_cpp::gpu_kind_of(texture.kind);
  descriptor.pixel_kind = texture_cache_cpp::pixel_kind_of(texture.pixel_kind);
  // A mip count of 0 is raised to 1; get does the same when it uploads again.
  descriptor.mip_count = std::max<usize>(texture.mip_count, 1);
  // With no bytes, the descriptor's data keeps its default instead of being set to an empty span.
  // Otherwise the span borrows the texture's bytes, which must outlive the call below.
  if (!texture.bytes.empty()) descriptor.data = std::span<const u8>(texture.bytes);
  descriptor.base_level = texture.base_level;
  descriptor.max_level = texture.max_level;
  return server.create_texture(descriptor);
}

// Returns null if the texture is not loaded or its first creation fails. Once an entry exists, a
// failed refresh still returns it with what it held before. The pointer refers into entries_ and
// ends with the entry.
const TextureRenderData* TextureCache::get(GraphicsServer& server, const UntypedResource& resource) {
  auto guard = resource.lock();
  const Texture* texture = texture_cache_cpp::loaded_texture(*guard);
  if (texture == nullptr) return nullptr;
  const void* key = resource.identity();
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    auto gpu = create_gpu_texture(server, "", *texture);
    if (!gpu) {
      // A failure stores no entry, so later lookups attempt the creation again; the resource's
      // identity is passed as the key for logging once.
      Log::writeln_once(reinterpret_cast<usize>(key), LogLevel::Error,
                        "Failed to create GPU texture from texture. Reason: " + gpu.error().debug());
      return nullptr;
    }
    auto samplers = texture_cache_cpp::create_samplers(server, *texture);
    if (!samplers) {
      Log::writeln_once(reinterpret_cast<usize>(key), LogLevel::Error,
                        "Failed to create GPU texture from texture. Reason: " + samplers.error().debug());
      return nullptr;
    }
    Entry entry{resource,
                {*gpu, samplers->sampler, texture->modifications_counter, texture->sampler_properties_modifications,
                 samplers->flat}};
    Entry& made = entries_.emplace(key, std::move(entry)).first->second;
    keep(made);
    return &made.value;
  }
  Entry& entry = it->second;
  keep(entry);
  TextureRenderData& data = entry.value;
  if (data.modifications_count != texture->modifications_counter) {
    auto uploaded = data.gpu_texture->set_data(texture_cache_cpp::gpu_kind_of(texture->kind),
                                               texture_cache_cpp::pixel_kind_of(texture->pixel_kind),
                                               std::max<usize>(texture->mip_count, 1),
                                               std::span<const u8>(texture->bytes));
    if (uploaded) {
      // The counter moves on after a successful upload and not before, so a refused one is tried
      // again at the next lookup.
      data.modifications_count = texture->modifications_counter;
    } else {
      Log::err("Unable to upload new texture data to GPU. Reason: " + uploaded.error().debug());
    }
  }
  if (data.sampler_modifications_count != texture->sampler_properties_modifications) {
    // A refused sampler keeps the old one; the next lookup tries again.
    if (auto samplers = texture_cache_cpp::create_samplers(server, *texture)) {
      // Both samplers exist by now, since create_samplers fails if either is refused, so the pair
      // and its counter change together.
      data.gpu_sampler = samplers->sampler;
      data.flat_sampler = samplers->flat;
      data.sampler_modifications_count = texture->sampler_properties_modifications;
    }
  }
  return &data;
}

// An existing entry wins: it is kept, the GPU texture passed in is dropped and the call still
// succeeds. In that case the resource need not be loaded, because the check is made in
// register_replacing.
std::expected<void, FrameworkError> TextureCache::try_register(GraphicsServer& server, const UntypedResource& resource,
                                                               GpuTexture gpu_texture) {
  if (auto it = entries_.find(resource.identity()); it != entries_.end()) {
    keep(it->second);
    return {};
  }
  return register_replacing(server, resource, std::move(gpu_texture));
}

// Needs the texture to be loaded, since the samplers and counters come from it. Storing the
// present counters marks the given GPU texture as up to date, so get does not upload the texture's
// own bytes over it until the modification counter changes.
std::expected<void, FrameworkError> TextureCache::register_replacing(GraphicsServer& server,
                                                                     const UntypedResource& resource,
                                                                     GpuTexture gpu_texture) {
  auto guard = resource.lock();
  const Texture* texture = texture_cache_cpp::loaded_texture(*guard);
  if (texture == nullptr) return std::unexpected(FrameworkError::custom("Texture is not loaded yet!"));
  auto samplers = texture_cache_cpp::create_samplers(server, *texture);
  if (!samplers) return std::unexpected(samplers.error());
  // Replaces a whole entry if there is one. The samplers were created beforehand, so a failure
  // there leaves the earlier entry as it was.
  const auto [it, inserted] =
      entries_.insert_or_assign(resource.identity(),
                                Entry{resource,
                                      {std::move(gpu_texture), samplers->sampler, texture->modifications_counter,
                                       texture->sampler_properties_modifications, samplers->flat}});
  keep(it->second);
  return {};
}

void TextureCache::update(f32 dt) { clock_.sweep(entries_, dt); }

}  // namespace torvu
