#pragma once

// The graphics server: the backend-neutral contract between the renderer and the GPU. Every GPU
// object is created through it; objects are shared handles (`std::shared_ptr`) that release their
// GPU side with the last handle, and keep only a weak handle to the server, so that an object
// outliving its server becomes inert instead of keeping it alive.
//
// Everything here is used on the main thread, with the context current. A backend accepts back
// only its own objects (a foreign texture handed to a draw is a broken invariant).
//
// Typical use (see torvu-graphics-gl/server.hpp for creating the OpenGL server):
//   auto target = server.create_2d_render_target("Color", PixelKind::RGBA8, 64, 64).value();
//   auto fb = server.create_frame_buffer(std::nullopt, {Attachment::color(target)}).value();
//   auto program = server.create_program("Flat", vs, 0, fs, 0, resources).value();
//   fb->clear(Rect<i32>(0, 0, 64, 64), Color{0, 0, 0, 255}, 1.0f, std::nullopt);
//   fb->draw(*geometry, Rect<i32>(0, 0, 64, 64), *program, DrawParameters{}, groups, ElementRange::full());
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-graphics/buffer.hpp"
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/error.hpp"
#include "torvu-graphics/framebuffer.hpp"
#include "torvu-graphics/geometry_buffer.hpp"
#include "torvu-graphics/gpu_program.hpp"
#include "torvu-graphics/gpu_texture.hpp"
#include "torvu-graphics/query.hpp"
#include "torvu-graphics/read_buffer.hpp"
#include "torvu-graphics/sampler.hpp"
#include "torvu-graphics/stats.hpp"

namespace torvu {

enum class PolygonFace : u8 { Front, Back, FrontAndBack };

class GraphicsServer;

// An open debug group; releasing it closes the group, provided the server still exists.
class RenderingScope {
 public:
  explicit RenderingScope(std::weak_ptr<GraphicsServer> server) : server_(std::move(server)) {}
  RenderingScope(RenderingScope&&) noexcept = default;
  RenderingScope& operator=(RenderingScope&&) noexcept;
  RenderingScope(const RenderingScope&) = delete;
  RenderingScope& operator=(const RenderingScope&) = delete;
  ~RenderingScope();

 private:
  std::weak_ptr<GraphicsServer> server_;
};

class GraphicsServer {
 public:
  virtual ~GraphicsServer() = default;

  virtual std::expected<GpuBuffer, FrameworkError> create_buffer(const GpuBufferDescriptor& descriptor) = 0;
  // `max_level` is clamped to `mip_count - 1` (0 when `mip_count` is 0), then `base_level` to it.
  virtual std::expected<GpuTexture, FrameworkError> create_texture(const GpuTextureDescriptor& descriptor) = 0;
  virtual std::expected<GpuSampler, FrameworkError> create_sampler(const GpuSamplerDescriptor& descriptor) = 0;
  // The depth attachment must be of kind Depth or DepthStencil, the colour attachments of kind
  // Color; anything else is a broken invariant.
  virtual std::expected<GpuFrameBuffer, FrameworkError> create_frame_buffer(
      std::optional<Attachment> depth_attachment, std::vector<Attachment> color_attachments) = 0;
  // The window's own frame buffer, without attachments.
  virtual GpuFrameBuffer back_buffer() = 0;
  virtual std::expected<GpuQuery, FrameworkError> create_query() = 0;
  // `line_offset` maps line numbers of `source` to lines of the file it came from, so that
  // compiler messages point into that file.
  virtual std::expected<GpuShader, FrameworkError> create_shader(
      std::string_view name, ShaderKind kind, std::string_view source,
      std::span<const ShaderResourceDefinition> resources, isize line_offset) = 0;
  // Compiles both stages ("{name}_VertexShader", "{name}_FragmentShader") and links them;
  // binding points of the resources are fixed here, once.
  virtual std::expected<GpuProgram, FrameworkError> create_program(
      std::string_view name, std::string_view vertex_source, isize vertex_line_offset,
      std::string_view fragment_source, isize fragment_line_offset,
      std::span<const ShaderResourceDefinition> resources) = 0;
  virtual std::expected<GpuProgram, FrameworkError> create_program_from_shaders(
      std::string_view name, const GpuShader& vertex, const GpuShader& fragment,
      std::span<const ShaderResourceDefinition> resources) = 0;
  virtual std::expected<GpuAsyncReadBuffer, FrameworkError> create_async_read_buffer(std::string_view name,
                                                                                   usize pixel_size,
                                                                                   usize pixel_count) = 0;
  virtual std::expected<GpuGeometryBuffer, FrameworkError> create_geometry_buffer(
      const GpuGeometryBufferDescriptor& descriptor) = 0;
  virtual std::weak_ptr<GraphicsServer> weak() = 0;
  virtual void flush() = 0;
  virtual void finish() = 0;
  // Zeroes the pipeline counters; the cached bindings stay as they are.
  virtual void invalidate_resource_bindings_cache() = 0;
  virtual PipelineStatistics pipeline_statistics() const = 0;
  virtual std::expected<void, FrameworkError> swap_buffers() = 0;
  virtual void set_frame_size(u32 width, u32 height) = 0;
  virtual ServerCapabilities capabilities() const = 0;
  virtual void set_polygon_fill_mode(PolygonFace face, PolygonFillMode mode) = 0;
  // Every level after 0 computed from level 0.
  virtual void generate_mipmap(const GpuTexture& texture) = 0;
  virtual MemoryUsage memory_usage() const = 0;
  virtual void push_debug_group(std::string_view name) = 0;
  virtual void pop_debug_group() = 0;

  // Provided on top of the operations above.
  RenderingScope begin_scope(std::string_view name);
  std::expected<GpuTexture, FrameworkError> create_2d_render_target(std::string_view name, PixelKind pixel_kind,
                                                                    usize width, usize height);
  std::expected<GpuTexture, FrameworkError> create_cube_render_target(std::string_view name, PixelKind pixel_kind,
                                                                      usize size);
};

}  // namespace torvu
