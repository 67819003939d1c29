/*
 * Keeps rendering counters with arithmetic that panics instead of wrapping around. The statistics
 * operators go through the checked helpers, so a bad total stops at the operation that caused it.
 * Subtraction turns two snapshots into the changes between them, while addition gathers draw calls
 * into a pass and passes into a sum.
 */
#include "torvu-graphics/stats.hpp"

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {

usize checked_add(usize a, usize b) {
  usize out = 0;
  // The builtin returns true when the exact result does not fit in usize.
  if (__builtin_add_overflow(a, b, &out)) panic("attempt to add with overflow");
  return out;
}

usize checked_sub(usize a, usize b) {
  usize out = 0;
  if (__builtin_sub_overflow(a, b, &out)) panic("attempt to subtract with overflow");
  return out;
}

usize checked_mul(usize a, usize b) {
  usize out = 0;
  if (__builtin_mul_overflow(a, b, &out)) panic("attempt to multiply with overflow");
  return out;
}

std::string ServerCapabilities::debug() const {
  return fmt::format(
      "ServerCapabilities {{ max_uniform_block_size: {}, uniform_buffer_offset_alignment: {}, max_lod_bias: {} }}",
      max_uniform_block_size, uniform_buffer_offset_alignment, debug_text::f32_text(max_lod_bias));
}

// The later snapshot goes on the left: 12 minus an earlier 5 gives 7, while the reverse order
// panics.
PipelineStatistics PipelineStatistics::operator-(const PipelineStatistics& earlier) const {
  return PipelineStatistics{
      checked_sub(texture_binding_changes, earlier.texture_binding_changes),
      checked_sub(vertex_array_binding_changes, earlier.vertex_array_binding_changes),
      checked_sub(blend_state_changes, earlier.blend_state_changes),
      checked_sub(framebuffer_binding_changes, earlier.framebuffer_binding_changes),
      checked_sub(program_binding_changes, earlier.program_binding_changes),
  };
}

RenderPassStatistics& RenderPassStatistics::operator+=(const RenderPassStatistics& other) {
  draw_calls = checked_add(draw_calls, other.draw_calls);
  triangles = checked_add(triangles, other.triangles);
  return *this;
}

// One DrawCallStatistics counts as one draw call, whatever its triangle count, even zero.
RenderPassStatistics& RenderPassStatistics::operator+=(const DrawCallStatistics& call) {
  draw_calls = checked_add(draw_calls, 1);
  triangles = checked_add(triangles, call.triangles);
  return *this;
}

}  // namespace torvu
