#pragma once

// OpenGL textures and samplers.
#include <memory>

#include "gl_convert.hpp"
#include "gl_state.hpp"
#include "torvu-graphics/gpu_texture.hpp"
#include "torvu-graphics/sampler.hpp"

namespace torvu {

class GlTexture final : public GpuTextureTrait {
 public:
  GlTexture(std::weak_ptr<GlGraphicsServer> server, GLuint name, GpuTextureKind kind, PixelKind pixel_kind)
      : server_(std::move(server)), name_(name), kind_(kind), pixel_kind_(pixel_kind) {}
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;
  ~GlTexture() override;

  // Redefines the storage and uploads every level. The server's memory counter follows the new
  // size (new minus old), so that releasing a re-uploaded texture subtracts what it holds.
  std::expected<usize, FrameworkError> set_data(const GpuTextureKind& kind, PixelKind pixel_kind, usize mip_count,
                                                std::optional<std::span<const u8>> data) override;
  GpuTextureKind kind() const override { return kind_; }
  PixelKind pixel_kind() const override { return pixel_kind_; }

  GLuint name() const { return name_; }
  GLenum target() const { return gl::texture_target(kind_); }
  usize byte_size() const { return byte_size_; }

  // Binds the texture on a free unit until released.
  class TempBinding {
   public:
    TempBinding(GlGraphicsServer& server, GLenum target, GLuint texture);
    TempBinding(const TempBinding&) = delete;
    TempBinding& operator=(const TempBinding&) = delete;
    ~TempBinding();
    u32 unit() const { return unit_; }

   private:
    GlGraphicsServer* server_;
    u32 unit_;
    GLenum target_;
  };

 private:
  std::weak_ptr<GlGraphicsServer> server_;
  GLuint name_;
  GpuTextureKind kind_;
  PixelKind pixel_kind_;
  usize byte_size_ = 0;
};

class GlSampler final : public GpuSamplerTrait {
 public:
  GlSampler(std::weak_ptr<GlGraphicsServer> server, GLuint id) : state_(std::move(server)), id_(id) {}
  GlSampler(const GlSampler&) = delete;
  GlSampler& operator=(const GlSampler&) = delete;
  ~GlSampler() override;
  GLuint id() const { return id_; }

 private:
  std::weak_ptr<GlGraphicsServer> state_;
  GLuint id_;
};

// Downcasts that refuse objects of other backends (a broken invariant).
const GlTexture& as_gl_texture(const GpuTextureTrait& texture);
const GlSampler& as_gl_sampler(const GpuSamplerTrait& sampler);

// What a colour or depth attachment of this pixel kind reads back on ES (which reads only a
// few format/type pairs): the pair to ask for and the bytes per pixel it gives.
struct EsReadFormat {
  GLenum format;
  GLenum type;
  usize bytes;
};

}  // namespace torvu
