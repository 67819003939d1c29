#pragma once

// GPU copies of texture resources: made on first use, re-uploaded when the texture's data or
// sampler settings changed, dropped after 60 s of update time without use. Render targets the
// renderer draws into can stand in for a texture resource (`try_register`).
#include <expected>
#include <optional>
#include <unordered_map>

#include "torvu-graphics/server.hpp"
#include "torvu-resource/untyped_resource.hpp"
#include "torvu-impl/renderer/cache/expiry_clock.hpp"

namespace torvu {

class Texture;
enum class TexturePixelKind : u32;

struct TextureRenderData {
  GpuTexture gpu_texture;
  GpuSampler gpu_sampler;
  u64 modifications_count = 0;
  u64 sampler_modifications_count = 0;
  // The same sampling without anisotropy, for pictures laid flat on the screen (the UI pass):
  // they have nothing to gain from it, and llvmpipe's anisotropic path resamples even a picture
  // drawn texel for pixel. `gpu_sampler` itself when that has no anisotropy.
  GpuSampler flat_sampler;
};

class TextureCache {
 public:
  // None when the resource is not a loaded texture or its GPU texture cannot be made.
  const TextureRenderData* get(GraphicsServer& server, const UntypedResource& texture);
  // Lets `gpu_texture` stand for the resource; an existing entry keeps its own texture.
  std::expected<void, FrameworkError> try_register(GraphicsServer& server, const UntypedResource& texture,
                                                   GpuTexture gpu_texture);
  // Replaces the GPU texture a resource stands for (a render target made anew after a resize).
  std::expected<void, FrameworkError> register_replacing(GraphicsServer& server, const UntypedResource& texture,
                                                         GpuTexture gpu_texture);
  void update(f32 dt);
  usize alive_count() const { return entries_.size(); }
  bool contains(const UntypedResource& texture) const { return entries_.contains(texture.identity()); }
  void remove(const UntypedResource& texture) { entries_.erase(texture.identity()); }

 private:
  struct Entry {
    UntypedResource resource;
    TextureRenderData value;
    // The update time at which the entry goes, 60 s after its last use.
    f64 expires_at = 0.0;
  };
  // Gives the entry its 60 s from now.
  void keep(Entry& entry) { entry.expires_at = clock_.expiry_after(60.0); }

  std::unordered_map<const void*, Entry> entries_;
  ExpiryClock clock_;
};

// The GPU layer's pixel kind of a texture's, name for name.
PixelKind gpu_pixel_kind_of(TexturePixelKind kind);
// The sampler settings of a texture: its anisotropy only where the filter has mip levels to
// choose from (1 otherwise).
GpuSamplerDescriptor sampler_descriptor_of(const Texture& texture);
// The GPU texture of texture data (all its levels), named `name`.
std::expected<GpuTexture, FrameworkError> create_gpu_texture(GraphicsServer& server, std::string_view name,
                                                             const Texture& texture);

}  // namespace torvu
