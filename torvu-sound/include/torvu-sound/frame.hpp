#pragma once

#include <span>

#include "torvu-core/types.hpp"

namespace torvu::sound {

// One stereo frame, left first; a block of frames is laid out as interleaved f32 samples.
struct Frame {
  f32 left = 0.0f;
  f32 right = 0.0f;

  friend bool operator==(const Frame&, const Frame&) = default;
};
static_assert(sizeof(Frame) == 2 * sizeof(f32));

// The engine's fixed mixing rate in frames per second.
inline constexpr usize kMixingRate = 44100;

}  // namespace torvu::sound
