#pragma once

// The listening check of the spatial mix: armed for the "spatial_audio_test" scenario, switched
// by a key, stepped by the frame pass, which plays test sounds around the listener in one of four
// modes.
#include <string>

#include "game/scalars.hpp"

namespace varlen::client {

enum class ProbeMode : game::u8 { DirectOnly, DirectReverb, ReverbOnly, Occlusion };

struct SpatialAudioProbe {
  std::string status = "SPATIAL AUDIO PROBE  |  starting\u2026";
  game::u64 step = 0;
  game::u64 last_step_frame = 0;
  game::f32 distance = 6.0f;  // metres from the listener
  game::f32 azimuth = 0.0f;
  game::f32 height = 1.3f;
  ProbeMode mode = ProbeMode::DirectOnly;
  bool enabled = false;
  game::u8 sweep = 0;
};

}  // namespace varlen::client
