#pragma once

// The signal pieces of voice chat: second-order filter sections, the linear resampler of the
// capture path, the spatial-voice post-filter and the float to 16-bit conversion every path
// ends in.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

// Clamped to the 16-bit range and truncated toward zero; NaN, which no clamp catches, is 0.
inline std::int16_t saturate_i16(game::f32 v) {
  if (std::isnan(v)) return 0;
  if (v <= -32768.0f) return -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<std::int16_t>(v);
}

// Transposed direct form II; coefficients already divided by a0.
struct Biquad {
  game::f32 b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  game::f32 z1 = 0.0f, z2 = 0.0f;

  game::f32 process(game::f32 x) {
    const game::f32 y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }

  // The audio cookbook's Butterworth-style sections, evaluated in single precision.
  static Biquad high_pass(game::f32 cutoff_hz, game::f32 q, game::f32 sample_rate);
  static Biquad low_pass(game::f32 cutoff_hz, game::f32 q, game::f32 sample_rate);
};

// 150 Hz high-pass and 10 kHz low-pass at 48 kHz, on 16-bit-scale samples of the capture.
Biquad capture_high_pass();
Biquad capture_low_pass();
// 400 Hz high-pass and 3 kHz low-pass at 48 kHz, on normalised samples of the level meter.
Biquad meter_high_pass();
Biquad meter_low_pass();

// Linear interpolation from the device rate to 48 kHz; the output lags the input by one sample.
struct Resampler {
  game::u64 phase = 0;
  game::u32 in_rate = 48000;
  game::u32 out_rate = 48000;
  std::int16_t last_sample = 0;

  Resampler(game::u32 in, game::u32 out) : in_rate(in), out_rate(out) {}
  // Appends the resampled `block` to `out` (cleared first). Both rates must be above 0.
  void process(std::span<const std::int16_t> block, std::vector<std::int16_t>& out);
};

// The band-pass (about 1.5-2.5 kHz, 6x make-up) that makes spatial voice sound like a radio
// heard across the room; direct form I, its state runs on across the blocks of one stream.
struct SpatialPostFilter {
  game::f32 x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // high-pass section
  game::f32 u1 = 0, u2 = 0, z1 = 0, z2 = 0;  // low-pass section
  void process(std::span<std::int16_t> block);
};

}  // namespace varlen::client
