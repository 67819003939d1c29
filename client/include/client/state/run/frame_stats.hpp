#pragma once

// The frame's measurements: frame and update counts, the frame rate with its lows and its graph,
// the renderer's counters, and the clocks they are measured by. The frame timing writes it; the
// debug overlay and the scenario reports read it.
#include <chrono>
#include <optional>
#include <vector>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct FrameStats {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/frame_stats_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
