/*
 * Draws, clears, blits and reads OpenGL frame buffers, comparing much of the pipeline state with a
 * cache kept by the server so that redundant GL calls are skipped. Both public draws go through
 * draw_impl, which calls pre_draw to set state and bind resources, then binds the vertex array and
 * issues the draw calls. Clears open the write masks through the server too, so that the next draw
 * can restore its own. Reads first plan a format the driver accepts, then convert the result to
 * the pixel kind's tight layout. Cached state must change together with the context, or later
 * comparisons go wrong.
 */
#include "framebuffer.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "buffer.hpp"
#include "gl_convert.hpp"
#include "program.hpp"
#include "texture.hpp"

namespace torvu {

namespace framebuffer_cpp {

// IEEE half from float, rounding to nearest.
u16 to_half(f32 value) {
  u32 bits = 0;
  std::memcpy(&bits, &value, 4);
  const u32 sign = (bits >> 16) & 0x8000u;
  // Moves the exponent from the float bias of 127 to the half bias of 15. For 1.0 the stored 127
  // becomes 15, and the result is 15 << 10, which is 0x3C00.
  const i32 exponent = static_cast<i32>((bits >> 23) & 0xFF) - 127 + 15;
  u32 mantissa = bits & 0x7FFFFFu;
  // Infinity and NaN share the all-ones exponent; a nonzero mantissa marks NaN, and setting 0x200
  // keeps the result a NaN instead of turning it into infinity.
  if (((bits >> 23) & 0xFF) == 0xFF) return static_cast<u16>(sign | 0x7C00u | (mantissa ? 0x200u : 0));
  if (exponent >= 31) return static_cast<u16>(sign | 0x7C00u);
  if (exponent <= 0) {
    // Below half of the smallest subnormal the result is signed zero. An exponent of -10 is still
    // handled below, since 2^-25 rounds up to the smallest subnormal, 2^-24.
    if (exponent < -10) return static_cast<u16>(sign);
    // A subnormal half has no implied leading one, so the float's is made explicit before
    // shifting. At exponent 0 the shift is 14 and at -10 it is 24, which leaves only the rounding
    // bit.
    mantissa |= 0x800000u;
    const u32 shift = static_cast<u32>(14 - exponent);
    u32 half = mantissa >> shift;
    if ((mantissa >> (shift - 1)) & 1u) ++half;
    return static_cast<u16>(sign | half);
  }
  u32 half = sign | (static_cast<u32>(exponent) << 10) | (mantissa >> 13);
  // Bit 12 is the highest dropped bit. A carry out of the mantissa runs into the exponent and
  // still gives the next value: 65520 first gives 0x7BFF, and the increment makes it 0x7C00,
  // infinity.
  if (mantissa & 0x1000u) ++half;
  return static_cast<u16>(half);
}

// Number of components convert_read_pixels writes per pixel. Kinds not listed count as four, so a
// new kind with fewer components must be added here or the conversion writes past its pixel.
usize channel_count(PixelKind kind) {
  switch (kind) {
    case PixelKind::R32F:
    case PixelKind::R16F:
    case PixelKind::R8:
    case PixelKind::Luminance8:
    case PixelKind::Luminance16:
    case PixelKind::R16:
    case PixelKind::R32UI:
    case PixelKind::R8UI: return 1;
    case PixelKind::RG8:
    case PixelKind::LuminanceAlpha8:
    case PixelKind::LuminanceAlpha16:
    case PixelKind::RG16:
    case PixelKind::RG16F: return 2;
    case PixelKind::RGB8:
    case PixelKind::SRGB8:
    case PixelKind::BGR8:
    case PixelKind::RGB16:
    case PixelKind::RGB32F:
    case PixelKind::RGB16F: return 3;
    default: return 4;
  }
}

enum class EsReadClass : u8 { Unorm8, Unorm16, Float32, Float16, UInt, Direct, None };

EsReadClass es_read_class(PixelKind kind) {
  switch (kind) {
    case PixelKind::RGBA8:
    case PixelKind::SRGBA8:
    case PixelKind::RGB8:
    case PixelKind::SRGB8:
    case PixelKind::BGRA8:
    case PixelKind::BGR8:
    case PixelKind::RG8:
    case PixelKind::R8:
    case PixelKind::Luminance8:
    case PixelKind::LuminanceAlpha8: return EsReadClass::Unorm8;
    case PixelKind::R16:
    case PixelKind::RG16:
    case PixelKind::RGB16:
    case PixelKind::RGBA16:
    case PixelKind::Luminance16:
    case PixelKind::LuminanceAlpha16: return EsReadClass::Unorm16;
    case PixelKind::R32F:
    case PixelKind::RGB32F:
    case PixelKind::RGBA32F: return EsReadClass::Float32;
    case PixelKind::R16F:
    case PixelKind::RG16F:
    case PixelKind::RGB16F:
    case PixelKind::RGBA16F: return EsReadClass::Float16;
    case PixelKind::R32UI:
    case PixelKind::R8UI: return EsReadClass::UInt;
    case PixelKind::RGB10A2: return EsReadClass::Direct;
    // Kinds not listed end up here, which makes plan_pixel_read refuse them on ES.
    default: return EsReadClass::None;
  }
}

}  // namespace framebuffer_cpp

// Desktop GL converts to the kind's own format during the read, so the plan there needs no
// conversion. On ES, a kind outside the direct cases is read as four components and narrowed
// later: R8 reads 4 bytes per pixel and keeps 1. Compressed kinds give no plan.
std::optional<PixelReadPlan> plan_pixel_read(const GlGraphicsServer::Internals& in, PixelKind kind) {
  using namespace framebuffer_cpp;
  if (is_compressed(kind)) return std::nullopt;
  const usize bytes = pixel_kind_bytes(kind);
  const gl::PixelFormat& f = gl::pixel_format(kind);
  if (!in.es()) return PixelReadPlan{f.format, f.type, bytes, bytes, false};
  // Four-channel kinds whose own layout ES reads directly.
  if (kind == PixelKind::RGBA8 || kind == PixelKind::SRGBA8 || kind == PixelKind::RGBA16 ||
      kind == PixelKind::RGBA32F) {
    return PixelReadPlan{f.format, f.type, bytes, bytes, false};
  }
  // BGRA8 reaches this switch although it also reads four bytes, because its channels still have
  // to be swapped.
  switch (es_read_class(kind)) {
    case EsReadClass::Unorm8: return PixelReadPlan{GL_RGBA, GL_UNSIGNED_BYTE, 4, bytes, true};
    case EsReadClass::Unorm16: return PixelReadPlan{GL_RGBA, GL_UNSIGNED_SHORT, 8, bytes, true};
    case EsReadClass::Float32:
    case EsReadClass::Float16: return PixelReadPlan{GL_RGBA, GL_FLOAT, 16, bytes, true};
    case EsReadClass::UInt: return PixelReadPlan{GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, bytes, true};
    case EsReadClass::Direct: return PixelReadPlan{f.format, f.type, bytes, bytes, false};
    case EsReadClass::None: return std::nullopt;
  }
  return std::nullopt;
}

// The plan must come from plan_pixel_read for the same kind, and read must hold pixel_count times
// read_bytes bytes when conversion is needed. The result has no padding between rows.
std::vector<u8> convert_read_pixels(PixelKind kind, const PixelReadPlan& plan, std::span<const u8> read,
                                    usize pixel_count) {
  using namespace framebuffer_cpp;
  if (!plan.convert) return std::vector<u8>(read.begin(), read.end());
  std::vector<u8> out(checked_mul(pixel_count, plan.kind_bytes));
  const usize channels = channel_count(kind);
  const bool bgr = kind == PixelKind::BGRA8 || kind == PixelKind::BGR8;
  // Luminance-alpha keeps red and alpha (stored as red and green, read back through no swizzle).
  for (usize p = 0; p < pixel_count; ++p) {
    const u8* src = read.data() + p * plan.read_bytes;
    u8* dst = out.data() + p * plan.kind_bytes;
    switch (es_read_class(kind)) {
      case EsReadClass::Unorm8:
        // For BGR kinds, channels 0 and 2 trade places: c = 0 takes src[2] and c = 2 takes src[0],
        // while alpha at 3 stays put.
        for (usize c = 0; c < channels; ++c) dst[c] = src[bgr && c != 3 ? 2 - c : c];
        break;
      case EsReadClass::Unorm16: std::memcpy(dst, src, channels * 2); break;
      case EsReadClass::Float32: std::memcpy(dst, src, channels * 4); break;
      case EsReadClass::Float16:
        for (usize c = 0; c < channels; ++c) {
          f32 v = 0;
          std::memcpy(&v, src + c * 4, 4);
          const u16 h = to_half(v);
          std::memcpy(dst + c * 2, &h, 2);
        }
        break;
      case EsReadClass::UInt: {
        // Only the first of the four integers is kept, as both kinds in this class have one
        // channel.
        u32 v = 0;
        std::memcpy(&v, src, 4);
        if (kind == PixelKind::R8UI) {
          dst[0] = static_cast<u8>(v);
        } else {
          std::memcpy(dst, &v, 4);
        }
        break;
      }
      // plan_pixel_read does not ask for conversion for these two classes, so they have no work
      // here.
      case EsReadClass::Direct:
      case EsReadClass::None: break;
    }
  }
  return out;
}

// Works on whatever is bound to GL_FRAMEBUFFER, so the caller binds the target first. The face
// matters only for cube textures and the layer only for arrays; a volume is attached by its layer
// 0.
void set_attachment(GlGraphicsServer& server, GLenum attachment, const GlTexture& texture, usize level,
                    std::optional<CubeMapFace> face, usize layer) {
  auto& gl = server.internals().gl;
  const auto lvl = static_cast<GLint>(level);
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, GpuTextureKind::Line>) {
          gl.glFramebufferTexture(GL_FRAMEBUFFER, attachment, texture.name(), lvl);
        } else if constexpr (std::is_same_v<K, GpuTextureKind::Rectangle>) {
          gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.name(), lvl);
        } else if constexpr (std::is_same_v<K, GpuTextureKind::Cube>) {
          // Adding the face number relies on CubeMapFace being numbered in GL's face order: +X,
          // -X, +Y, -Y, +Z, -Z. Without a face, +X is attached.
          const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face.value_or(CubeMapFace::PositiveX));
          gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture.name(), lvl);
        } else if constexpr (std::is_same_v<K, GpuTextureKind::RectangleArray>) {
          gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, texture.name(), lvl, static_cast<GLint>(layer));
        } else if (server.internals().es()) {
          // ES has no glFramebufferTexture3D: layer 0 of the volume.
          gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, texture.name(), lvl, 0);
        } else {
          gl.glFramebufferTexture3D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_3D, texture.name(), lvl, 0);
        }
      },
      texture.kind().value);
}

