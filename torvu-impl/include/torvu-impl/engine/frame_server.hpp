#pragma once

// The part of a GPU server the engine frame draws with until the scene renderer takes over:
// clear the back buffer, size it, present it. `GlFrameServer` does it with the few GL entry
// points it needs, looked up through the context's get-proc-address.
#include <array>
#include <memory>
#include <string>

#include "torvu-core/color.hpp"
#include "torvu-impl/window/window.hpp"

namespace torvu {

// A failure of the GPU layer, with its text.
struct RenderError {
  std::string text;
  std::string to_string() const { return text; }
  std::string debug() const;
};

struct ViewportRect {
  i32 x = 0;
  i32 y = 0;
  i32 width = 0;
  i32 height = 0;
};

struct FramePipelineStatistics {
  u64 clears = 0;
  u64 frames = 0;
  friend bool operator==(const FramePipelineStatistics&, const FramePipelineStatistics&) = default;
};

class FrameServer {
 public:
  virtual ~FrameServer() = default;
  virtual void set_frame_size(u32 width, u32 height) = 0;
  virtual void clear_back_buffer(ViewportRect viewport, Color color, f32 depth, i32 stencil) = 0;
  virtual void invalidate_resource_bindings_cache() {}
  virtual void set_polygon_fill_mode_fill() {}
  virtual void swap_buffers() = 0;
  virtual FramePipelineStatistics pipeline_statistics() const = 0;
};

// The GL entry points the frame server calls. A missing one is found when it is called: the
// program stops with "called {} but it was not loaded." naming it.
class GlFrameFunctions {
 public:
  enum Entry : u8 { Viewport, ClearColor, ClearDepth, ClearStencil, Clear, Count };
  static constexpr std::array<const char*, Count> kNames{"glViewport", "glClearColor", "glClearDepthf",
                                                          "glClearStencil", "glClear"};

  static GlFrameFunctions load(GlProcAddressLoader loader);
  bool is_loaded(Entry entry) const { return entries_[entry] != nullptr; }

  void viewport(i32 x, i32 y, i32 width, i32 height) const;
  void clear_color(f32 r, f32 g, f32 b, f32 a) const;
  void clear_depth(f32 depth) const;
  void clear_stencil(i32 stencil) const;
  void clear(u32 mask) const;

 private:
  void* checked(Entry entry) const;
  std::array<void*, Count> entries_{};
};

class GlFrameServer final : public FrameServer {
 public:
  // Presents through `window`, which must outlive the server.
  GlFrameServer(GlProcAddressLoader loader, Window& window);

  void set_frame_size(u32 width, u32 height) override;
  void clear_back_buffer(ViewportRect viewport, Color color, f32 depth, i32 stencil) override;
  void swap_buffers() override;
  FramePipelineStatistics pipeline_statistics() const override { return statistics_; }

 private:
  GlFrameFunctions gl_;
  Window* window_;
  FramePipelineStatistics statistics_;
};

}  // namespace torvu
