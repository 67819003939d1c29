/*
 * Turns engine enumerators into the values GL calls take, with no state and no GL call, so it
 * works before a context exists. Lookup tables are indexed by the enumerator's underlying value
 * without a range check: the argument must be a declared enumerator, and reordering an engine enum
 * means reordering its table here. Where GL's constants run consecutively an offset is added
 * instead, and two-way choices test one enumerator and give the other constant for the rest.
 */
#include "gl_convert.hpp"

#include <array>

namespace torvu::gl {

GLenum to_gl(CullFace value) { return value == CullFace::Back ? GL_BACK : GL_FRONT; }

// GL numbers its comparisons from GL_NEVER (0x0200) to GL_ALWAYS (0x0207), so the enum must keep
// GL's order: value 3 gives 0x0203, GL_LEQUAL.
GLenum to_gl(CompareFunc value) { return GL_NEVER + static_cast<GLenum>(value); }

GLenum to_gl(StencilAction value) {
  // A table is needed because GL's stencil constants are scattered: GL_INCR is 0x1E02 but
  // GL_INCR_WRAP is 0x8507.
  constexpr std::array<GLenum, 8> values{GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP,
                                         GL_INVERT};
  return values[static_cast<usize>(value)];
}

GLenum to_gl(BlendFactor value) {
  // Each factor is followed by its complement, except the lone GL_SRC_ALPHA_SATURATE: 6 gives
  // GL_SRC_ALPHA and 7 GL_ONE_MINUS_SRC_ALPHA. The SRC1 factors need a fragment shader with a
  // second colour output.
  constexpr std::array<GLenum, 19> values{GL_ZERO,
                                          GL_ONE,
                                          GL_SRC_COLOR,
                                          GL_ONE_MINUS_SRC_COLOR,
                                          GL_DST_COLOR,
                                          GL_ONE_MINUS_DST_COLOR,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_CONSTANT_COLOR,
                                          GL_ONE_MINUS_CONSTANT_COLOR,
                                          GL_CONSTANT_ALPHA,
                                          GL_ONE_MINUS_CONSTANT_ALPHA,
                                          GL_SRC_ALPHA_SATURATE,
                                          GL_SRC1_COLOR,
                                          GL_ONE_MINUS_SRC1_COLOR,
                                          GL_SRC1_ALPHA,
                                          GL_ONE_MINUS_SRC1_ALPHA};
  return values[static_cast<usize>(value)];
}

GLenum to_gl(BlendMode value) {
  // With GL_MIN and GL_MAX, GL ignores the blend factors.
  constexpr std::array<GLenum, 5> values{GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return values[static_cast<usize>(value)];
}

// GL_POINT, GL_LINE and GL_FILL are consecutive, so value 2 gives GL_FILL.
GLenum to_gl(PolygonFillMode value) { return GL_POINT + static_cast<GLenum>(value); }

GLenum to_gl(BufferKind value) {
  // While a pixel pack or unpack buffer is bound, GL reads the pointer of a pixel transfer as an
  // offset into that buffer.
  constexpr std::array<GLenum, 5> values{GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_UNIFORM_BUFFER,
                                         GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER};
  return values[static_cast<usize>(value)];
}

GLenum to_gl(BufferUsage value) {
  // Laid out as 3 * frequency + access: 4 is 3 * 1 + 1, GL_STATIC_READ.
  constexpr std::array<GLenum, 9> values{GL_STREAM_DRAW,  GL_STREAM_READ,  GL_STREAM_COPY,
                                         GL_STATIC_DRAW,  GL_STATIC_READ,  GL_STATIC_COPY,
                                         GL_DYNAMIC_DRAW, GL_DYNAMIC_READ, GL_DYNAMIC_COPY};
  return values[static_cast<usize>(value)];
}

GLenum to_gl(AttributeKind value) {
  constexpr std::array<GLenum, 4> values{GL_FLOAT, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};
  return values[static_cast<usize>(value)];
}

GLenum to_gl(ElementKind value) {
  // These are separate lists, not strips: three, two and one indices per element.
  constexpr std::array<GLenum, 3> values{GL_TRIANGLES, GL_LINES, GL_POINTS};
  return values[static_cast<usize>(value)];
}

GLenum to_gl(QueryKind value) {
  return value == QueryKind::SamplesPassed ? GL_SAMPLES_PASSED : GL_ANY_SAMPLES_PASSED;
}

GLenum to_gl(TextureMinificationFilter value) {
  // Four of these sample mipmaps; with them a texture lacking its full range of levels is
  // incomplete and samples as black.
  constexpr std::array<GLenum, 6> values{GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                                         GL_LINEAR,  GL_LINEAR_MIPMAP_NEAREST,  GL_LINEAR_MIPMAP_LINEAR};
  return values[static_cast<usize>(value)];
}

GLenum to_gl(TextureMagnificationFilter value) {
  return value == TextureMagnificationFilter::Nearest ? GL_NEAREST : GL_LINEAR;
}

GLenum to_gl(TextureWrapMode value) {
  constexpr std::array<GLenum, 5> values{GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT,
                                         GL_MIRROR_CLAMP_TO_EDGE};
  return values[static_cast<usize>(value)];
}

const PixelFormat& pixel_format(PixelKind kind) {
  // Static because a reference into it is returned. Rows follow PixelKind; a row left out at the
  // end would compile and yield zero formats. The last column is the row alignment for
  // glPixelStorei: five GL_RGB8 pixels take 15 bytes, and with alignment 4 GL would step 16 and
  // skew the image. BGRA kinds differ from RGBA only in the client layout, not in storage.
  static constexpr std::array<PixelFormat, kPixelKindCount> formats{{
      {GL_R32F, GL_RED, GL_FLOAT, 4},
      {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4},
      {GL_R16F, GL_RED, GL_HALF_FLOAT, 2},
      {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4},
      {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2},
      {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4},
      {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
      {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
      {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 1},
      {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 1},
      {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4},
      {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 1},
      {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2},
      {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2},
      {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4},
      {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4},
      {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4},
      {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
      {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
      {GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2},
      {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1},
      {GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2},
      {GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT, 2},
      {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 4},
      {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 1},
      {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 1},
      {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 1},
      {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 1},
      {GL_RGB32F, GL_RGB, GL_FLOAT, 4},
      {GL_RGBA32F, GL_RGBA, GL_FLOAT, 4},
      {GL_RGB16F, GL_RGB, GL_HALF_FLOAT, 2},
      {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 4},
      {GL_COMPRESSED_RED_RGTC1, 0, 0, 1},
      {GL_COMPRESSED_RG_RGTC2, 0, 0, 1},
      {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 1},
      {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4},
  }};
  return formats[static_cast<usize>(kind)];
}

GLenum texture_target(const GpuTextureKind& kind) {
  // Indexed by which alternative the kind holds, so the order of alternatives matters: index 2
  // gives GL_TEXTURE_CUBE_MAP. That is the target for binding and parameters; glTexImage2D needs a
  // face target instead.
  constexpr std::array<GLenum, 5> targets{GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_3D,
                                          GL_TEXTURE_2D_ARRAY};
  return targets[kind.value.index()];
}

}  // namespace torvu::gl
