#pragma once

// The renderer's running figures.
#include <array>
#include <chrono>

#include "torvu-graphics/stats.hpp"

namespace torvu {

class GraphicsServer;

struct LightingStatistics {
  u64 point_lights = 0;
  u64 point_shadow_maps = 0;
  u64 spot_lights = 0;
  u64 spot_shadow_maps = 0;
  u64 directional_lights = 0;
  u64 directional_shadow_maps = 0;

  LightingStatistics& operator+=(const LightingStatistics& o) {
    point_lights += o.point_lights;
    point_shadow_maps += o.point_shadow_maps;
    spot_lights += o.spot_lights;
    spot_shadow_maps += o.spot_shadow_maps;
    directional_lights += o.directional_lights;
    directional_shadow_maps += o.directional_shadow_maps;
    return *this;
  }
  friend bool operator==(const LightingStatistics&, const LightingStatistics&) = default;
};

struct RenderDataStatistics {
  PipelineStatistics pipeline;
  LightingStatistics lighting;
  RenderPassStatistics geometry;
};

struct RendererStatistics {
  PipelineStatistics pipeline;
  LightingStatistics lighting;
  RenderPassStatistics geometry;
  usize frames_per_second = 0;
  usize texture_cache_size = 0;
  usize geometry_cache_size = 0;
  usize shader_cache_size = 0;
  usize uniform_buffer_count = 0;
  usize frame_counter = 0;
  f32 render_time = 0.0f;
  f32 frame_time = 0.0f;
  std::chrono::steady_clock::time_point frame_start_time = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_fps_commit_time = std::chrono::steady_clock::now();
};

// The parts of a frame that pass timing tells apart.
enum class FramePass : u8 {
  GBuffer,
  DirectionalShadow,
  SpotShadow,
  PointShadow,
  Lighting,  // sky box, ambient, light quads and volumes, environment filtering
  Forward,
  PostProcess,  // HDR mapping, FXAA, the copies to the screen, debug lines
  Interface,
  Count,
};

// Seconds each part of the last frame took, the GPU finished at every boundary; zeros while
// pass timing is off. The finishes slow the frame, so these are for measuring only. The draw
// calls and triangles of each part are counted whether timing is on or not.
struct FramePassTimes {
  std::array<f64, static_cast<usize>(FramePass::Count)> seconds{};
  std::array<RenderPassStatistics, static_cast<usize>(FramePass::Count)> drawn{};
  f64 operator[](FramePass pass) const { return seconds[static_cast<usize>(pass)]; }
  const RenderPassStatistics& drawn_by(FramePass pass) const { return drawn[static_cast<usize>(pass)]; }
  f64 total() const {
    f64 sum = 0.0;
    for (f64 s : seconds) sum += s;
    return sum;
  }
};

// Charges the time since the last lap to a pass; does nothing unless started.
class PassClock {
 public:
  void start(GraphicsServer& server);
  void stop() { server_ = nullptr; }
  bool running() const { return server_ != nullptr; }
  void lap(FramePass pass);
  void count(FramePass pass, const RenderPassStatistics& drawn) { times.drawn[static_cast<usize>(pass)] += drawn; }
  FramePassTimes times;

 private:
  GraphicsServer* server_ = nullptr;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace torvu