// Both draw paths call this before binding the vertex array. Each cached value is updated together
// with its GL call; changing one without the other would make a later draw skip a call it needs.
void pre_draw(GLuint frame_buffer, GlGraphicsServer& server, const Rect<i32>& viewport,
              const GpuProgramTrait& program, const DrawParameters& params,
              std::span<const ResourceBindGroup> resources) {
  using gl::to_gl;
  auto& in = server.internals();
  auto& gl = in.gl;
  in.bind_frame_buffer(frame_buffer);
  in.set_viewport(viewport);
  {
    auto state = in.take();
    // Turning blending off leaves the cached function and equation alone, so turning it on again
    // with the same ones needs only glEnable.
    if (!params.blend) {
      if (state->blend) {
        state->blend = false;
        state->statistics.blend_state_changes = checked_add(state->statistics.blend_state_changes, 1);
        gl.glDisable(GL_BLEND);
      }
    } else {
      const BlendParameters& blend = *params.blend;
      if (state->blend_func != blend.func) {
        state->blend_func = blend.func;
        gl.glBlendFuncSeparate(to_gl(blend.func.sfactor), to_gl(blend.func.dfactor), to_gl(blend.func.alpha_sfactor),
                               to_gl(blend.func.alpha_dfactor));
      }
      if (state->blend_equation != blend.equation) {
        state->blend_equation = blend.equation;
        gl.glBlendEquationSeparate(to_gl(blend.equation.rgb), to_gl(blend.equation.alpha));
      }
      if (!state->blend) {
        state->blend = true;
        state->statistics.blend_state_changes = checked_add(state->statistics.blend_state_changes, 1);
        gl.glEnable(GL_BLEND);
      }
    }

    if (!params.depth_test) {
      if (state->depth_test) {
        state->depth_test = false;
        gl.glDisable(GL_DEPTH_TEST);
      }
    } else {
      if (state->depth_func != *params.depth_test) {
        state->depth_func = *params.depth_test;
        gl.glDepthFunc(to_gl(*params.depth_test));
      }
      if (!state->depth_test) {
        state->depth_test = true;
        gl.glEnable(GL_DEPTH_TEST);
      }
    }

    // The depth mask is set even with the test disabled, so the cache and context agree for later
    // draws and clears.
    if (state->depth_write != params.depth_write) {
      state->depth_write = params.depth_write;
      gl.glDepthMask(params.depth_write ? GL_TRUE : GL_FALSE);
    }

    if (state->color_write != params.color_write) {
      state->color_write = params.color_write;
      const ColorMask& m = params.color_write;
      gl.glColorMask(m.red, m.green, m.blue, m.alpha);
    }

    if (!params.stencil_test) {
      if (state->stencil_test) {
        state->stencil_test = false;
        gl.glDisable(GL_STENCIL_TEST);
      }
    } else {
      if (!state->stencil_test) {
        state->stencil_test = true;
        gl.glEnable(GL_STENCIL_TEST);
      }
      if (state->stencil_func != *params.stencil_test) {
        state->stencil_func = *params.stencil_test;
        const StencilFunc& f = *params.stencil_test;
        gl.glStencilFunc(to_gl(f.func), static_cast<GLint>(f.ref_value), f.mask);
      }
    }

    // Operations and write mask are kept in step whether or not the test is enabled. The three
    // operations share one GL call, so a change in any one resends all three.
    const StencilOp& op = params.stencil_op;
    if (state->stencil_fail != op.fail || state->stencil_zfail != op.zfail || state->stencil_zpass != op.zpass) {
      state->stencil_fail = op.fail;
      state->stencil_zfail = op.zfail;
      state->stencil_zpass = op.zpass;
      gl.glStencilOp(to_gl(op.fail), to_gl(op.zfail), to_gl(op.zpass));
    }
    if (state->stencil_write_mask != op.write_mask) {
      state->stencil_write_mask = op.write_mask;
      gl.glStencilMask(op.write_mask);
    }

    if (!params.cull_face) {
      if (state->cull) {
        state->cull = false;
        gl.glDisable(GL_CULL_FACE);
      }
    } else {
      if (state->cull_face != *params.cull_face) {
        state->cull_face = *params.cull_face;
        gl.glCullFace(to_gl(*params.cull_face));
      }
      if (!state->cull) {
        state->cull = true;
        gl.glEnable(GL_CULL_FACE);
      }
    }

    if (params.scissor_box) {
      if (!state->scissor) {
        state->scissor = true;
        gl.glEnable(GL_SCISSOR_TEST);
      }
      const ScissorBox& b = *params.scissor_box;
      // Only the enable flag is compared with the cache, not the box, so the box is sent for each
      // draw that has one.
      gl.glScissor(b.x, b.y, b.width, b.height);
    } else if (state->scissor) {
      state->scissor = false;
      gl.glDisable(GL_SCISSOR_TEST);
    }
  }

  in.use_program(as_gl_program(program).id());

  for (const ResourceBindGroup& group : resources) {
    for (const ResourceBinding& binding : group.bindings) {
      if (const auto* texture = std::get_if<ResourceBinding::Texture>(&binding.value)) {
        const GlTexture& t = as_gl_texture(*texture->texture);
        // The texture and its sampler share one unit, so both calls use the same binding number.
        server.set_texture(texture->binding, t.target(), t.name());
        gl.glBindSampler(texture->binding, as_gl_sampler(*texture->sampler).id());
      } else {
        const auto& buffer = std::get<ResourceBinding::Buffer>(binding.value);
        const auto* b = dynamic_cast<const GlBuffer*>(buffer.buffer);
        if (b == nullptr) panic("Must be OpenGL buffer");
        if (!buffer.segment) {
          gl.glBindBufferBase(b->target(), buffer.binding, b->id());
        } else {
          // GL rejects a range of zero length, so it is stopped here before the call.
          if (buffer.segment->second == 0) panic("a buffer segment bound for drawing must not be empty");
          gl.glBindBufferRange(b->target(), buffer.binding, b->id(), static_cast<GLintptr>(buffer.segment->first),
                               static_cast<GLsizeiptr>(buffer.segment->second));
        }
      }
    }
  }
}

