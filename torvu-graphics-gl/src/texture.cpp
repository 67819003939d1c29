/*
 * Uploads texture storage to OpenGL and keeps the server's texture memory counter in step with it.
 * An upload is first checked against the byte count its levels need and against what the driver
 * offers, then the texture is bound for the time of the call and filled level by level from one
 * packed block of bytes. Textures and samplers hold the server weakly: an upload without it
 * panics, while destruction without it does nothing. The two casts at the end turn the
 * backend-neutral interfaces back into the OpenGL classes.
 */
#include "texture.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "gl_convert.hpp"

namespace torvu {

namespace texture_cpp {

bool is_luminance(PixelKind kind) { return kind == PixelKind::Luminance8 || kind == PixelKind::Luminance16; }
bool is_luminance_alpha(PixelKind kind) {
  return kind == PixelKind::LuminanceAlpha8 || kind == PixelKind::LuminanceAlpha16;
}
// The 16-bit luminance kinds count too, so es_refusal treats them like R16 and RG16.
bool is_norm16(PixelKind kind) {
  switch (kind) {
    case PixelKind::R16:
    case PixelKind::RG16:
    case PixelKind::RGB16:
    case PixelKind::RGBA16:
    case PixelKind::Luminance16:
    case PixelKind::LuminanceAlpha16: return true;
    default: return false;
  }
}
// The RGTC kinds are left out on purpose: they hang on another extension and es_refusal tests them
// apart.
bool is_s3tc(PixelKind kind) {
  return kind == PixelKind::DXT1RGB || kind == PixelKind::DXT1RGBA || kind == PixelKind::DXT3RGBA ||
         kind == PixelKind::DXT5RGBA;
}

// What ES 3.0 lacks: refused with an error instead of a GL error at upload.
std::optional<FrameworkError> es_refusal(const GlGraphicsServer::Internals& in, const GpuTextureKind& kind,
                                         PixelKind pixel_kind) {
  // Desktop GL has 1D textures, 16-bit normalised formats and RGTC in its core, so S3TC is the one
  // thing to ask for there. An empty result means that the upload may go on.
  if (!in.es()) {
    if (is_s3tc(pixel_kind) && !in.extensions.contains("GL_EXT_texture_compression_s3tc")) {
      return FrameworkError::custom(fmt::format("The pixel kind {} needs S3TC compression, which the driver "
                                                "does not offer",
                                                pixel_kind_name(pixel_kind)));
    }
    return std::nullopt;
  }
  if (std::holds_alternative<GpuTextureKind::Line>(kind.value)) {
    return FrameworkError::custom("One-dimensional textures are not supported on OpenGL ES");
  }
  if (is_norm16(pixel_kind) && !in.norm16) {
    return FrameworkError::custom(
        fmt::format("The pixel kind {} is not supported on this OpenGL ES driver", pixel_kind_name(pixel_kind)));
  }
  if (is_s3tc(pixel_kind) && !in.extensions.contains("GL_EXT_texture_compression_s3tc")) {
    return FrameworkError::custom(
        fmt::format("The pixel kind {} is not supported on this OpenGL ES driver", pixel_kind_name(pixel_kind)));
  }
  // RGTC became core in desktop GL 3.0, but on ES it exists just as an extension, hence a test on
  // this path alone.
  if ((pixel_kind == PixelKind::R8RGTC || pixel_kind == PixelKind::RG8RGTC) &&
      !in.extensions.contains("GL_EXT_texture_compression_rgtc")) {
    return FrameworkError::custom(
        fmt::format("The pixel kind {} is not supported on this OpenGL ES driver", pixel_kind_name(pixel_kind)));
  }
  return std::nullopt;
}

// ES has no BGR(A) client formats: such pixels are reordered on upload.
std::vector<u8> swap_red_blue(std::span<const u8> bytes, usize pixel_bytes) {
  std::vector<u8> out(bytes.begin(), bytes.end());
  // Works on a copy, as the caller's bytes are const. The bytes 1 2 3 4 of a BGRA8 pixel become 3
  // 2 1 4: green and alpha keep their places. With 3 bytes per pixel the same swap serves BGR8.
  // The bound i + 2 keeps an empty or cut-off tail from being touched.
  for (usize i = 0; i + 2 < out.size(); i += pixel_bytes) std::swap(out[i], out[i + 2]);
  return out;
}

}  // namespace texture_cpp

// The unit is picked in the initialiser list because the destructor has to clear the same unit and
// target. Both go through the server's set_texture and not straight to GL, so the server knows of
// the change.
GlTexture::TempBinding::TempBinding(GlGraphicsServer& server, GLenum target, GLuint texture)
    : server_(&server), unit_(server.internals().free_texture_unit()), target_(target) {
  server.set_texture(unit_, target, texture);
}

GlTexture::TempBinding::~TempBinding() { server_->set_texture(unit_, target_, 0); }

// The size check and the driver check both come before the counter, the fields and GL are touched,
// so a refusal by either leaves the texture as it was. On success the result is the byte size of
// all levels together.
std::expected<usize, FrameworkError> GlTexture::set_data(const GpuTextureKind& kind, PixelKind pixel_kind,
                                                         usize mip_count, std::optional<std::span<const u8>> data) {
  auto server = server_.lock();
  if (!server) panic("the graphics server is gone: a texture cannot be uploaded without it");
  auto& in = server->internals();
  // A mip count of 0 is taken as 1, so the base level is defined in either case and levels - 1
  // below cannot wrap around.
  const usize levels = std::max<usize>(mip_count, 1);
  usize total = 0;
  // Uses the same bound as the upload loop, so the total covers just the levels that are sent. A
  // 4x4 RGBA8 level followed by a 2x2 one needs 64 + 16 = 80 bytes, and data of any other length
  // is refused.
  for (usize m = 0; m < levels && m < 64; ++m) total = checked_add(total, image_size_bytes(pixel_kind, kind.level(m)));
  if (data && data->size() != total) return std::unexpected(FrameworkError::invalid_texture_data(total, data->size()));
  if (auto refusal = texture_cpp::es_refusal(in, kind, pixel_kind)) return std::unexpected(std::move(*refusal));

  // The memory counter follows the texture's size, so release subtracts what it really holds.
  in.memory.textures = checked_add(checked_sub(in.memory.textures, byte_size_), total);
  kind_ = kind;
  pixel_kind_ = pixel_kind;
  // This is what the next upload or the destructor subtracts. A texture of 64 bytes uploaded again
  // with 256 moves the counter by -64 and +256, and its release then takes off 256.
  byte_size_ = total;

  const GLenum target = gl::texture_target(kind);
  // The glTexParameter and glTexImage calls below act on whatever is bound to the target, so this
  // object must live until the last of them. Its destructor unbinds the texture on every way out
  // of the function.
  TempBinding binding(*server, target, name_);
  // GL's default maximum is 1000, and a texture sampled with a mipmap filter is incomplete while
  // levels up to its maximum are missing. One level gives 0 here, three levels give 2.
  in.gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));

  gl::PixelFormat format = gl::pixel_format(pixel_kind);
  const bool compressed = is_compressed(pixel_kind);
  // Declared outside the block that fills it, because data may point into it until the last level
  // is uploaded.
  std::vector<u8> reordered;
  if (in.es() && (pixel_kind == PixelKind::BGRA8 || pixel_kind == PixelKind::BGR8)) {
    format.format = pixel_kind == PixelKind::BGRA8 ? GL_RGBA : GL_RGB;
    if (data) {
      reordered = texture_cpp::swap_red_blue(*data, pixel_kind_bytes(pixel_kind));
      data = std::span<const u8>(reordered);
    }
  }
  // GL's default of 4 would take an RGB8 row of 3 pixels, 9 bytes long, for one of 12 and shift
  // each later row. Compressed blocks have no such row padding.
  if (!compressed) in.gl.glPixelStorei(GL_UNPACK_ALIGNMENT, format.alignment);
  if (texture_cpp::is_luminance(pixel_kind) || texture_cpp::is_luminance_alpha(pixel_kind)) {
    // Shaders read luminance from red, copied to green and blue. Alpha is a constant 1 for plain
    // luminance and the second channel otherwise: a texel of 200 and 50 samples as 200, 200, 200,
    // 50.
    const GLint alpha = texture_cpp::is_luminance(pixel_kind) ? GL_ONE : GL_GREEN;
    const std::array<GLint, 4> swizzle{GL_RED, GL_RED, GL_RED, alpha};
    if (in.es()) {
      // ES 3.0 sets the swizzle channel by channel.
      in.gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
      in.gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
      in.gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
      in.gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    } else if (in.texture_swizzle) {
      in.gl.glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle.data());
    }
  }

  usize offset = 0;
  // Hands out the start of the next image and moves the offset past it, so it must be called once
  // per image and in upload order. The data therefore holds level after level, and within a cube
  // level face after face: faces of 64 bytes start at 0, 64, 128 and so on to 320. Without data it
  // returns null, which makes glTexImage allocate the storage and leave its contents undefined.
  const auto next = [&](usize size) -> const void* {
    if (!data) return nullptr;
    const void* p = data->data() + offset;
    offset += size;
    return p;
  };
  for (usize m = 0; m < levels && m < 64; ++m) {
    const GpuTextureKind level = kind.level(m);
    const GLint lvl = static_cast<GLint>(m);
    if (compressed && !data) return std::unexpected(FrameworkError::empty_texture_data());
    // The lambda is instantiated for each alternative of the variant, and if constexpr keeps just
    // the branch for that shape, so a branch may use members the other shapes lack.
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, GpuTextureKind::Line>) {
            const usize size = image_1d_size_bytes(pixel_kind, k.length);
            const auto w = static_cast<GLsizei>(k.length);
            if (compressed) {
              in.gl.glCompressedTexImage1D(GL_TEXTURE_1D, lvl, format.internal_format, w, 0,
                                           static_cast<GLsizei>(size), next(size));
            } else {
              in.gl.glTexImage1D(GL_TEXTURE_1D, lvl, format.internal_format, w, 0, format.format, format.type,
                                 next(size));
            }
          } else if constexpr (std::is_same_v<K, GpuTextureKind::Rectangle>) {
            const usize size = image_2d_size_bytes(pixel_kind, k.width, k.height);
            const auto w = static_cast<GLsizei>(k.width);
            const auto h = static_cast<GLsizei>(k.height);
            if (compressed) {
              in.gl.glCompressedTexImage2D(GL_TEXTURE_2D, lvl, format.internal_format, w, h, 0,
                                           static_cast<GLsizei>(size), next(size));
            } else {
              in.gl.glTexImage2D(GL_TEXTURE_2D, lvl, format.internal_format, w, h, 0, format.format, format.type,
                                 next(size));
            }
          } else if constexpr (std::is_same_v<K, GpuTextureKind::Cube>) {
            const usize size = image_2d_size_bytes(pixel_kind, k.size, k.size);
            const auto s = static_cast<GLsizei>(k.size);
            // The six face targets are consecutive values in the order +X, -X, +Y, -Y, +Z, -Z,
            // which is thus the order of the faces in the data.
            for (GLenum face = 0; face < 6; ++face) {
              if (compressed) {
                in.gl.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, lvl, format.internal_format, s,
                                             s, 0, static_cast<GLsizei>(size), next(size));
              } else {
                in.gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, lvl, format.internal_format, s, s, 0,
                                   format.format, format.type, next(size));
              }
            }
          } else {
            // A volume and an array of rectangles are both given as three dimensions.
            constexpr bool kArray = std::is_same_v<K, GpuTextureKind::RectangleArray>;
            constexpr GLenum target = kArray ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_3D;
            usize depth = 0;
            // Copying the count into one variable first matters: both sides of the conditional
            // below are compiled for both types, so neither may name layers or depth itself.
            if constexpr (kArray) depth = k.layers; else depth = k.depth;
            // An array is its layers times the size of one: 3 layers of 4x4 RGBA8 take 3 * 64 =
            // 192 bytes.
            const usize size = kArray ? checked_mul(depth, image_2d_size_bytes(pixel_kind, k.width, k.height))
                                      : image_3d_size_bytes(pixel_kind, k.width, k.height, depth);
            const auto w = static_cast<GLsizei>(k.width);
            const auto h = static_cast<GLsizei>(k.height);
            const auto d = static_cast<GLsizei>(depth);
            if (compressed) {
              in.gl.glCompressedTexImage3D(target, lvl, format.internal_format, w, h, d, 0,
                                           static_cast<GLsizei>(size), next(size));
            } else {
              in.gl.glTexImage3D(target, lvl, format.internal_format, w, h, d, 0, format.format, format.type,
                                 next(size));
            }
          }
        },
        level.value);
  }
  return total;
}

