#pragma once

// The frame's measurements: frame and update counts, the frame rate with its lows and its graph,
// the renderer's counters, and the clocks they are measured by. The frame timing writes it; the
// debug overlay and the scenario reports read it.
#include <chrono>
#include <optional>
#include <vector>

#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct FrameStats {
  // The start of the traffic window of the network diagnostics.
  std::optional<std::chrono::steady_clock::time_point> netdiag_window_start;
  game::u64 frame_count = 0;
  game::f32 fps_timer = 0.0f;
  game::u32 fps_frame_count = 0;
  game::f32 current_fps = 0.0f;
  std::optional<std::chrono::steady_clock::time_point> fps_wall_clock;
  game::u32 update_count = 0;
  std::vector<game::f32> frame_times;
  game::f32 fps_1_low = 0.0f;
  game::f32 fps_01_low = 0.0f;
  game::usize perf_texture_cache = 0;
  game::usize perf_geometry_cache = 0;
  game::usize perf_shader_cache = 0;
  game::usize perf_draw_calls = 0;
  game::usize perf_triangles = 0;
  game::u32 perf_physics_ticks = 0;
  std::optional<std::chrono::steady_clock::time_point> last_frame_wall;
  std::optional<std::chrono::steady_clock::time_point> last_redraw_request;
  unsigned __int128 update_ns_accum = 0;
  std::optional<std::chrono::steady_clock::time_point> last_update_wall;
  game::VecDeque<game::f32> frame_time_sparkline;
};

}  // namespace varlen::client
