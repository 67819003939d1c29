#pragma once

// Counters of the GPU layer: state changes actually issued, bytes held by GPU objects, draw
// counts per pass, and the device limits uniform blocks are sized by. Sums are checked: an
// overflow or a negative difference is a broken invariant.
#include <string>

#include "torvu-core/types.hpp"

namespace torvu {

struct ServerCapabilities {
  usize max_uniform_block_size = 0;
  usize uniform_buffer_offset_alignment = 0;
  f32 max_lod_bias = 0.0f;

  // "ServerCapabilities { max_uniform_block_size: 65536, uniform_buffer_offset_alignment: 16,
  // max_lod_bias: 15.0 }".
  std::string debug() const;
  friend bool operator==(const ServerCapabilities&, const ServerCapabilities&) = default;
};

// State changes issued to the GPU; a change the state cache finds already in effect is neither
// issued nor counted.
struct PipelineStatistics {
  usize texture_binding_changes = 0;
  usize vertex_array_binding_changes = 0;
  usize blend_state_changes = 0;
  usize framebuffer_binding_changes = 0;
  usize program_binding_changes = 0;

  // The changes between an earlier copy and this one.
  PipelineStatistics operator-(const PipelineStatistics& earlier) const;
  friend bool operator==(const PipelineStatistics&, const PipelineStatistics&) = default;
};

// Bytes held by the server's textures and buffers.
struct MemoryUsage {
  usize textures = 0;
  usize buffers = 0;
  friend bool operator==(const MemoryUsage&, const MemoryUsage&) = default;
};

struct DrawCallStatistics {
  usize triangles = 0;
  friend bool operator==(const DrawCallStatistics&, const DrawCallStatistics&) = default;
};

struct RenderPassStatistics {
  usize draw_calls = 0;
  usize triangles = 0;

  RenderPassStatistics& operator+=(const RenderPassStatistics& other);
  RenderPassStatistics& operator+=(const DrawCallStatistics& call);
  friend bool operator==(const RenderPassStatistics&, const RenderPassStatistics&) = default;
};

// a + b, stopping the program on overflow; the counters of this layer go through these.
usize checked_add(usize a, usize b);
usize checked_sub(usize a, usize b);
usize checked_mul(usize a, usize b);

}  // namespace torvu
