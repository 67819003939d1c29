/*
 * Implements the graphics server over one OpenGL context. create loads the entry points, asks the
 * driver what it supports and keeps the answers in Internals, where the later methods read them.
 * The cached setters share a pattern: take the state, return if the value is already recorded,
 * otherwise record it and issue the GL call. Taking the state twice panics, so they must be called
 * with no guard held. Creation methods wrap GL names in shared objects with a weak link to the
 * server and report driver failures as FrameworkError, while broken preconditions panic.
 */
#include "torvu-graphics-gl/server.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "buffer.hpp"
#include "framebuffer.hpp"
#include "gl_convert.hpp"
#include "gl_state.hpp"
#include "program.hpp"
#include "texture.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {

// ---- Cached binds --------------------------------------------------------------------------------

void GlGraphicsServer::Internals::bind_frame_buffer(GLuint name) {
  auto s = take();
  // Both targets must match: with 5 bound for drawing and 0 for reading, a request for 5 still
  // issues the call.
  if (s->draw_frame_buffer == name && s->read_frame_buffer == name) return;
  s->draw_frame_buffer = name;
  s->read_frame_buffer = name;
  s->statistics.framebuffer_binding_changes = checked_add(s->statistics.framebuffer_binding_changes, 1);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, name);
}

void GlGraphicsServer::Internals::bind_read_frame_buffer(GLuint name) {
  auto s = take();
  if (s->read_frame_buffer == name) return;
  s->read_frame_buffer = name;
  s->statistics.framebuffer_binding_changes = checked_add(s->statistics.framebuffer_binding_changes, 1);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
}

void GlGraphicsServer::Internals::bind_draw_frame_buffer(GLuint name) {
  auto s = take();
  if (s->draw_frame_buffer == name) return;
  s->draw_frame_buffer = name;
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
}

void GlGraphicsServer::Internals::set_viewport(const Rect<i32>& viewport) {
  auto s = take();
  if (s->viewport == viewport) return;
  s->viewport = viewport;
  gl.glViewport(viewport.x(), viewport.y(), viewport.w(), viewport.h());
}

void GlGraphicsServer::Internals::use_program(GLuint name) {
  auto s = take();
  // ~GlProgram clears this record when the current program goes, so a reused name is not mistaken
  // for it.
  if (s->program == name) return;
  s->program = name;
  s->statistics.program_binding_changes = checked_add(s->statistics.program_binding_changes, 1);
  gl.glUseProgram(name);
}

void GlGraphicsServer::Internals::bind_vertex_array(GLuint name) {
  auto s = take();
  if (s->vertex_array == name) return;
  s->vertex_array = name;
  s->statistics.vertex_array_binding_changes = checked_add(s->statistics.vertex_array_binding_changes, 1);
  gl.glBindVertexArray(name);
}

void GlGraphicsServer::Internals::set_color_write(const ColorMask& mask) {
  auto s = take();
  if (s->color_write == mask) return;
  s->color_write = mask;
  gl.glColorMask(mask.red, mask.green, mask.blue, mask.alpha);
}