// Ranges count whole elements, while GL wants index counts and byte offsets. With three 4-byte
// indices per element, a run at offset 10 with count 4 becomes 12 indices starting at byte 120. A
// range past the element count comes back as an error. Keep the checked helpers: a wrapped sum
// could pass the range test.
std::expected<DrawCallStatistics, FrameworkError> GlFrameBuffer::draw_impl(
    usize instances, bool instanced, const GpuGeometryBufferTrait& geometry, Rect<i32> viewport,
    const GpuProgramTrait& program, const DrawParameters& params, std::span<const ResourceBindGroup> resources,
    ElementRange range) {
  auto server = server_.lock();
  if (!server) panic("the graphics server is gone: a frame buffer cannot draw without it");
  const GlGeometryBuffer& g = as_gl_geometry_buffer(geometry);
  const usize n = element_index_count(g.element_kind());
  if (const auto* several = std::get_if<ElementRange::Several>(&range.value)) {
    // Every run is checked before anything is drawn.
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    usize drawn = 0;
    for (const ElementRange::Specific& run : several->runs) {
      const usize end = checked_add(run.offset, run.count);
      if (end > g.element_count())
        return std::unexpected(FrameworkError::invalid_element_range(run.offset, end, g.element_count()));
      if (run.count == 0) continue;
      counts.push_back(static_cast<GLsizei>(checked_mul(run.count, n)));
      offsets.push_back(reinterpret_cast<const void*>(checked_mul(checked_mul(run.offset, n), 4)));
      drawn = checked_add(drawn, run.count);
    }
    pre_draw(id_, *server, viewport, program, params, resources);
    auto& in = server->internals();
    // With nothing left to draw, the pipeline state has still been applied, but no vertex array is
    // bound.
    if (counts.empty()) return DrawCallStatistics{0};
    in.bind_vertex_array(g.vertex_array());
    const GLenum mode = gl::to_gl(g.element_kind());
    // ES has no multi-draw in its core.
    if (!instanced && server->gl_kind() == GlKind::OpenGl && in.gl.is_loaded(gl::Entry::glMultiDrawElements)) {
      // One call covers all the runs, with offsets holding byte positions in the element buffer of
      // the bound vertex array.
      in.gl.glMultiDrawElements(mode, counts.data(), GL_UNSIGNED_INT, offsets.data(),
                                static_cast<GLsizei>(counts.size()));
    } else {
      for (usize i = 0; i < counts.size(); ++i) {
        if (instanced) {
          in.gl.glDrawElementsInstanced(mode, counts[i], GL_UNSIGNED_INT, offsets[i], static_cast<GLsizei>(instances));
        } else {
          in.gl.glDrawElements(mode, counts[i], GL_UNSIGNED_INT, offsets[i]);
        }
      }
    }
    // The count is in elements, multiplied by the instances only for instanced draws: 4 triangles
    // in 5 instances report 20.
    return DrawCallStatistics{instanced ? checked_mul(drawn, instances) : drawn};
  }
  pre_draw(id_, *server, viewport, program, params, resources);
  usize offset = 0;
  usize count = g.element_count();
  if (const auto* specific = std::get_if<ElementRange::Specific>(&range.value)) {
    offset = specific->offset;
    count = specific->count;
  }
  const usize end = checked_add(offset, count);
  if (end > g.element_count()) {
    return std::unexpected(FrameworkError::invalid_element_range(offset, end, g.element_count()));
  }
  const usize indices = checked_mul(count, n);
  auto& in = server->internals();
  // An empty draw is valid: it skips the vertex array and the GL call and reports zero elements.
  if (indices != 0) {
    in.bind_vertex_array(g.vertex_array());
    const auto* byte_offset = reinterpret_cast<const void*>(checked_mul(checked_mul(offset, n), 4));
    if (instanced) {
      in.gl.glDrawElementsInstanced(gl::to_gl(g.element_kind()), static_cast<GLsizei>(indices), GL_UNSIGNED_INT,
                                    byte_offset, static_cast<GLsizei>(instances));
    } else {
      in.gl.glDrawElements(gl::to_gl(g.element_kind()), static_cast<GLsizei>(indices), GL_UNSIGNED_INT, byte_offset);
    }
  }
  return DrawCallStatistics{instanced ? checked_mul(count, instances) : count};
}

