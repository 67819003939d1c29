#pragma once

// The stereo reverb: pre-delay, six early reflections taken from the pre-delay history, two
// modulated diffusers and a late feedback delay network of eight modulated lines mixed by a
// Householder matrix.
#include <array>
#include <span>
#include <vector>

#include "torvu-sound/dsp.hpp"
#include "torvu-sound/frame.hpp"

namespace torvu::sound {

inline constexpr u32 kPreDelayLength = 22355;
inline constexpr u32 kMaxPreDelaySamples = 20000;
inline constexpr f32 kMinDecayTime = 0.01f;

struct PreDelay {
  SamplesContainer buf{std::vector<f32>(kPreDelayLength, 0.0f)};
  u32 pos = 0;
};

// A delay line whose length wanders around `base_len` by `depth` samples at an LFO rate.
struct ModulatedDelay {
  SamplesContainer buf;
  u32 pos = 0;
  u32 base_len = 0;
  f32 phase = 0.0f;
  f32 phase_inc = 0.0f;
  f32 depth = 0.0f;

  ModulatedDelay(u32 base_len, f32 depth, f32 rate_hz);
  // The input of about `base_len + depth * sin(phase)` calls ago, interpolated.
  f32 read() const;
  void write_and_advance(f32 x);
};

struct ModulatedAllPass {
  SamplesContainer buf;
  u32 pos = 0;
  u32 base_len = 0;
  f32 gain = 0.7f;
  f32 phase = 0.0f;
  f32 phase_inc = 0.0f;
  f32 depth = 0.0f;

  ModulatedAllPass(u32 base_len, f32 depth, f32 rate_hz);
  f32 feed(f32 x);
};

struct LateFDN {
  static constexpr usize kLines = 8;

  f32 fc;
  f32 decay_time_l;
  f32 decay_time_r;
  std::vector<ModulatedDelay> delays;
  std::vector<OnePole> damping;
  std::array<f32, kLines> feedback_gain{};
  std::vector<AllPass> out_allpasses_l;
  std::vector<AllPass> out_allpasses_r;

  LateFDN(f32 fc, f32 decay_time_l, f32 decay_time_r);
  // From the current decay times; the exponent uses each line's base length.
  void recompute_feedback_gains();
};

class StereoReverb {
 public:
  f32 dry = 1.0f;
  f32 wet_l = 0.1f;
  f32 wet_r = 0.1f;
  f32 early_wet_l = 0.15f;
  f32 early_wet_r = 0.15f;
  f32 decay_time_l = 1.0f;
  f32 decay_time_r = 1.0f;
  f32 fc = 0.13f;
  u32 pre_delay_samples = 882;  // 20 ms
  PreDelay pre_delay;
  ModulatedAllPass diff_mod{113, 12.0f, 0.15f};
  ModulatedAllPass diff_mod2{197, 8.4f, 0.1965f};
  LateFDN late{0.13f, 1.0f, 1.0f};

  StereoReverb() = default;

  void set_wet_l(f32 value);
  void set_wet_r(f32 value);
  void set_early_wet_l(f32 value);
  void set_early_wet_r(f32 value);
  // At least 0.01 s; the running network's gains follow at once.
  void set_decay_time_l(f32 seconds);
  void set_decay_time_r(f32 seconds);
  // Clamped to 0..1; the dampers keep their history.
  void set_fc(f32 fc);
  // At most 20 000 samples, which keeps the farthest tap inside the history.
  void set_pre_delay_samples(u32 samples);

  void render(std::span<const Frame> input, std::span<Frame> output);

  // Brings stored parameters into range and rebuilds silent internals (after loading).
  void rebuild();
};

}  // namespace torvu::sound