void GlGraphicsServer::Internals::set_depth_write(bool write) {
  auto s = take();
  if (s->depth_write == write) return;
  s->depth_write = write;
  gl.glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlGraphicsServer::Internals::set_stencil_write_mask(u32 mask) {
  auto s = take();
  if (s->stencil_write_mask == mask) return;
  s->stencil_write_mask = mask;
  gl.glStencilMask(mask);
}

void GlGraphicsServer::Internals::set_scissor_test(bool enabled) {
  auto s = take();
  if (s->scissor == enabled) return;
  s->scissor = enabled;
  if (enabled) {
    gl.glEnable(GL_SCISSOR_TEST);
  } else {
    gl.glDisable(GL_SCISSOR_TEST);
  }
}

// Keeps the rule of one texture per unit in a single pass over its five slots: the slot of
// `target` receives the texture, and another slot that holds one is emptied. With texture 7 on
// unit 3 as GL_TEXTURE_2D, setting 9 as GL_TEXTURE_CUBE_MAP binds 0 to the first target and 9 to
// the second, which counts two changes under at most one glActiveTexture. Texture 0 empties the
// unit.
void GlGraphicsServer::Internals::set_texture(u32 unit, GLenum target, GLuint texture) {
  auto s = take();
  if (unit >= gl::kTextureUnitCount) panic(fmt::format("texture unit {} is beyond the 32 units", unit));
  // glBindTexture acts on the active unit, so the unit is selected first, but not until a bind is
  // really needed; a repeated request costs no GL call. The unit stays active afterwards.
  const auto activate = [&] {
    if (s->active_unit != unit) {
      s->active_unit = unit;
      gl.glActiveTexture(GL_TEXTURE0 + unit);
    }
  };
  for (gl::TextureUnitSlot& slot : s->units[unit].slots) {
    if (slot.target == target) {
      if (slot.texture != texture) {
        slot.texture = texture;
        activate();
        gl.glBindTexture(target, texture);
        s->statistics.texture_binding_changes = checked_add(s->statistics.texture_binding_changes, 1);
      }
    } else if (slot.texture != 0) {
      slot.texture = 0;
      activate();
      gl.glBindTexture(slot.target, 0);
      s->statistics.texture_binding_changes = checked_add(s->statistics.texture_binding_changes, 1);
    }
  }
}

// Finds a unit without reserving it: until something is bound there, the next call returns the
// same one.
u32 GlGraphicsServer::Internals::free_texture_unit() {
  auto s = take();
  for (u32 unit = 0; unit < gl::kTextureUnitCount; ++unit) {
    if (s->units[unit].is_free()) return unit;
  }
  panic("Texture units limit exceeded!");
}

// Changes the record alone, because deleting a texture makes GL drop it from the units of the
// current context. Without this a new texture given the same name would look bound already, and
// set_texture would skip the bind.
void GlGraphicsServer::Internals::forget_texture(GLuint texture) {
  auto s = take();
  for (gl::TextureUnit& unit : s->units) {
    for (gl::TextureUnitSlot& slot : unit.slots) {
      if (slot.texture == texture) slot.texture = 0;
    }
  }
}

// Does not test labels() itself; the caller must, since the entry point may not be loaded. The
// length is passed along, so `text` needs no terminating zero.
void GlGraphicsServer::Internals::label(GLenum identifier, GLuint name, std::string_view text) {
  gl.glObjectLabel(identifier, name, static_cast<GLsizei>(text.size()), text.data());
}

// ---- Creation ------------------------------------------------------------------------------------

namespace server_cpp {

void set_swap_interval(const GlContext& context, VSync vsync) {
  if (!context.set_swap_interval) return;
  switch (vsync) {
    case VSync::Off:
      if (auto r = context.set_swap_interval(0); !r) {
        panic(fmt::format("set_swap_interval(DontWait) failed — driver rejected vsync-off request: {}", r.error()));
      }
      return;
    case VSync::On:
      if (auto r = context.set_swap_interval(1); !r) {
        panic(fmt::format(
            "set_swap_interval(Wait(1)) failed — driver rejected vsync-on request, frames will tear. Check driver "
            "config (on Linux+NVIDIA: enable ForceCompositionPipeline in nvidia-settings, or set "
            "__GL_SYNC_TO_VBLANK=1).: {}",
            r.error()));
      }
      return;
    case VSync::Adaptive:
      // -1 asks for adaptive sync, where a late frame is shown at once. Not every driver has it,
      // so a refusal falls back to 1, and a second refusal panics.
      if (context.set_swap_interval(-1)) return;
      if (auto r = context.set_swap_interval(1); !r) {
        panic(fmt::format(
            "set_swap_interval fallback Wait(1) failed after Adaptive was rejected — driver refuses both adaptive "
            "and standard vsync.: {}",
            r.error()));
      }
      return;
  }
}

std::string extension_set_text(const std::unordered_set<std::string>& extensions) {
  std::string out = "{";
  bool first = true;
  for (const std::string& name : extensions) {
    if (!first) out += ", ";
    first = false;
    out += debug_text::quoted(name);
  }
  return out + "}";
}

}  // namespace server_cpp

// Looks for the name anywhere in the text, since llvmpipe adds details after its own. An empty
// string counts as hardware and gives 16.
f32 gl::max_anisotropy_of(std::string_view renderer) {
  // Mesa's names: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe".
  const bool software = renderer.find("llvmpipe") != std::string_view::npos ||
                        renderer.find("softpipe") != std::string_view::npos;
  return software ? 1.0f : 16.0f;
}

GlGraphicsServer::GlGraphicsServer(std::unique_ptr<Internals> internals) : internals_(std::move(internals)) {}

// Defaulted here, where Internals is complete, as the unique_ptr needs its full type to delete it.
GlGraphicsServer::~GlGraphicsServer() = default;

std::expected<std::shared_ptr<GlGraphicsServer>, FrameworkError> GlGraphicsServer::create(GlServerParams params) {
  if (!params.context.get_proc_address) {
    return std::unexpected(FrameworkError::custom("the OpenGL context gives no get-proc-address function"));
  }
  auto in = std::make_unique<Internals>();
  in->context = std::move(params.context);
  in->kind = in->context.kind;
  in->named_objects = params.named_objects;
  server_cpp::set_swap_interval(in->context, params.vsync);
  in->gl.load(in->context.get_proc_address);

  // Without a current context the driver typically returns null here, and the queries that follow
  // would be worthless.
  const auto* version = reinterpret_cast<const char*>(in->gl.glGetString(GL_VERSION));
  if (version == nullptr || *version == '\0') {
    panic("Reading GL_VERSION failed. Make sure there is a valid GL context currently active.");
  }
  GLint extension_count = 0;
  // Names are fetched one at a time, since a core profile has no single extension string. A null
  // name is skipped.
  in->gl.glGetIntegerv(GL_NUM_EXTENSIONS, &extension_count);
  for (GLint i = 0; i < extension_count; ++i) {
    if (const auto* name = reinterpret_cast<const char*>(in->gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)))) {
      in->extensions.emplace(name);
    }
  }
  GLint major = 0;
  in->gl.glGetIntegerv(GL_MAJOR_VERSION, &major);
  GLint minor = 0;
  in->gl.glGetIntegerv(GL_MINOR_VERSION, &minor);
  const bool khr_debug = in->extensions.contains("GL_KHR_debug");
  // Object labels and debug groups are core from OpenGL 4.3 and ES 3.2; below that they need the
  // extension. Desktop 4.1 without it gives false, 4.3 gives true.
  in->debug_output = khr_debug || (!in->es() && (major > 4 || (major == 4 && minor >= 3))) ||
                     (in->es() && (major > 3 || (major == 3 && minor >= 2)));
  // On ES the extension's functions carry a KHR suffix, so support may be announced while the
  // plain name stays unloaded; labels() would then lead to a missing function.
  in->debug_output = in->debug_output && in->gl.is_loaded(gl::Entry::glObjectLabel);
  in->texture_swizzle = in->es() || in->extensions.contains("GL_ARB_texture_swizzle") ||
                        in->extensions.contains("GL_EXT_texture_swizzle") || major > 3 || (major == 3 && minor >= 3);
  in->anisotropic = in->extensions.contains("GL_EXT_texture_filter_anisotropic") ||
                    in->extensions.contains("GL_ARB_texture_filter_anisotropic");
  in->norm16 = !in->es() || in->extensions.contains("GL_EXT_texture_norm16");
  const auto* renderer = reinterpret_cast<const char*>(in->gl.glGetString(GL_RENDERER));
  in->max_anisotropy = gl::max_anisotropy_of(renderer ? renderer : "");
  if (in->anisotropic && in->max_anisotropy < 16.0f)
    Log::info(fmt::format("Anisotropic filtering off on the software rasteriser {}", renderer));

  auto [width, height] = params.frame_size;
  if (in->context.resize_surface) in->context.resize_surface(std::max(width, 1u), std::max(height, 1u));
  Log::info(fmt::format("Supported GL Extensions: {}", server_cpp::extension_set_text(in->extensions)));
  // GL starts with GL_LESS while the cached state starts with LessOrEqual. Without this call the
  // two would disagree, and a later request for LessOrEqual would look like no change.
  in->gl.glDepthFunc(GL_LEQUAL);
  if (in->extensions.contains("GL_ARB_seamless_cubemap_per_texture")) in->gl.glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

  auto server = std::shared_ptr<GlGraphicsServer>(new GlGraphicsServer(std::move(in)));
  // Filled in once the shared pointer exists. Objects made later are given this link to find the
  // server again, and being weak it does not keep the server alive.
  server->internals_->self = server;
  return server;
}