std::expected<DrawCallStatistics, FrameworkError> GlFrameBuffer::draw(const GpuGeometryBufferTrait& geometry,
                                                                      Rect<i32> viewport,
                                                                      const GpuProgramTrait& program,
                                                                      const DrawParameters& params,
                                                                      std::span<const ResourceBindGroup> resources,
                                                                      ElementRange range) {
  return draw_impl(1, false, geometry, viewport, program, params, resources, range);
}

std::expected<DrawCallStatistics, FrameworkError> GlFrameBuffer::draw_instances(
    usize instance_count, const GpuGeometryBufferTrait& geometry, Rect<i32> viewport,
    const GpuProgramTrait& program, const DrawParameters& params, std::span<const ResourceBindGroup> resources,
    ElementRange range) {
  // Instancing stays on even for a count of 1, so the instanced GL call is used; a count of 0
  // draws nothing and reports 0.
  return draw_impl(instance_count, true, geometry, viewport, program, params, resources, range);
}

void GlFrameBuffer::set_cubemap_face(usize index, CubeMapFace face, usize level) {
  auto server = server_.lock();
  if (!server) panic("the graphics server is gone: a frame buffer cannot change without it");
  auto& in = server->internals();
  in.bind_frame_buffer(id_);
  if (index >= colors_.size()) panic("the frame buffer has no colour attachment of that index");
  Attachment& attachment = colors_[index];
  attachment.cube_map_face = face;
  attachment.level = level;
  const GlTexture& texture = as_gl_texture(*attachment.texture);
  // The target is a cube face in every case, so the attachment must hold a cube texture. The call
  // changes the frame buffer that is bound, which is why this one was bound above.
  in.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index),
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), texture.name(),
                               static_cast<GLint>(level));
}

