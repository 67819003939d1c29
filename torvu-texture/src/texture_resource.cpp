/*
 * Wraps textures in Resource handles, starting from data in memory, raw pixel bytes, a blank cube
 * target or an existing texture. Each path ends in new_ok, so a failed decode returns an error or
 * nullopt before a resource is made.
 */
#include "torvu-texture/texture_resource.hpp"

namespace torvu::texture_resource {

std::expected<Resource<Texture>, TextureError> load_from_memory(Uuid resource_uuid, ResourceKind kind,
                                                                std::span<const u8> data,
                                                                const TextureImportOptions& import_options) {
  auto texture = Texture::load_from_memory(data, import_options);
  if (!texture) return std::unexpected(std::move(texture.error()));
  return Resource<Texture>::new_ok(resource_uuid, kind, std::move(*texture));
}

std::optional<Resource<Texture>> from_bytes(Uuid resource_uuid, TextureKind kind, TexturePixelKind pixel_kind,
                                            std::vector<u8> bytes) {
  std::optional<Texture> texture = Texture::from_bytes(kind, pixel_kind, std::move(bytes));
  if (!texture) return std::nullopt;
  return Resource<Texture>::new_ok(resource_uuid, ResourceKind::Embedded, std::move(*texture));
}

Resource<Texture> new_cube_render_target(u32 size) {
  // No pixel bytes are supplied here: the texture only gets its shape, format and sampling, and
  // the render target flag.
  Texture texture;
  texture.kind = TextureKind::cube(size);
  texture.pixel_kind = TexturePixelKind::RGBA8;
  texture.minification_filter = TextureMinificationFilter::Linear;
  texture.magnification_filter = TextureMagnificationFilter::Linear;
  texture.anisotropy = 1.0f;
  texture.is_render_target = true;
  return Resource<Texture>::new_ok(Uuid(), ResourceKind::Embedded, std::move(texture));
}

Resource<Texture> deep_clone(const Resource<Texture>& texture) {
  const ResourceKind kind = texture.kind();
  Texture copy = *texture.data_ref();
  // Copying a shared_ptr shares what it points to, so the clone needs an atomic of its own;
  // otherwise a cache index stored through one texture would show up in the other.
  copy.cache_index = std::make_shared<std::atomic<usize>>(kNoTextureCacheEntry);
  return Resource<Texture>::new_ok(Uuid::new_v4(), kind, std::move(copy));
}

}  // namespace torvu::texture_resource