GlKind GlGraphicsServer::gl_kind() const { return internals_->kind; }

bool GlGraphicsServer::has_extension(std::string_view name) const {
  // The set looks up by std::string, so the view is copied into one.
  return internals_->extensions.contains(std::string(name));
}

void GlGraphicsServer::set_vsync(VSync mode) { server_cpp::set_swap_interval(internals_->context, mode); }

std::expected<void, std::string> GlGraphicsServer::try_set_swap_interval(i32 interval) {
  const GlContext& context = internals_->context;
  if (!context.set_swap_interval) return {};
  return context.set_swap_interval(interval);
}

void GlGraphicsServer::set_texture(u32 unit, u32 target, u32 texture) { internals_->set_texture(unit, target, texture); }

// ---- Object creation -----------------------------------------------------------------------------

std::expected<GpuBuffer, FrameworkError> GlGraphicsServer::create_buffer(const GpuBufferDescriptor& descriptor) {
  auto buffer = GlBuffer::create(*this, descriptor);
  if (!buffer) return std::unexpected(std::move(buffer.error()));
  return GpuBuffer(std::move(*buffer));
}

std::expected<GpuTexture, FrameworkError> GlGraphicsServer::create_texture(const GpuTextureDescriptor& descriptor) {
  auto& in = *internals_;
  // Keeps both levels inside the mip chain. With 5 mips, a max_level of 1000 becomes 4 and a
  // base_level of 7 becomes 4 too; the test for 0 avoids 0 - 1, which wraps to a huge unsigned
  // value.
  const usize max_level = std::min(descriptor.max_level, descriptor.mip_count == 0 ? 0 : descriptor.mip_count - 1);
  const usize base_level = std::min(descriptor.base_level, max_level);
  GLuint name = 0;
  in.gl.glGenTextures(1, &name);
  if (name == 0) return std::unexpected(FrameworkError::custom("Unable to create Texture object"));
  // Owned before the upload, so the error return below needs no clean-up of its own.
  auto texture = std::make_shared<GlTexture>(in.self, name, descriptor.kind, descriptor.pixel_kind);
  // set_data adds the texture's bytes to the memory counter (and keeps it current on re-uploads).
  auto uploaded = texture->set_data(descriptor.kind, descriptor.pixel_kind, descriptor.mip_count, descriptor.data);
  if (!uploaded) return std::unexpected(std::move(uploaded.error()));
  {
    // glTexParameteri changes the texture bound to the active unit, so the binding has to last
    // over these calls; the braces end it before the texture is handed out.
    GlTexture::TempBinding binding(*this, texture->target(), name);
    if (in.labels()) in.label(GL_TEXTURE, name, descriptor.name);
    in.gl.glTexParameteri(texture->target(), GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(base_level));
    in.gl.glTexParameteri(texture->target(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(max_level));
  }
  return GpuTexture(std::move(texture));
}

std::expected<GpuSampler, FrameworkError> GlGraphicsServer::create_sampler(const GpuSamplerDescriptor& d) {
  auto& in = *internals_;
  auto& gl = in.gl;
  // ES 3.0 lacks these wrap modes: border clamping maps to edge clamping (no border colour is
  // ever set), mirrored edge clamping has no equivalent.
  std::array<TextureWrapMode, 3> wraps{d.s_wrap_mode, d.t_wrap_mode, d.r_wrap_mode};
  // Settled before a name is generated, so the refusal leaves nothing to delete.
  if (in.es()) {
    for (TextureWrapMode& wrap : wraps) {
      if (wrap == TextureWrapMode::ClampToBorder && !in.extensions.contains("GL_EXT_texture_border_clamp") &&
          !in.extensions.contains("GL_OES_texture_border_clamp")) {
        wrap = TextureWrapMode::ClampToEdge;
      }
      if (wrap == TextureWrapMode::MirrorClampToEdge && !in.extensions.contains("GL_EXT_texture_mirror_clamp_to_edge")) {
        return std::unexpected(
            FrameworkError::custom("The wrap mode MirrorClampToEdge is not supported on this OpenGL ES driver"));
      }
    }
  }
  GLuint id = 0;
  gl.glGenSamplers(1, &id);
  if (id == 0) return std::unexpected(FrameworkError::custom("Unable to create Sampler object"));
  gl.glBindSampler(0, id);
  gl.glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(gl::to_gl(d.mag_filter)));
  gl.glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(gl::to_gl(d.min_filter)));
  if (!in.es()) gl.glSamplerParameterf(id, GL_TEXTURE_LOD_BIAS, d.lod_bias);  // ES has no sampler LOD bias
  gl.glSamplerParameterf(id, GL_TEXTURE_MIN_LOD, d.min_lod);
  gl.glSamplerParameterf(id, GL_TEXTURE_MAX_LOD, d.max_lod);
  // GL rejects values below 1, so a request of 0 becomes 1; a request of 16 on a software
  // rasteriser becomes 1 as well.
  if (in.anisotropic) gl.glSamplerParameterf(id, GL_TEXTURE_MAX_ANISOTROPY, std::clamp(d.anisotropy, 1.0f, in.max_anisotropy));
  gl.glSamplerParameteri(id, GL_TEXTURE_WRAP_S, static_cast<GLint>(gl::to_gl(wraps[0])));
  gl.glSamplerParameteri(id, GL_TEXTURE_WRAP_T, static_cast<GLint>(gl::to_gl(wraps[1])));
  gl.glSamplerParameteri(id, GL_TEXTURE_WRAP_R, static_cast<GLint>(gl::to_gl(wraps[2])));
  // A sampler left on unit 0 would override the filter and wrap settings of the texture sampled
  // there.
  gl.glBindSampler(0, 0);
  return GpuSampler(std::make_shared<GlSampler>(in.self, id));
}

