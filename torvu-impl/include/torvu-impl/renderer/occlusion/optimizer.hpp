#pragma once

// Folds the per-pixel object masks of the occlusion test into one 32-bit mask per 16 x 16 tile
// and reads that small texture back asynchronously.
#include <expected>

#include "torvu-graphics/server.hpp"

namespace torvu {

class RenderPassContainer;
class UniformBufferCache;
struct RendererResources;

class VisibilityBufferOptimizer {
 public:
  static std::expected<VisibilityBufferOptimizer, FrameworkError> create(GraphicsServer& server, usize tiles_x,
                                                                         usize tiles_y);
  // Draws the tile masks of `visibility_mask` and schedules their read-back.
  std::expected<DrawCallStatistics, FrameworkError> run(GraphicsServer& server, const GpuTexture& visibility_mask,
                                                        const RenderPassContainer& shader,
                                                        UniformBufferCache& uniform_buffer_cache,
                                                        const RendererResources& resources);
  bool is_reading() const { return read_buffer_->is_request_running(); }
  // The tile masks once they arrived, bottom row first; none while the read-back runs or when
  // nothing was scheduled.
  std::expected<std::optional<std::vector<u32>>, FrameworkError> try_read();
  usize tiles_x() const { return tiles_x_; }
  usize tiles_y() const { return tiles_y_; }
  const GpuFrameBuffer& frame_buffer() const { return frame_buffer_; }

 private:
  GpuFrameBuffer frame_buffer_;
  GpuAsyncReadBuffer read_buffer_;
  usize tiles_x_ = 0;
  usize tiles_y_ = 0;
};

// The text of the "VisibilityOptimizer" shader.
std::string_view visibility_optimizer_shader_text();

}  // namespace torvu
