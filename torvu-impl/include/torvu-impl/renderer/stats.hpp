#pragma once

// The renderer's running figures.
#include <chrono>

#include "torvu-graphics/stats.hpp"

namespace torvu {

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

}  // namespace torvu