std::expected<GpuFrameBuffer, FrameworkError> GlGraphicsServer::create_frame_buffer(
    std::optional<Attachment> depth_attachment, std::vector<Attachment> color_attachments) {
  auto& in = *internals_;
  GLuint id = 0;
  in.gl.glGenFramebuffers(1, &id);
  if (id == 0) return std::unexpected(FrameworkError::custom("Unable to create Framebuffer object"));
  // Owned from here, so that an incomplete frame buffer is deleted (and unbound) on the way out.
  auto frame_buffer = std::make_shared<GlFrameBuffer>(in.self, id, depth_attachment, color_attachments);
  in.bind_frame_buffer(id);
  if (depth_attachment) {
    GLenum point = 0;
    switch (depth_attachment->kind) {
      case AttachmentKind::DepthStencil: point = GL_DEPTH_STENCIL_ATTACHMENT; break;
      case AttachmentKind::Depth: point = GL_DEPTH_ATTACHMENT; break;
      case AttachmentKind::Color: panic("Attempt to use color attachment as depth/stencil!");
    }
    set_attachment(*this, point, as_gl_texture(*depth_attachment->texture), depth_attachment->level,
                   depth_attachment->cube_map_face, depth_attachment->layer);
  }
  std::vector<GLenum> draw_buffers;
  // Entry i of the draw buffer list is attachment point i, so fragment output i lands in
  // color_attachments[i]; two attachments give points 0 and 1.
  for (usize i = 0; i < color_attachments.size(); ++i) {
    const Attachment& a = color_attachments[i];
    if (a.kind != AttachmentKind::Color) panic("a colour attachment of a frame buffer must be of kind Color");
    const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    set_attachment(*this, point, as_gl_texture(*a.texture), a.level, a.cube_map_face, a.layer);
    draw_buffers.push_back(point);
  }
  // Without colour attachments the initial draw buffer, colour attachment 0, would name an empty
  // point, so colour output is turned off explicitly.
  if (draw_buffers.empty()) draw_buffers.push_back(GL_NONE);
  in.gl.glDrawBuffers(static_cast<GLsizei>(draw_buffers.size()), draw_buffers.data());
  // The call stands before the flag so that a recorder counts it too; its answer is ignored while
  // calls are not forwarded.
  if (in.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && !in.recording) {
    return std::unexpected(FrameworkError::failed_to_construct_fbo());
  }
  in.bind_frame_buffer(0);
  return GpuFrameBuffer(std::move(frame_buffer));
}

