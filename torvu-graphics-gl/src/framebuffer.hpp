#pragma once

// OpenGL frame buffers and the draw state: every draw, clear, blit and read goes through the
// server's cached pipeline state, so consecutive draws with the same parameters issue no state
// calls.
#include <memory>
#include <optional>
#include <vector>

#include "gl_state.hpp"
#include "torvu-graphics/framebuffer.hpp"

namespace torvu {

class GlTexture;

class GlFrameBuffer final : public GpuFrameBufferTrait {
 public:
  GlFrameBuffer(std::weak_ptr<GlGraphicsServer> server, GLuint id, std::optional<Attachment> depth,
                std::vector<Attachment> colors)
      : server_(std::move(server)), id_(id), depth_(std::move(depth)), colors_(std::move(colors)) {}
  GlFrameBuffer(const GlFrameBuffer&) = delete;
  GlFrameBuffer& operator=(const GlFrameBuffer&) = delete;
  ~GlFrameBuffer() override;

  const std::vector<Attachment>& color_attachments() const override { return colors_; }
  const std::optional<Attachment>& depth_attachment() const override { return depth_; }
  void set_cubemap_face(usize index, CubeMapFace face, usize level) override;
  void blit_to(const GpuFrameBufferTrait& destination, i32 src_x0, i32 src_y0, i32 src_x1, i32 src_y1, i32 dst_x0,
               i32 dst_y0, i32 dst_x1, i32 dst_y1, bool copy_color, bool copy_depth, bool copy_stencil) override;
  void clear(Rect<i32> viewport, std::optional<Color> color, std::optional<f32> depth,
             std::optional<i32> stencil) override;
  std::optional<std::vector<u8>> read_pixels(ReadTarget target) override;
  std::expected<DrawCallStatistics, FrameworkError> draw(const GpuGeometryBufferTrait& geometry, Rect<i32> viewport,
                                                         const GpuProgramTrait& program, const DrawParameters& params,
                                                         std::span<const ResourceBindGroup> resources,
                                                         ElementRange range) override;
  std::expected<DrawCallStatistics, FrameworkError> draw_instances(usize instance_count,
                                                                   const GpuGeometryBufferTrait& geometry,
                                                                   Rect<i32> viewport, const GpuProgramTrait& program,
                                                                   const DrawParameters& params,
                                                                   std::span<const ResourceBindGroup> resources,
                                                                   ElementRange range) override;

  GLuint id() const { return id_; }
  const std::weak_ptr<GlGraphicsServer>& server() const { return server_; }

 private:
  std::expected<DrawCallStatistics, FrameworkError> draw_impl(usize instances, bool instanced,
                                                              const GpuGeometryBufferTrait& geometry,
                                                              Rect<i32> viewport, const GpuProgramTrait& program,
                                                              const DrawParameters& params,
                                                              std::span<const ResourceBindGroup> resources,
                                                              ElementRange range);

  std::weak_ptr<GlGraphicsServer> server_;
  GLuint id_;
  std::optional<Attachment> depth_;
  std::vector<Attachment> colors_;
};

// Attaches a texture to the bound frame buffer at `attachment` by its kind (an array by one layer).
void set_attachment(GlGraphicsServer& server, GLenum attachment, const GlTexture& texture, usize level,
                    std::optional<CubeMapFace> face, usize layer);

// Brings the context into the state one draw needs, issuing only what differs from the cache.
void pre_draw(GLuint frame_buffer, GlGraphicsServer& server, const Rect<i32>& viewport,
              const GpuProgramTrait& program, const DrawParameters& params,
              std::span<const ResourceBindGroup> resources);

const GlFrameBuffer& as_gl_frame_buffer(const GpuFrameBufferTrait& frame_buffer);

// How `read_pixels` and the asynchronous read-back ask the driver for an attachment's pixels:
// the format, type and bytes per pixel of what comes back, and how to turn it into the pixel
// kind's own tight layout (ES reads only a few format/type pairs).
struct PixelReadPlan {
  GLenum format = 0;
  GLenum type = 0;
  usize read_bytes = 0;   // per pixel, as read
  usize kind_bytes = 0;   // per pixel, as returned
  bool convert = false;   // read_bytes differ from the layout returned
};
std::optional<PixelReadPlan> plan_pixel_read(const GlGraphicsServer::Internals& in, PixelKind kind);
// Turns pixels read with `plan` into the pixel kind's layout.
std::vector<u8> convert_read_pixels(PixelKind kind, const PixelReadPlan& plan, std::span<const u8> read,
                                    usize pixel_count);

}  // namespace torvu