void GlFrameBuffer::blit_to(const GpuFrameBufferTrait& destination, i32 src_x0, i32 src_y0, i32 src_x1, i32 src_y1,
                            i32 dst_x0, i32 dst_y0, i32 dst_x1, i32 dst_y1, bool copy_color, bool copy_depth,
                            bool copy_stencil) {
  auto server = server_.lock();
  if (!server) panic("the graphics server is gone: a frame buffer cannot blit without it");
  const GlFrameBuffer& target = as_gl_frame_buffer(destination);
  auto& in = server->internals();
  in.bind_read_frame_buffer(id_);
  in.bind_draw_frame_buffer(target.id_);
  GLbitfield mask = 0;
  if (copy_color) mask |= GL_COLOR_BUFFER_BIT;
  if (copy_depth) mask |= GL_DEPTH_BUFFER_BIT;
  if (copy_stencil) mask |= GL_STENCIL_BUFFER_BIT;
  // GL allows only nearest filtering when depth or stencil is copied, so it serves for every mask.
  // Source and destination rectangles of different sizes scale the image.
  in.gl.glBlitFramebuffer(src_x0, src_y0, src_x1, src_y1, dst_x0, dst_y0, dst_x1, dst_y1, mask, GL_NEAREST);
}

void GlFrameBuffer::clear(Rect<i32> viewport, std::optional<Color> color, std::optional<f32> depth,
                          std::optional<i32> stencil) {
  auto server = server_.lock();
  if (!server) panic("the graphics server is gone: a frame buffer cannot clear without it");
  auto& in = server->internals();
  auto& gl = in.gl;
  // The scissor box would limit a clear, so the test is turned off first. The viewport does not
  // limit one.
  in.set_scissor_test(false);
  in.set_viewport(viewport);
  in.bind_frame_buffer(id_);

  // Frame buffer 0 is the context's default one. It is cleared with glClear, whose clear values
  // are context state and therefore cached; the glClearBuffer calls further down take their values
  // directly.
  if (id_ == 0) {
    GLbitfield mask = 0;
    if (color) {
      // A clear obeys the colour mask, so a channel masked off by an earlier draw would keep its
      // old contents.
      in.set_color_write(ColorMask::all(true));
      auto state = in.take();
      if (state->clear_color != *color) {
        state->clear_color = *color;
        gl.glClearColor(color->r / 255.0f, color->g / 255.0f, color->b / 255.0f, color->a / 255.0f);
      }
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
      in.set_depth_write(true);
      auto state = in.take();
      if (std::abs(state->clear_depth - *depth) > std::numeric_limits<f32>::epsilon()) {
        state->clear_depth = *depth;
        // glClearDepthf is GL 4.1 on the desktop; ES has only it.
        if (in.es()) {
          gl.glClearDepthf(*depth);
        } else {
          gl.glClearDepth(*depth);
        }
      }
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil) {
      in.set_stencil_write_mask(0xFFFF'FFFFu);
      auto state = in.take();
      if (state->clear_stencil != *stencil) {
        state->clear_stencil = *stencil;
        gl.glClearStencil(*stencil);
      }
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    gl.glClear(mask);
  }

  if (depth_) {
    // The depth and stencil masks also apply to the glClearBuffer calls. Both are opened, as one
    // attachment may hold both parts.
    in.set_depth_write(true);
    in.set_stencil_write_mask(0xFFFF'FFFFu);
    switch (depth_->kind) {
      case AttachmentKind::DepthStencil:
        if (depth && stencil) {
          gl.glClearBufferfi(GL_DEPTH_STENCIL, 0, *depth, *stencil);
        } else if (depth) {
          gl.glClearBufferfv(GL_DEPTH, 0, &*depth);
        } else if (stencil) {
          gl.glClearBufferiv(GL_STENCIL, 0, &*stencil);
        }
        break;
      case AttachmentKind::Depth:
        if (depth) gl.glClearBufferfv(GL_DEPTH, 0, &*depth);
        break;
      case AttachmentKind::Color: panic("depth cannot be color!");
    }
  }

  if (color) {
    in.set_color_write(ColorMask::all(true));
    for (usize i = 0; i < colors_.size(); ++i) {
      // Draw buffer i is taken to be colour attachment i, so the draw buffers must be set up in
      // that order.
      const auto draw_buffer = static_cast<GLint>(i);
      if (is_unsigned_integer(colors_[i].texture->pixel_kind())) {
        // Unsigned integer attachments take the raw channel values and need the uiv call, as GL
        // leaves a float clear of them undefined. A red of 255 is written as 255 here and as 1.0
        // in the branch below.
        const std::array<GLuint, 4> v{color->r, color->g, color->b, color->a};
        gl.glClearBufferuiv(GL_COLOR, draw_buffer, v.data());
      } else {
        const std::array<GLfloat, 4> v{color->r / 255.0f, color->g / 255.0f, color->b / 255.0f, color->a / 255.0f};
        gl.glClearBufferfv(GL_COLOR, draw_buffer, v.data());
      }
    }
  }
}

// Returns nothing, rather than panicking, when the server is gone, the attachment does not exist,
// its texture is neither a rectangle nor an array, or no read plan exists for its kind.
std::optional<std::vector<u8>> GlFrameBuffer::read_pixels(ReadTarget target) {
  auto server = server_.lock();
  if (!server) return std::nullopt;
  auto& in = server->internals();
  in.bind_read_frame_buffer(id_);
  const Attachment* attachment = nullptr;
  if (target.kind == ReadTarget::Kind::Color) {
    in.gl.glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(target.index));
    if (target.index >= colors_.size()) return std::nullopt;
    attachment = &colors_[target.index];
  } else {
    if (!depth_) return std::nullopt;
    attachment = &*depth_;
  }
  const GpuTextureKind texture_kind = attachment->texture->kind();
  // A rectangle, or the attached layer of an array.
  const auto* layers = std::get_if<GpuTextureKind::RectangleArray>(&texture_kind.value);
  const auto* rect = texture_kind.as_rectangle();
  if (rect == nullptr && layers == nullptr) return std::nullopt;
  const usize width = rect != nullptr ? rect->width : layers->width;
  const usize height = rect != nullptr ? rect->height : layers->height;
  const PixelKind kind = attachment->texture->pixel_kind();
  const auto plan = plan_pixel_read(in, kind);
  if (!plan) return std::nullopt;
  const usize pixels = checked_mul(width, height);
  // Sized by what the driver returns, not by the final layout. A 4 by 4 R8 attachment on ES reads
  // 64 bytes here and comes back as 16.
  std::vector<u8> read(checked_mul(pixels, plan->read_bytes));
  // Rows are packed tightly: the default alignment of 4 overran rows of 1, 2 and 3 bytes a pixel.
  in.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL returns rows from the bottom up, and that order is kept.
  in.gl.glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), plan->format, plan->type,
                     read.data());
  return convert_read_pixels(kind, *plan, read, pixels);
}