GpuFrameBuffer GlGraphicsServer::back_buffer() {
  return std::make_shared<GlFrameBuffer>(internals_->self, 0, std::nullopt, std::vector<Attachment>{});
}

std::expected<GpuQuery, FrameworkError> GlGraphicsServer::create_query() {
  auto& in = *internals_;
  GLuint id = 0;
  {
    // Recycled names come first, taken from the back of the list. The braces release the state
    // before the driver is called.
    auto state = in.take();
    if (!state->free_queries.empty()) {
      id = state->free_queries.back();
      state->free_queries.pop_back();
    }
  }
  if (id == 0) {
    in.gl.glGenQueries(1, &id);
    if (id == 0) return std::unexpected(FrameworkError::custom("Unable to create Query object"));
  }
  return GpuQuery(std::make_shared<GlQuery>(in.self, id));
}

std::expected<GpuShader, FrameworkError> GlGraphicsServer::create_shader(
    std::string_view name, ShaderKind kind, std::string_view source,
    std::span<const ShaderResourceDefinition> resources, isize line_offset) {
  auto shader = GlShader::create(*this, name, kind, source, resources, line_offset);
  if (!shader) return std::unexpected(std::move(shader.error()));
  return GpuShader(std::move(*shader));
}

std::expected<GpuProgram, FrameworkError> GlGraphicsServer::create_program(
    std::string_view name, std::string_view vertex_source, isize vertex_line_offset, std::string_view fragment_source,
    isize fragment_line_offset, std::span<const ShaderResourceDefinition> resources) {
  // Both stages get the full resource list, so they declare the same uniforms, but separate line
  // offsets, as their texts may start in different places.
  auto vertex = GlShader::create(*this, fmt::format("{}_VertexShader", name), ShaderKind::Vertex, vertex_source,
                                 resources, vertex_line_offset);
  if (!vertex) return std::unexpected(std::move(vertex.error()));
  auto fragment = GlShader::create(*this, fmt::format("{}_FragmentShader", name), ShaderKind::Fragment,
                                   fragment_source, resources, fragment_line_offset);
  if (!fragment) return std::unexpected(std::move(fragment.error()));
  auto program = GlProgram::from_shaders(*this, name, **vertex, **fragment);
  // Resets the shared pointers inside the results, which drops the shaders whether or not the link
  // worked. A linked program keeps its code; GL holds a deleted shader until the program it is
  // attached to goes.
  vertex->reset();
  fragment->reset();
  if (!program) return std::unexpected(std::move(program.error()));
  // Binding points are part of the program's state, so setting them once after the link is enough.
  bind_resources(*this, (*program)->id(), resources);
  return GpuProgram(std::move(*program));
}