GlTexture::~GlTexture() {
  auto server = server_.lock();
  if (!server) return;
  auto& in = server->internals();
  in.memory.textures = checked_sub(in.memory.textures, byte_size_);
  // GL may give a deleted name to the next texture, so the server must not go on taking the name
  // for this one.
  in.forget_texture(name_);
  in.gl.glDeleteTextures(1, &name_);
}

// Samplers are not part of the memory counter, so there is just the GL object to delete, and
// nothing to do once the server is gone.
GlSampler::~GlSampler() {
  if (auto server = state_.lock()) server->internals().gl.glDeleteSamplers(1, &id_);
}

const GlTexture& as_gl_texture(const GpuTextureTrait& texture) {
  // Casting the pointer and not the reference gives null for a foreign object instead of
  // std::bad_cast, so the panic can name the cause. The result refers to the caller's object and
  // owns nothing.
  const auto* gl = dynamic_cast<const GlTexture*>(&texture);
  if (gl == nullptr) panic("the texture was not made by the OpenGL graphics server");
  return *gl;
}

const GlSampler& as_gl_sampler(const GpuSamplerTrait& sampler) {
  const auto* gl = dynamic_cast<const GlSampler*>(&sampler);
  if (gl == nullptr) panic("the sampler was not made by the OpenGL graphics server");
  return *gl;
}

}  // namespace torvu
