/*
 * Processes stereo blocks for a bus: plain gain, second-order filters, a comb and all-pass reverb,
 * and a limiter, each one an alternative of the Effect variant. Effect::render forwards a block to
 * the active alternative, which reads the input span and writes the output span, and several of
 * them carry memory from block to block. Setters, repair() and rebuild() keep parameters within
 * usable ranges. Effect::visit stores an id and a payload, and after reading it repairs or
 * rebuilds the loaded effect where derived state depends on its parameters.
 */
#include "torvu-sound/effect.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "torvu-core/log.hpp"

namespace torvu::sound {

namespace effect_cpp {

// Delay lengths in samples for a spread of 0; ChannelReverb adds its spread to each of them.
constexpr std::array<u32, 8> kCombLengths{1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116};
constexpr std::array<u32, 4> kAllPassLengths{225, 556, 441, 341};
// Lower limit for attack and release, so that time_coeff() does not divide by zero.
constexpr f32 kMinTimeSecs = 1e-6f;

f32 cutoff_in_range(f32 hz, f32 fallback) {
  // Only NaN takes the fallback; an infinite value is clamped to the nearer limit.
  return std::isnan(hz) ? fallback : std::clamp(hz, kMinCutoffHz, kMaxCutoffHz);
}
f32 quality_in_range(f32 q, f32 fallback) { return std::isnan(q) ? fallback : std::clamp(q, kMinQuality, kMaxQuality); }
// An infinite gain has no sensible limit to clamp to, so it takes the fallback like NaN does. A
// negative gain becomes 0.
f32 gain_in_range(f32 gain, f32 fallback) { return std::isfinite(gain) ? std::max(gain, 0.0f) : fallback; }
f32 finite_or(f32 value, f32 fallback) { return std::isfinite(value) ? value : fallback; }
// The factor is chosen so that 1/e, about 37 %, of a difference remains after the given time. For
// a time of 100 samples it is exp(-0.01) = 0.990, and 0.990 to the power of 100 is about 0.37.
f32 time_coeff(f32 seconds) { return std::exp(-1.0f / (seconds * kSampleRate)); }

}  // namespace effect_cpp

using namespace effect_cpp;

void Attenuate::render(std::span<const Frame> input, std::span<Frame> output) const {
  // Frames of the output beyond the shorter length are not written.
  const usize n = std::min(input.size(), output.size());
  for (usize i = 0; i < n; ++i) output[i] = Frame{input[i].left * gain, input[i].right * gain};
}

// ---- Filters --------------------------------------------------------------------------------

template <BiquadKind Kind>
FilterEffect<Kind>::FilterEffect(f32 cutoff_hz, f32 gain_, f32 quality_)
    : cutoff_frequency_hz(cutoff_in_range(cutoff_hz, 2200.0f)),
      gain(gain_in_range(gain_, 1.0f)),
      quality(quality_in_range(quality_, 0.5f)) {
  // Built from the members, which have already been brought into range, not from the raw
  // arguments. The channels start out equal but need a section each, because every section
  // remembers its own past samples.
  left = Biquad::create(Kind, cutoff_frequency_hz / kSampleRate, gain, quality);
  right = left;
}

template <BiquadKind Kind>
void FilterEffect<Kind>::retune() {
  // Uses tune() and not create(), so the filters keep their memory while a parameter changes
  // during playback.
  left.tune(Kind, cutoff_frequency_hz / kSampleRate, gain, quality);
  right.tune(Kind, cutoff_frequency_hz / kSampleRate, gain, quality);
}

template <BiquadKind Kind>
void FilterEffect<Kind>::set_cutoff_frequency_hz(f32 hz) {
  // The present value is the fallback, so setting NaN changes nothing.
  cutoff_frequency_hz = cutoff_in_range(hz, cutoff_frequency_hz);
  retune();
}

template <BiquadKind Kind>
void FilterEffect<Kind>::set_quality(f32 q) {
  quality = quality_in_range(q, quality);
  retune();
}

template <BiquadKind Kind>
void FilterEffect<Kind>::set_gain(f32 g) {
  gain = gain_in_range(g, gain);
  retune();
}

template <BiquadKind Kind>
void FilterEffect<Kind>::render(std::span<const Frame> input, std::span<Frame> output) {
  const usize n = std::min(input.size(), output.size());
  for (usize i = 0; i < n; ++i) output[i] = Frame{left.feed(input[i].left), right.feed(input[i].right)};
}

template <BiquadKind Kind>
void FilterEffect<Kind>::repair() {
  // The parameters come first because a rebuilt section is made from them. A stable section keeps
  // its loaded coefficients and memory; an unstable one starts anew.
  cutoff_frequency_hz = cutoff_in_range(cutoff_frequency_hz, 2200.0f);
  quality = quality_in_range(quality, 0.5f);
  gain = gain_in_range(gain, 1.0f);
  for (Biquad* section : {&left, &right}) {
    if (!section->is_stable()) *section = Biquad::create(Kind, cutoff_frequency_hz / kSampleRate, gain, quality);
  }
}

// The member definitions are visible only in this source file, so each kind used elsewhere has to
// be instantiated here.
template class FilterEffect<BiquadKind::LowPass>;
template class FilterEffect<BiquadKind::HighPass>;
template class FilterEffect<BiquadKind::BandPass>;
template class FilterEffect<BiquadKind::AllPass>;
template class FilterEffect<BiquadKind::LowShelf>;
template class FilterEffect<BiquadKind::HighShelf>;

// ---- Classic reverb -------------------------------------------------------------------------

ChannelReverb::ChannelReverb(u32 stereo_spread, f32 fc, f32 decay_time) : fc_(fc), stereo_spread_(stereo_spread) {
  lp_fb_comb_filters_.reserve(kCombLengths.size());
  for (const u32 length : kCombLengths) {
    const u32 full = length + stereo_spread;
    // Picks the feedback so that the echo falls to 0.001 of its level, or -60 dB, within
    // decay_time, whatever the comb's length. A delay of 0.05 s with a decay of 2 s makes 40
    // rounds, so the factor is 0.001 to the power of 1/40, or 0.841.
    const f32 feedback = std::pow(0.001f, static_cast<f32>(full) / kSampleRate / decay_time);
    lp_fb_comb_filters_.emplace_back(full, fc, feedback);
  }
  all_pass_filters_.reserve(kAllPassLengths.size());
  for (const u32 length : kAllPassLengths) all_pass_filters_.emplace_back(length + stereo_spread, 0.5f);
}

f32 ChannelReverb::feed(f32 x) {
  // The input is scaled down by 24 because the outputs of all the combs are added together next.
  const f32 v = std::min(x * 0.041666668f, 1.0f);
  f32 s = 0.0f;
  // The combs run side by side on the same input, whereas each all-pass filter takes the result of
  // the one before.
  for (LpfComb& comb : lp_fb_comb_filters_) s += comb.feed(v);
  for (AllPass& all_pass : all_pass_filters_) s = all_pass.feed(s);
  return s;
}

void Reverb::render(std::span<const Frame> input, std::span<Frame> output) {
  const usize n = std::min(input.size(), output.size());
  for (usize i = 0; i < n; ++i) {
    const f32 in_l = input[i].left;
    const f32 in_r = input[i].right;
    // Both channels get the same mono sum; they differ only through the longer delays on the
    // right.
    const f32 m = (in_l + in_r) * 0.5f;
    const f32 l = left.feed(m);
    const f32 r = right.feed(m);
    // Here wet sets the width: 1 keeps the reverb channels apart and 0.5 makes both sides equal.
    // With wet 0.75, l = 0.4 and r = 0.2, the left side gets 0.3 + 0.05 = 0.35 and the right side
    // 0.1 + 0.15 = 0.25, before the dry part is added.
    output[i] = Frame{l * wet + r * (1.0f - wet) + in_l * dry, l * (1.0f - wet) + r * wet + in_r * dry};
  }
}

// Puts the parameters in range first, since the channels derive their feedback from them. Both
// channels are replaced, so any reverb still sounding is cut off.
void Reverb::rebuild() {
  dry = finite_or(dry, 1.0f);
  wet = finite_or(wet, 1.0f);
  decay_time = std::isnan(decay_time) ? 2.0f : std::max(decay_time, kMinDecayTime);
  fc = std::isnan(fc) ? 0.25615f : std::clamp(fc, 0.0f, 1.0f);
  left = ChannelReverb(0, fc, decay_time);
  // The 23 extra samples in each delay keep the right channel from repeating the left.
  right = ChannelReverb(23, fc, decay_time);
}

// ---- Limiter --------------------------------------------------------------------------------

void LimiterEffect::recompute() {
  attack_coeff = time_coeff(attack_secs);
  release_coeff = time_coeff(release_secs);
  // Decibels become a plain factor once here, not for each frame: 6 dB gives 10 to the power of
  // 0.3, about 2.0.
  makeup_lin = std::pow(10.0f, makeup_db / 20.0f);
}

void LimiterEffect::set_input_gain_lin(f32 gain) { input_gain_lin = gain_in_range(gain, input_gain_lin); }
void LimiterEffect::set_threshold_db(f32 db) { threshold_db = finite_or(db, threshold_db); }
// A ratio of 1 means no reduction. Infinity is let through on purpose of the test for NaN alone,
// and gives render() a slope of -1, which holds the level at the threshold.
void LimiterEffect::set_ratio(f32 value) { ratio = std::isnan(value) ? ratio : std::max(value, 1.0f); }
void LimiterEffect::set_knee_db(f32 db) { knee_db = std::isfinite(db) ? std::max(db, 0.0f) : knee_db; }
void LimiterEffect::set_attack_secs(f32 seconds) {
  attack_secs = std::isfinite(seconds) ? std::max(seconds, kMinTimeSecs) : attack_secs;
  // The coefficient has to follow the time at once, because render() reads only the coefficient.
  attack_coeff = time_coeff(attack_secs);
}
void LimiterEffect::set_release_secs(f32 seconds) {
  release_secs = std::isfinite(seconds) ? std::max(seconds, kMinTimeSecs) : release_secs;
  release_coeff = time_coeff(release_secs);
}
void LimiterEffect::set_makeup_db(f32 db) {
  makeup_db = finite_or(db, makeup_db);
  makeup_lin = std::pow(10.0f, makeup_db / 20.0f);
}

// Mends loaded values. The times and the makeup gain are settled first, as the derived
// coefficients may have to be recomputed from them; loaded coefficients that are usable are kept.
void LimiterEffect::repair() {
  input_gain_lin = gain_in_range(input_gain_lin, 1.0f);
  threshold_db = finite_or(threshold_db, -3.0f);
  ratio = std::isnan(ratio) ? 20.0f : std::max(ratio, 1.0f);
  knee_db = std::isfinite(knee_db) ? std::max(knee_db, 0.0f) : 6.0f;
  attack_secs = std::isfinite(attack_secs) ? std::max(attack_secs, kMinTimeSecs) : 0.0003f;
  release_secs = std::isfinite(release_secs) ? std::max(release_secs, kMinTimeSecs) : 0.01f;
  makeup_db = finite_or(makeup_db, 0.0f);
  // A coefficient of 1 would freeze the envelope, and a larger one would make it grow without end.
  const auto usable_coeff = [](f32 c) { return std::isfinite(c) && c >= 0.0f && c < 1.0f; };
  if (!usable_coeff(attack_coeff)) attack_coeff = time_coeff(attack_secs);
  if (!usable_coeff(release_coeff)) release_coeff = time_coeff(release_secs);
  if (!std::isfinite(makeup_lin) || makeup_lin < 0.0f) makeup_lin = std::pow(10.0f, makeup_db / 20.0f);
  if (!std::isfinite(envelope) || envelope < 0.0f) envelope = 0.0f;
  if (!std::isfinite(peak_reduction_db_seen) || peak_reduction_db_seen < 0.0f) peak_reduction_db_seen = 0.0f;
  if (!std::isfinite(peak_input_seen) || peak_input_seen < 0.0f) peak_input_seen = 0.0f;
}

// One envelope follows the louder channel and one gain is applied to both, so limiting does not
// shift the stereo image. The envelope carries over between blocks.
void LimiterEffect::render(std::span<const Frame> input, std::span<Frame> output) {
  constexpr f32 kClipStart = 0.9f;
  constexpr f32 kClipRange = 0.08855301f;
  const usize n = std::min(input.size(), output.size());
  for (usize i = 0; i < n; ++i) {
    const f32 xl = input[i].left * input_gain_lin;
    const f32 xr = input[i].right * input_gain_lin;
    if (!std::isfinite(xl) || !std::isfinite(xr)) {
      // A broken frame is dropped rather than let into the detector, which would stay broken.
      if (!reported_non_finite_) {
        reported_non_finite_ = true;
        Log::err(fmt::format(
            "Limiter::render: non-finite sample at the bus output — in_l={} in_r={} driven_l={} driven_r={} "
            "input_gain_lin={} envelope={}. Some upstream source is producing NaN/Inf: a source at the listener's "
            "exact position under the HRTF renderer, a zero pitch on a 3D source, a zero attenuation radius, a "
            "voice decoder underrun or a 2D source rendered spatially are the usual culprits. Such frames are "
            "silenced.",
            input[i].left, input[i].right, xl, xr, input_gain_lin, envelope));
      }
      output[i] = Frame{};
      continue;
    }
    const f32 peak = std::max(std::abs(xl), std::abs(xr));
    if (peak > peak_input_seen) peak_input_seen = peak;
    // A rising level uses the attack time, a falling one the release time. With a coefficient of
    // 0.9, an envelope of 0 and a peak of 1, the envelope moves to 0.1.
    const f32 c = peak > envelope ? attack_coeff : release_coeff;
    envelope = envelope * c + (1.0f - c) * peak;
    f32 r = 0.0f;
    // Near silence the logarithm would run towards minus infinity, so such levels get no
    // reduction.
    if (envelope > 1e-8f) {
      const f32 over = 20.0f * std::log10(envelope) - threshold_db;
      const f32 h = knee_db * 0.5f;
      // The slope is zero or negative: a ratio of 20 gives -0.95, so 6 dB above the threshold,
      // with a knee of 6 dB, is turned down by 5.7 dB.
      const f32 slope = 1.0f / ratio - 1.0f;
      if (over <= -h) {
        r = 0.0f;
      } else if (over >= h) {
        r = over * slope;
      } else {
        // A parabola joins the two straight parts: it is 0 at -h and equals h * slope at h. With a
        // knee of 6 dB and a ratio of 20, a level right at the threshold is lowered by 0.95 * 9 /
        // 12 = 0.71 dB. With a knee of 0 one of the earlier branches applies.
        r = slope * (over + h) * (over + h) / (2.0f * std::max(knee_db, 1e-6f));
      }
    }
    if (-r > peak_reduction_db_seen) peak_reduction_db_seen = -r;
    const f32 g = std::pow(10.0f, r / 20.0f) * makeup_lin;
    const auto clip = [](f32 y) {
      const f32 magnitude = std::abs(y);
      if (!(magnitude > kClipStart) && !std::isnan(y)) return y;
      // Above 0.9 the curve bends smoothly, starting with slope 1, and stays within 0.98855 in
      // size. An input of 1.2 comes out as about 0.988.
      return std::copysign(kClipStart + kClipRange * std::tanh((magnitude - kClipStart) / kClipRange), y);
    };
    output[i] = Frame{clip(xl * g), clip(xr * g)};
  }
}

// ---- The effect enumeration -----------------------------------------------------------------

void Effect::render(std::span<const Frame> input, std::span<Frame> output) {
  std::visit([&](auto& effect) { effect.render(input, output); }, value);
}

namespace effect_cpp {

template <class Filter>
VisitResult visit_filter(Filter& filter, Visitor& visitor) {
  TORVU_VISIT_TRY(torvu::visit("CutoffFrequencyHz", filter.cutoff_frequency_hz, visitor));
  TORVU_VISIT_TRY(torvu::visit("Gain", filter.gain, visitor));
  TORVU_VISIT_TRY(torvu::visit("Quality", filter.quality, visitor));
  TORVU_VISIT_TRY(filter.left.visit("Left", visitor));
  return filter.right.visit("Right", visitor);
}

VisitResult visit_payload(Attenuate& effect, Visitor& visitor) { return torvu::visit("Gain", effect.gain, visitor); }

VisitResult visit_payload(Reverb& effect, Visitor& visitor) {
  TORVU_VISIT_TRY(torvu::visit("Dry", effect.dry, visitor));
  TORVU_VISIT_TRY(torvu::visit("Wet", effect.wet, visitor));
  TORVU_VISIT_TRY(torvu::visit("DecayTime", effect.decay_time, visitor));
  TORVU_VISIT_TRY(torvu::visit("Fc", effect.fc, visitor));
  // The delay lines are not stored, so the channels are made again from the parameters just read.
  if (visitor.is_reading()) effect.rebuild();
  return {};
}

template <BiquadKind Kind>
VisitResult visit_payload(FilterEffect<Kind>& effect, Visitor& visitor) {
  TORVU_VISIT_TRY(visit_filter(effect, visitor));
  if (visitor.is_reading()) effect.repair();
  return {};
}

VisitResult visit_payload(LimiterEffect& effect, Visitor& visitor) {
  TORVU_VISIT_TRY(torvu::visit("InputGainLin", effect.input_gain_lin, visitor));
  TORVU_VISIT_TRY(torvu::visit("ThresholdDb", effect.threshold_db, visitor));
  TORVU_VISIT_TRY(torvu::visit("Ratio", effect.ratio, visitor));
  TORVU_VISIT_TRY(torvu::visit("KneeDb", effect.knee_db, visitor));
  TORVU_VISIT_TRY(torvu::visit("AttackSecs", effect.attack_secs, visitor));
  TORVU_VISIT_TRY(torvu::visit("ReleaseSecs", effect.release_secs, visitor));
  TORVU_VISIT_TRY(torvu::visit("MakeupDb", effect.makeup_db, visitor));
  // Derived values and the envelope are stored as well, so a loaded limiter goes on from where it
  // was; repair() then replaces the unusable ones.
  TORVU_VISIT_TRY(torvu::visit("AttackCoeff", effect.attack_coeff, visitor));
  TORVU_VISIT_TRY(torvu::visit("ReleaseCoeff", effect.release_coeff, visitor));
  TORVU_VISIT_TRY(torvu::visit("MakeupLin", effect.makeup_lin, visitor));
  TORVU_VISIT_TRY(torvu::visit("Envelope", effect.envelope, visitor));
  TORVU_VISIT_TRY(torvu::visit("PeakReductionDbSeen", effect.peak_reduction_db_seen, visitor));
  TORVU_VISIT_TRY(torvu::visit("PeakInputSeen", effect.peak_input_seen, visitor));
  if (visitor.is_reading()) effect.repair();
  return {};
}

VisitResult visit_payload(StereoReverb& effect, Visitor& visitor) {
  TORVU_VISIT_TRY(torvu::visit("Dry", effect.dry, visitor));
  TORVU_VISIT_TRY(torvu::visit("WetL", effect.wet_l, visitor));
  TORVU_VISIT_TRY(torvu::visit("WetR", effect.wet_r, visitor));
  TORVU_VISIT_TRY(torvu::visit("EarlyWetL", effect.early_wet_l, visitor));
  TORVU_VISIT_TRY(torvu::visit("EarlyWetR", effect.early_wet_r, visitor));
  TORVU_VISIT_TRY(torvu::visit("DecayTimeL", effect.decay_time_l, visitor));
  TORVU_VISIT_TRY(torvu::visit("DecayTimeR", effect.decay_time_r, visitor));
  TORVU_VISIT_TRY(torvu::visit("Fc", effect.fc, visitor));
  TORVU_VISIT_TRY(torvu::visit("PreDelaySamples", effect.pre_delay_samples, visitor));
  if (visitor.is_reading()) effect.rebuild();
  return {};
}

// Turns a run-time id into a compile-time index by trying the alternatives in turn: for id 2, I =
// 0 and 1 do not match and I = 2 is constructed. Since ids are variant positions, reordering the
// alternatives would change the meaning of saved data.
template <usize I = 0>
bool make_default(Effect::Variant& value, u32 id) {
  if constexpr (I < std::variant_size_v<Effect::Variant>) {
    if (id == I) {
      value.emplace<I>();
      return true;
    }
    return make_default<I + 1>(value, id);
  } else {
    return false;
  }
}

}  // namespace effect_cpp

VisitResult Effect::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // Built aside first, so an unknown id leaves the present effect in place.
    Variant fresh;
    if (!make_default(fresh, id)) {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `Effect`: `{}`", id)));
    }
    value = std::move(fresh);
  }
  auto payload = visitor.enter_region("0");
  if (!payload) return std::unexpected(std::move(payload).error());
  // The active alternative selects the payload overload, so on reading it must already be the one
  // the id names.
  return std::visit([&](auto& effect) { return visit_payload(effect, visitor); }, value);
}

}  // namespace torvu::sound