std::expected<GpuProgram, FrameworkError> GlGraphicsServer::create_program_from_shaders(
    std::string_view name, const GpuShader& vertex, const GpuShader& fragment,
    std::span<const ShaderResourceDefinition> resources) {
  const auto* v = dynamic_cast<const GlShader*>(vertex.get());
  const auto* f = dynamic_cast<const GlShader*>(fragment.get());
  if (v == nullptr || f == nullptr) {
    return std::unexpected(FrameworkError::custom("Unable to downcast the shader to GlShader!"));
  }
  auto program = GlProgram::from_shaders(*this, name, *v, *f);
  if (!program) return std::unexpected(std::move(program.error()));
  // The list must name the resources the stages were assembled with, since uniforms and blocks are
  // looked up by those names.
  bind_resources(*this, (*program)->id(), resources);
  return GpuProgram(std::move(*program));
}

std::expected<GpuAsyncReadBuffer, FrameworkError> GlGraphicsServer::create_async_read_buffer(std::string_view name,
                                                                                             usize pixel_size,
                                                                                             usize pixel_count) {
  // The buffer is sized in bytes: 256 pixels of 4 bytes need 1024.
  auto buffer = GlBuffer::create(*this, GpuBufferDescriptor{std::string(name), checked_mul(pixel_size, pixel_count),
                                                            BufferKind::PixelRead, BufferUsage::StreamRead});
  if (!buffer) return std::unexpected(std::move(buffer.error()));
  return GpuAsyncReadBuffer(
      std::make_shared<GlAsyncReadBuffer>(internals_->self, std::move(*buffer), pixel_size, pixel_count));
}

std::expected<GpuGeometryBuffer, FrameworkError> GlGraphicsServer::create_geometry_buffer(
    const GpuGeometryBufferDescriptor& descriptor) {
  auto geometry = GlGeometryBuffer::create(*this, descriptor);
  if (!geometry) return std::unexpected(std::move(geometry.error()));
  return GpuGeometryBuffer(std::move(*geometry));
}

// ---- Global operations ---------------------------------------------------------------------------

std::weak_ptr<GraphicsServer> GlGraphicsServer::weak() { return internals_->self; }

void GlGraphicsServer::flush() { internals_->gl.glFlush(); }

