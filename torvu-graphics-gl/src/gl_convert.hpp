/*
 * Gives callers one overloaded name for enum conversions, chosen by argument type, plus the
 * lookups needed to create and fill a texture.
 */
#pragma once

// OpenGL values of the engine's enumerations and pixel kinds.
#include "gl_functions.hpp"
#include "torvu-graphics/buffer.hpp"
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/geometry_buffer.hpp"
#include "torvu-graphics/gpu_texture.hpp"
#include "torvu-graphics/query.hpp"
#include "torvu-resource/options/texture_import_options.hpp"

namespace torvu::gl {

GLenum to_gl(CullFace value);
GLenum to_gl(CompareFunc value);
GLenum to_gl(StencilAction value);
GLenum to_gl(BlendFactor value);
GLenum to_gl(BlendMode value);
GLenum to_gl(PolygonFillMode value);
GLenum to_gl(BufferKind value);
GLenum to_gl(BufferUsage value);
GLenum to_gl(AttributeKind value);
GLenum to_gl(ElementKind value);
GLenum to_gl(QueryKind value);
GLenum to_gl(TextureMinificationFilter value);
GLenum to_gl(TextureMagnificationFilter value);
GLenum to_gl(TextureWrapMode value);

struct PixelFormat {
  GLint internal_format = 0;
  // Compressed uploads pass no format or type, only the internal format and a byte size.
  GLenum format = 0;  // 0 for the compressed kinds
  GLenum type = 0;
  // Row alignment in bytes; GL accepts 1, 2, 4 or 8.
  GLint alignment = 1;
};
// The reference points into a static table and stays valid for the whole program.
const PixelFormat& pixel_format(PixelKind kind);

GLenum texture_target(const GpuTextureKind& kind);

}  // namespace torvu::gl
