/*
 * Adds up frame time while the drawn count stands still, then pays out the whole sum at once.
 */
#include "client/state/run/frame_stats.hpp"

#include <utility>

namespace varlen::client {

std::optional<game::f32> DrawnFrameGate::open(game::u64 frames_drawn, game::f32 dt) {
  owed += dt;
  if (frames_drawn != 0 && frames_drawn == drawn && owed < kMostOwed) return std::nullopt;
  drawn = frames_drawn;
  return std::exchange(owed, 0.0f);
}

}  // namespace varlen::client
