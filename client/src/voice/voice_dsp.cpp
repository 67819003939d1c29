/*
 * Provides the filters and the rate converter for voice sound. `Biquad` coefficients are either
 * computed from a cutoff or given as ready constants, in both cases scaled so that a0 is 1.
 * `Resampler` and `SpatialPostFilter` carry their state from block to block, so a stream needs its
 * own instance and its blocks in order.
 */
#include "client/voice/voice_dsp.hpp"

#include <algorithm>
#include <numbers>

namespace varlen::client {

namespace voice_dsp_cpp {

struct Section {
  game::f32 cos_w, alpha;
};

// For 12 kHz at 48 kHz the angle is π/2, so `cos_w` is 0, and with a q of 0.7071 `alpha` is
// 0.7071.
Section section(game::f32 cutoff_hz, game::f32 q, game::f32 sample_rate) {
  const game::f32 w = 2.0f * std::numbers::pi_v<game::f32> * cutoff_hz / sample_rate;
  return {std::cos(w), std::sin(w) / (2.0f * q)};
}

Biquad normalised(game::f32 b0, game::f32 b1, game::f32 b2, game::f32 a0, game::f32 a1, game::f32 a2) {
  Biquad f;
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
  return f;
}

constexpr game::f32 kButterworthQ = 0.70710678f;

}  // namespace voice_dsp_cpp

Biquad Biquad::high_pass(game::f32 cutoff_hz, game::f32 q, game::f32 sample_rate) {
  const auto [c, alpha] = voice_dsp_cpp::section(cutoff_hz, q, sample_rate);
  return voice_dsp_cpp::normalised((1.0f + c) / 2.0f, -(1.0f + c), (1.0f + c) / 2.0f, 1.0f + alpha, -2.0f * c,
                                   1.0f - alpha);
}

Biquad Biquad::low_pass(game::f32 cutoff_hz, game::f32 q, game::f32 sample_rate) {
  const auto [c, alpha] = voice_dsp_cpp::section(cutoff_hz, q, sample_rate);
  return voice_dsp_cpp::normalised((1.0f - c) / 2.0f, 1.0f - c, (1.0f - c) / 2.0f, 1.0f + alpha, -2.0f * c,
                                   1.0f - alpha);
}

namespace voice_dsp_cpp {
// Takes coefficients already divided by a0. The outer two, b0 and b2, are equal in a second-order
// low or high pass, so one argument sets both.
Biquad fixed(game::f32 b0, game::f32 b1, game::f32 a1, game::f32 a2) {
  Biquad f;
  f.b0 = f.b2 = b0;
  f.b1 = b1;
  f.a1 = a1;
  f.a2 = a2;
  return f;
}
}  // namespace voice_dsp_cpp

Biquad capture_high_pass() { return voice_dsp_cpp::fixed(0.98621196f, -1.9724239f, -1.9722338f, 0.972614f); }
Biquad capture_low_pass() {
  return voice_dsp_cpp::fixed(0.22019471f, 0.44038942f, -0.30756626f, 0.18834515f);
}
Biquad meter_high_pass() { return voice_dsp_cpp::fixed(0.9636528f, -1.9273056f, -1.9259839f, 0.92862713f); }
Biquad meter_low_pass() { return voice_dsp_cpp::fixed(0.029954594f, 0.059909187f, -1.4542435f, 0.57406193f); }

// Linear interpolation between neighbouring input samples. `phase` is the place between
// `last_sample` and `s` in units of 1/`out_rate`: from 24000 to 48000 Hz each input gives t = 0
// and t = 0.5. When the rates differ, `in_rate` must be above zero, or the division fails.
void Resampler::process(std::span<const std::int16_t> block, std::vector<std::int16_t>& out) {
  out.clear();
  if (in_rate == out_rate) {
    out.assign(block.begin(), block.end());
    // Remembered so that a later change of rate interpolates from the right sample.
    if (!block.empty()) last_sample = block.back();
    return;
  }
  out.reserve(block.size() * out_rate / in_rate + 2);
  for (const std::int16_t s : block) {
    while (phase < out_rate) {
      const game::f32 t = static_cast<game::f32>(phase) / static_cast<game::f32>(out_rate);
      out.push_back(
          saturate_i16((1.0f - t) * static_cast<game::f32>(last_sample) + t * static_cast<game::f32>(s)));
      phase += in_rate;
    }
    phase -= out_rate;
    last_sample = s;
  }
}

// Two second-order sections in series, a high pass into a low pass, then a gain of 6. The history
// stays in floats; rounding and saturation touch the output alone.
void SpatialPostFilter::process(std::span<std::int16_t> block) {
  for (std::int16_t& sample : block) {
    const game::f32 x = sample;
    const game::f32 y = 0.87034f * x - 1.74067f * x1 + 0.87034f * x2 + 1.72378f * y1 - 0.75756f * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    const game::f32 z = 0.02162f * y + 0.04325f * u1 + 0.02162f * u2 + 1.54313f * z1 - 0.62963f * z2;
    u2 = u1;
    u1 = y;
    z2 = z1;
    z1 = z;
    sample = saturate_i16(6.0f * z);
  }
}

}  // namespace varlen::client