void GlGraphicsServer::finish() { internals_->gl.glFinish(); }

// Zeroes the counters; the recorded bindings stay, so the setters go on skipping repeated
// requests.
void GlGraphicsServer::invalidate_resource_bindings_cache() { internals_->take()->statistics = PipelineStatistics{}; }

PipelineStatistics GlGraphicsServer::pipeline_statistics() const { return internals_->take()->statistics; }

std::expected<void, FrameworkError> GlGraphicsServer::swap_buffers() {
  // Held during the swap, so a callback that reaches for the state again panics instead of
  // changing it midway.
  auto state = internals_->take();
  if (!internals_->context.swap_buffers) return {};
  if (auto r = internals_->context.swap_buffers(); !r) return std::unexpected(FrameworkError::custom(r.error()));
  return {};
}

void GlGraphicsServer::set_frame_size(u32 width, u32 height) {
  if (internals_->context.resize_surface) internals_->context.resize_surface(std::max(width, 1u), std::max(height, 1u));
}

// Asks the driver on each call. The values start at 0 and stay so if a query goes unanswered.
ServerCapabilities GlGraphicsServer::capabilities() const {
  auto& gl = internals_->gl;
  GLint block_size = 0;
  gl.glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &block_size);
  GLint alignment = 0;
  gl.glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  GLfloat lod_bias = 0.0f;
  // ES has no LOD bias limit (nor a sampler LOD bias).
  if (!internals_->es()) gl.glGetFloatv(GL_MAX_TEXTURE_LOD_BIAS, &lod_bias);
  return ServerCapabilities{static_cast<usize>(static_cast<isize>(block_size)),
                            static_cast<usize>(static_cast<isize>(alignment)), lod_bias};
}

void GlGraphicsServer::set_polygon_fill_mode(PolygonFace face, PolygonFillMode mode) {
  auto& in = *internals_;
  auto state = in.take();
  const bool front = face != PolygonFace::Back;
  const bool back = face != PolygonFace::Front;
  // Looks at the requested faces alone. With both at Fill, asking for another mode M on Front
  // records M for both on the desktop, so asking for M on Back next issues nothing.
  if ((!front || state->front_fill == mode) && (!back || state->back_fill == mode)) return;
  // ES draws every polygon filled: there is no polygon mode to set.
  if (in.es()) {
    if (front) state->front_fill = mode;
    if (back) state->back_fill = mode;
    return;
  }
  // A core profile sets both faces at once (GL_FRONT and GL_BACK alone are errors there), so
  // the cache records that both faces now have the mode.
  state->front_fill = mode;
  state->back_fill = mode;
  in.gl.glPolygonMode(GL_FRONT_AND_BACK, gl::to_gl(mode));
}

void GlGraphicsServer::generate_mipmap(const GpuTexture& texture) {
  const GlTexture& t = as_gl_texture(*texture);
  const usize largest = t.kind().largest_dimension();
  // A largest side of 256 gives 8 + 1 = 9, enough for its levels 0 to 8. A side of 0 makes the
  // logarithm minus infinity, which the next line turns into 0.
  const f32 levels = std::floor(std::log2(static_cast<f32>(largest))) + 1.0f;
  const GLint max_level = std::isfinite(levels) && levels > 0.0f ? static_cast<GLint>(levels) : 0;
  GlTexture::TempBinding binding(*this, t.target(), t.name());
  auto& gl = internals_->gl;
  // glGenerateMipmap fills the levels between base and maximum, so both are set first. A texture
  // created with one mip has its maximum at 0, and nothing would be generated.
  gl.glTexParameteri(t.target(), GL_TEXTURE_BASE_LEVEL, 0);
  gl.glTexParameteri(t.target(), GL_TEXTURE_MAX_LEVEL, max_level);
  gl.glGenerateMipmap(t.target());
}

MemoryUsage GlGraphicsServer::memory_usage() const { return internals_->memory; }

void GlGraphicsServer::push_debug_group(std::string_view name) {
  // Push and pop test the same condition, so a pair is issued or skipped as a whole.
  if (!internals_->labels()) return;
  internals_->gl.glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(name.size()), name.data());
}

void GlGraphicsServer::pop_debug_group() {
  if (!internals_->labels()) return;
  internals_->gl.glPopDebugGroup();
}

}  // namespace torvu
