#pragma once

// The effects a bus runs over its block, in list order: attenuation, six biquad filters, the
// classic reverb, a limiter and the stereo reverb. Each reads the bus's current half and
// writes the other; its running state carries over from block to block.
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-sound/dsp.hpp"
#include "torvu-sound/frame.hpp"
#include "torvu-sound/stereo_reverb.hpp"

namespace torvu::sound {

// Filter parameters are kept where the coefficients stay meaningful and stable.
inline constexpr f32 kMinCutoffHz = 1.0f;
inline constexpr f32 kMaxCutoffHz = 22000.0f;  // just below half the mixing rate
inline constexpr f32 kMinQuality = 0.01f;
inline constexpr f32 kMaxQuality = 100.0f;

struct Attenuate {
  f32 gain = 1.0f;

  void render(std::span<const Frame> input, std::span<Frame> output) const;
};

template <BiquadKind Kind>
class FilterEffect {
 public:
  static constexpr BiquadKind kKind = Kind;

  f32 cutoff_frequency_hz = 2200.0f;
  f32 gain = 1.0f;
  f32 quality = 0.5f;
  Biquad left;
  Biquad right;

  FilterEffect() : FilterEffect(2200.0f, 1.0f, 0.5f) {}
  // The cutoff is kept below half the mixing rate and the quality above zero.
  FilterEffect(f32 cutoff_hz, f32 gain, f32 quality);

  // Retune both sections, keeping their state (no click while playing).
  void set_cutoff_frequency_hz(f32 hz);
  void set_quality(f32 quality);
  void set_gain(f32 gain);

  void render(std::span<const Frame> input, std::span<Frame> output);
  // After loading: parameters brought into range; sections whose stored coefficients are not
  // finite or not stable are recomputed from them (their state cleared), the others kept.
  void repair();

 private:
  void retune();
};

using LowPassFilterEffect = FilterEffect<BiquadKind::LowPass>;
using HighPassFilterEffect = FilterEffect<BiquadKind::HighPass>;
using BandPassFilterEffect = FilterEffect<BiquadKind::BandPass>;
using AllPassFilterEffect = FilterEffect<BiquadKind::AllPass>;
using LowShelfFilterEffect = FilterEffect<BiquadKind::LowShelf>;
using HighShelfFilterEffect = FilterEffect<BiquadKind::HighShelf>;

// One channel of the classic reverb: eight parallel low-passed combs into four series all-passes.
class ChannelReverb {
 public:
  ChannelReverb(u32 stereo_spread, f32 fc, f32 decay_time);

  f32 feed(f32 x);

  f32 fc() const { return fc_; }
  u32 sample_rate() const { return sample_rate_; }
  u32 stereo_spread() const { return stereo_spread_; }
  const std::vector<LpfComb>& lp_fb_comb_filters() const { return lp_fb_comb_filters_; }

 private:
  f32 fc_;
  u32 sample_rate_ = 44100;
  u32 stereo_spread_;
  std::vector<LpfComb> lp_fb_comb_filters_;
  std::vector<AllPass> all_pass_filters_;
};

class Reverb {
 public:
  f32 dry = 1.0f;
  f32 wet = 1.0f;
  f32 decay_time = 2.0f;
  f32 fc = 0.25615f;
  ChannelReverb left{0, 0.25615f, 2.0f};
  ChannelReverb right{23, 0.25615f, 2.0f};

  void render(std::span<const Frame> input, std::span<Frame> output);
  // Decay at least 0.01 s, fc within 0..1, then silent channels built from the parameters.
  void rebuild();
};

class LimiterEffect {
 public:
  f32 input_gain_lin = 1.0f;
  f32 threshold_db = -3.0f;
  f32 ratio = 20.0f;
  f32 knee_db = 6.0f;
  f32 attack_secs = 0.0003f;
  f32 release_secs = 0.01f;
  f32 makeup_db = 0.0f;
  f32 attack_coeff = 0.9272002f;
  f32 release_coeff = 0.997735f;
  f32 makeup_lin = 1.0f;
  f32 envelope = 0.0f;
  // The largest gain reduction applied so far, in dB (positive); only grows.
  f32 peak_reduction_db_seen = 0.0f;
  f32 peak_input_seen = 0.0f;

  LimiterEffect() { recompute(); }

  // Setters keep the derived coefficients consistent.
  void set_input_gain_lin(f32 gain);
  void set_threshold_db(f32 db);
  void set_ratio(f32 ratio);  // at least 1
  void set_knee_db(f32 db);   // at least 0
  void set_attack_secs(f32 seconds);
  void set_release_secs(f32 seconds);
  void set_makeup_db(f32 db);

  void render(std::span<const Frame> input, std::span<Frame> output);
  // After loading: parameters into range; derived values that are not usable recomputed.
  void repair();

 private:
  void recompute();
  bool reported_non_finite_ = false;
};

class Effect {
 public:
  // Variants in discriminant order: the order fixes the saved "Id".
  using Variant = std::variant<Attenuate, Reverb, LowPassFilterEffect, HighPassFilterEffect, BandPassFilterEffect,
                               AllPassFilterEffect, LowShelfFilterEffect, HighShelfFilterEffect, LimiterEffect,
                               StereoReverb>;
  Variant value;

  Effect() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  Effect(T&& effect) : value(std::forward<T>(effect)) {}  // NOLINT(google-explicit-constructor)

  template <class T>
  T* get_if() {
    return std::get_if<T>(&value);
  }

  // Frames 0..min(input, output) of `output` are written.
  void render(std::span<const Frame> input, std::span<Frame> output);

  // "Id" then region "0" with the payload's fields; reading replaces the value by the default
  // of the stored variant, reads into it and brings what was read into range.
  VisitResult visit(std::string_view name, Visitor& visitor);
};

}  // namespace torvu::sound
