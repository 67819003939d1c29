#pragma once

// The OpenGL graphics server: every `GraphicsServer` operation on an OpenGL 3.3 core context, or
// an OpenGL ES 3.0 one, with a state cache that issues a GL call only when the state changes.
//
// The window layer makes the context and hands it over as a `GlContext`: the function that
// looks entry points up by name (SDL_GL_GetProcAddress, eglGetProcAddress), which kind of
// context it got, and how to present and pace frames. The server never names a window type.
//
//   GlContext context;
//   context.kind = GlKind::OpenGl;                        // or OpenGlEs when 3.3 core was refused
//   context.get_proc_address = [](const char* name) { return SDL_GL_GetProcAddress(name); };
//   context.swap_buffers = [window]() -> std::expected<void, std::string> {
//     SDL_GL_SwapWindow(window);
//     return {};
//   };
//   context.set_swap_interval = [](i32 interval) -> std::expected<void, std::string> {
//     if (SDL_GL_SetSwapInterval(interval) != 0) return std::unexpected(std::string(SDL_GetError()));
//     return {};
//   };
//   auto server = GlGraphicsServer::create({.context = context, .vsync = VSync::On,
//                                           .named_objects = false, .frame_size = {w, h}});
//
// The context must stay current on the calling thread for the server's whole life.
#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "torvu-core/types.hpp"
#include "torvu-graphics/server.hpp"

namespace torvu {

// Which of the two contexts the window layer obtained: shaders choose their version line and
// precision statements by it, and the server maps or refuses what ES 3.0 lacks.
enum class GlKind : u8 { OpenGl, OpenGlEs };

// Off: swap interval 0; On: 1; Adaptive: -1, falling back to 1 where the driver refuses it.
enum class VSync : u8 { Off, On, Adaptive };

// What the window layer gives the server. Only `get_proc_address` is required.
struct GlContext {
  GlKind kind = GlKind::OpenGl;
  // The context's entry point of that name, or null when the driver has none.
  std::function<void*(const char*)> get_proc_address;
  // Presents the frame; the error text of the window layer on failure. Empty: nothing to present
  // (off-screen contexts).
  std::function<std::expected<void, std::string>()> swap_buffers;
  // Sets the swap interval (0, 1 or -1); the error text when the driver refuses. Empty: the
  // context has no swap interval (off-screen contexts).
  std::function<std::expected<void, std::string>(i32 interval)> set_swap_interval;
  // Resizes a surface that has a size of its own (an EGL window on Wayland); surfaces that
  // follow their window leave it empty.
  std::function<void(u32 width, u32 height)> resize_surface;
};

struct GlServerParams {
  GlContext context;
  VSync vsync = VSync::On;
  // Label GPU objects and emit debug groups, when the context supports debug output.
  bool named_objects = false;
  // The window's drawable size; 0 counts as 1.
  std::pair<u32, u32> frame_size{1, 1};
};

class GlGraphicsServer final : public GraphicsServer {
 public:
  // Loads the entry points, sets the swap interval (a refused one stops the program with the
  // driver's text), puts the state cache in the OpenGL default state. A context that cannot be
  // read (no GL_VERSION) stops the program.
  static std::expected<std::shared_ptr<GlGraphicsServer>, FrameworkError> create(GlServerParams params);

  ~GlGraphicsServer() override;

  GlKind gl_kind() const;
  bool has_extension(std::string_view name) const;
  // Changes the swap interval at run time (the settings screen); stops the program when the
  // driver refuses, as at creation.
  void set_vsync(VSync mode);
  // One swap-interval request at run time (0, n, or -1 for adaptive) that leaves the program
  // running when the driver refuses: the refusal's text comes back. A context without a swap
  // interval takes every request.
  std::expected<void, std::string> try_set_swap_interval(i32 interval);

  std::expected<GpuBuffer, FrameworkError> create_buffer(const GpuBufferDescriptor& descriptor) override;
  std::expected<GpuTexture, FrameworkError> create_texture(const GpuTextureDescriptor& descriptor) override;
  std::expected<GpuSampler, FrameworkError> create_sampler(const GpuSamplerDescriptor& descriptor) override;
  std::expected<GpuFrameBuffer, FrameworkError> create_frame_buffer(
      std::optional<Attachment> depth_attachment, std::vector<Attachment> color_attachments) override;
  GpuFrameBuffer back_buffer() override;
  std::expected<GpuQuery, FrameworkError> create_query() override;
  std::expected<GpuShader, FrameworkError> create_shader(std::string_view name, ShaderKind kind,
                                                         std::string_view source,
                                                         std::span<const ShaderResourceDefinition> resources,
                                                         isize line_offset) override;
  std::expected<GpuProgram, FrameworkError> create_program(std::string_view name, std::string_view vertex_source,
                                                           isize vertex_line_offset,
                                                           std::string_view fragment_source,
                                                           isize fragment_line_offset,
                                                           std::span<const ShaderResourceDefinition> resources) override;
  std::expected<GpuProgram, FrameworkError> create_program_from_shaders(
      std::string_view name, const GpuShader& vertex, const GpuShader& fragment,
      std::span<const ShaderResourceDefinition> resources) override;
  std::expected<GpuAsyncReadBuffer, FrameworkError> create_async_read_buffer(std::string_view name,
                                                                           usize pixel_size,
                                                                           usize pixel_count) override;
  std::expected<GpuGeometryBuffer, FrameworkError> create_geometry_buffer(
      const GpuGeometryBufferDescriptor& descriptor) override;
  std::weak_ptr<GraphicsServer> weak() override;
  void flush() override;
  void finish() override;
  void invalidate_resource_bindings_cache() override;
  PipelineStatistics pipeline_statistics() const override;
  std::expected<void, FrameworkError> swap_buffers() override;
  void set_frame_size(u32 width, u32 height) override;
  ServerCapabilities capabilities() const override;
  void set_polygon_fill_mode(PolygonFace face, PolygonFillMode mode) override;
  void generate_mipmap(const GpuTexture& texture) override;
  MemoryUsage memory_usage() const override;
  void push_debug_group(std::string_view name) override;
  void pop_debug_group() override;

  // Binds `texture` (0 for none) on `target` of `unit` through the texture-unit cache; binding
  // on one target unbinds the unit's other targets. A unit of 32 or more stops the program.
  void set_texture(u32 unit, u32 target, u32 texture);

  // The backend's own state (entry points, state cache, counters); its type is known only to
  // the backend's sources.
  struct Internals;
  Internals& internals() const { return *internals_; }

 private:
  explicit GlGraphicsServer(std::unique_ptr<Internals> internals);
  std::unique_ptr<Internals> internals_;
};

// Clears colour attachment `index` of `frame_buffer` over `viewport` to four floats, which the
// 8-bit colour of `GpuFrameBufferTrait::clear` cannot express (a distance, an HDR value). False,
// with nothing done, when `frame_buffer` was not made by the OpenGL server.
bool gl_clear_color_f32(GpuFrameBufferTrait& frame_buffer, usize index, Rect<i32> viewport,
                        const std::array<f32, 4>& value);

}  // namespace torvu