GlFrameBuffer::~GlFrameBuffer() {
  // Name 0 is the default frame buffer, which this object does not own.
  if (id_ == 0) return;
  auto server = server_.lock();
  if (!server) return;
  auto& in = server->internals();
  {
    // A deleted name is reused by the next frame buffer: the cache must not think it bound.
    auto state = in.take();
    if (state->read_frame_buffer == id_) {
      state->read_frame_buffer = 0;
      in.gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    if (state->draw_frame_buffer == id_) {
      state->draw_frame_buffer = 0;
      in.gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
  }
  in.gl.glDeleteFramebuffers(1, &id_);
}

// Clears one colour attachment to the float values given, without the division by 255 in clear, so
// a float attachment can take values outside 0 to 1. Returns false without touching GL if the
// frame buffer is of another type. The fv call suits float and normalised attachments, not integer
// ones.
bool gl_clear_color_f32(GpuFrameBufferTrait& frame_buffer, usize index, Rect<i32> viewport,
                        const std::array<f32, 4>& value) {
  const auto* fb = dynamic_cast<const GlFrameBuffer*>(&frame_buffer);
  if (fb == nullptr) return false;
  if (index >= fb->color_attachments().size()) panic("the frame buffer has no colour attachment of that index");
  auto server = fb->server().lock();
  if (!server) panic("the graphics server is gone: a frame buffer cannot clear without it");
  auto& in = server->internals();
  in.set_scissor_test(false);
  in.set_viewport(viewport);
  in.bind_frame_buffer(fb->id());
  in.set_color_write(ColorMask::all(true));
  in.gl.glClearBufferfv(GL_COLOR, static_cast<GLint>(index), value.data());
  return true;
}

// The reference points at the argument itself, so it is valid only as long as that object.
const GlFrameBuffer& as_gl_frame_buffer(const GpuFrameBufferTrait& frame_buffer) {
  const auto* gl = dynamic_cast<const GlFrameBuffer*>(&frame_buffer);
  if (gl == nullptr) panic("the frame buffer was not made by the OpenGL graphics server");
  return *gl;
}

}  // namespace torvu
