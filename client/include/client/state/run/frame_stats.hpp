#pragma once

// The frame's measurements: frame and update counts, the frame rate with its lows and its graph,
// the renderer's counters, and the clocks they are measured by. The frame timing writes it; the
// debug overlay and the scenario reports read it.
#include <chrono>
#include <optional>
#include <tuple>
#include <vector>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

// Work whose result is only seen in a drawn frame (the crowd's characters and their poses) runs on
// the first step after each draw, for the time of all the steps since: the catch-up steps of a
// slow frame skip it. Before the first draw, and once a quarter second is owed without one, every
// step runs it.
struct DrawnFrameGate {
  static constexpr game::f32 kMostOwed = 0.25f;

  game::u64 drawn = 0;    // the count of drawn frames when it last ran
  game::f32 owed = 0.0f;  // seconds of the steps since

  // The step's `dt` added; the time to run the work for, taken, or none when this step skips it.
  std::optional<game::f32> open(game::u64 frames_drawn, game::f32 dt);

  // The diagnostic text prints it as the tuple of its values.
  auto tie() const { return std::tie(drawn, owed); }
  bool operator==(const DrawnFrameGate&) const = default;
};

struct FrameStats {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/frame_stats_fields.inc"
#undef VARLEN_FIELD

  // The frame loop's own bookkeeping, outside the numbered fields (so outside the diagnostic
  // text): the frames drawn since the start and the drawn-frame gates of the crowd's pass and of
  // its poses. Copied with the record; `Game::swap_fields` swaps them too.
  game::u64 frames_drawn = 0;
  DrawnFrameGate crowd_pass_gate;
  DrawnFrameGate crowd_pose_gate;
};

}  // namespace varlen::client
