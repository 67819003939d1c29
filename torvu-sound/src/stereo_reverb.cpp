/*
 * Adds a stereo reverb to a stream of frames, one frame at a time. render mixes the input to mono
 * into a pre-delay history, takes the early reflections from it, and sends the signal through two
 * modulated all-pass filters into eight late delay lines that feed back into each other. Even
 * lines make the left tail and odd lines the right. The filters and lines keep state between
 * calls, so blocks must be rendered in order; the setters leave that state in place, while rebuild
 * clears it.
 */
#include "torvu-sound/stereo_reverb.hpp"

#include <algorithm>
#include <cmath>

namespace torvu::sound {

namespace stereo_reverb_cpp {

struct LineSpec {
  u32 base_len;
  f32 rate_hz;
};
// The position in the table decides the side: even rows use the left decay time and are heard on
// the left, odd rows on the right. The lengths are different primes, so the echoes of two lines
// seldom fall together.
constexpr std::array<LineSpec, LateFDN::kLines> kLateLines{{{1109, 0.23f},
                                                             {1259, 0.29f},
                                                             {1409, 0.31f},
                                                             {1571, 0.41f},
                                                             {1693, 0.47f},
                                                             {1879, 0.53f},
                                                             {2039, 0.61f},
                                                             {2179, 0.71f}}};
constexpr f32 kLateDepth = 8.0f;

struct Tap {
  u32 offset;
  f32 left;
  f32 right;
};
// The louder side alternates from tap to tap, which spreads the early reflections across the
// stereo image.
constexpr std::array<Tap, 6> kEarlyTaps{{{487, 0.9f, 0.35f},
                                         {751, 0.3f, 0.95f},
                                         {1013, 0.8f, 0.4f},
                                         {1367, 0.4f, 0.85f},
                                         {1811, 0.7f, 0.45f},
                                         {2339, 0.5f, 0.7f}}};

// Infinity falls back here instead of being clamped, whereas decay_or rejects only NaN and has no
// upper limit.
f32 unit_or(f32 value, f32 fallback) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : fallback; }
f32 decay_or(f32 value, f32 fallback) {
  if (std::isnan(value)) return fallback;
  return std::max(value, kMinDecayTime);
}

// Room for the longest swing plus the second sample that interpolation reads: 1109 with depth 8
// gives 1119.
u32 buffer_len(u32 base_len, f32 depth) {
  return base_len + static_cast<u32>(std::ceil(std::max(depth, 0.0f))) + 2;
}

// Shared by the diffusers and the late lines.
f32 modulated_read(const std::vector<f32>& buf, u32 pos, u32 base_len, f32 depth, f32 phase) {
  const u32 length = static_cast<u32>(buf.size());
  // With 1119 samples the delay ends at 1117, so the older neighbour at 1118 is still inside the
  // buffer. The lower bound of 1 is the newest sample, since pos is the slot to be written next.
  const f32 d = std::clamp(static_cast<f32>(base_len) + depth * std::sin(phase), 1.0f, static_cast<f32>(length - 2));
  const u32 i = static_cast<u32>(std::floor(d));
  const f32 f = d - static_cast<f32>(i);
  // length is added first so that the unsigned subtraction cannot go below zero.
  const u32 a = (pos + length - i) % length;
  const u32 b = (pos + length - i - 1) % length;
  return (1.0f - f) * buf[a] + f * buf[b];
}

void advance(u32& pos, u32 length, f32& phase, f32 phase_inc) {
  pos = (pos + 1) % length;
  phase += phase_inc;
  // One subtraction is enough as long as a step is shorter than a full turn. Keeping the phase
  // small preserves the precision of the sine.
  if (phase > kTwoPi) phase -= kTwoPi;
}

}  // namespace stereo_reverb_cpp

using namespace stereo_reverb_cpp;

ModulatedDelay::ModulatedDelay(u32 base_len_, f32 depth_, f32 rate_hz)
    : buf{std::vector<f32>(buffer_len(base_len_, depth_), 0.0f)},
      base_len(base_len_),
      phase_inc(rate_hz * kTwoPi / kSampleRate),
      depth(depth_) {}

f32 ModulatedDelay::read() const { return modulated_read(buf.samples, pos, base_len, depth, phase); }

// Call once per frame and after read, which expects pos to be the slot not yet written.
void ModulatedDelay::write_and_advance(f32 x) {
  buf.samples[pos] = x;
  advance(pos, static_cast<u32>(buf.samples.size()), phase, phase_inc);
}

ModulatedAllPass::ModulatedAllPass(u32 base_len_, f32 depth_, f32 rate_hz)
    : buf{std::vector<f32>(buffer_len(base_len_, depth_), 0.0f)},
      base_len(base_len_),
      phase_inc(rate_hz * kTwoPi / kSampleRate),
      depth(depth_) {}

// Schroeder all-pass: while the delay stands still, every frequency passes at the same level and
// only its timing is smeared.
f32 ModulatedAllPass::feed(f32 x) {
  const f32 delayed = modulated_read(buf.samples, pos, base_len, depth, phase);
  const f32 v = x - gain * delayed;
  buf.samples[pos] = v;
  advance(pos, static_cast<u32>(buf.samples.size()), phase, phase_inc);
  return delayed + gain * v;
}

LateFDN::LateFDN(f32 fc_, f32 decay_time_l_, f32 decay_time_r_)
    : fc(fc_), decay_time_l(decay_time_l_), decay_time_r(decay_time_r_) {
  delays.reserve(kLines);
  damping.reserve(kLines);
  for (const LineSpec& line : kLateLines) {
    delays.emplace_back(line.base_len, kLateDepth, line.rate_hz);
    damping.emplace_back(fc);
  }
  recompute_feedback_gains();
  // Each right filter is 23 samples longer than its left partner, which keeps the two tails from
  // sounding alike.
  for (const usize len : {227, 337, 443}) out_allpasses_l.emplace_back(len, 0.7f);
  for (const usize len : {250, 360, 466}) out_allpasses_r.emplace_back(len, 0.7f);
}

void LateFDN::recompute_feedback_gains() {
  for (usize n = 0; n < kLines; ++n) {
    const f32 d = n % 2 == 0 ? decay_time_l : decay_time_r;
    // A signal falls to 0.001, or -60 dB, after d seconds. A line one tenth as long as the decay
    // time gets about 0.501 per pass, and ten passes multiply to 0.001. d must be above zero,
    // which decay_or ensures.
    feedback_gain[n] = std::pow(0.001f, static_cast<f32>(kLateLines[n].base_len) / kSampleRate / d);
  }
}

void StereoReverb::set_wet_l(f32 value) { wet_l = unit_or(value, wet_l); }
void StereoReverb::set_wet_r(f32 value) { wet_r = unit_or(value, wet_r); }
void StereoReverb::set_early_wet_l(f32 value) { early_wet_l = unit_or(value, early_wet_l); }
void StereoReverb::set_early_wet_r(f32 value) { early_wet_r = unit_or(value, early_wet_r); }

void StereoReverb::set_decay_time_l(f32 seconds) {
  decay_time_l = decay_or(seconds, decay_time_l);
  // The value is kept in both objects: late computes its gains from its own copy, and rebuild
  // creates a new late from this one.
  late.decay_time_l = decay_time_l;
  late.recompute_feedback_gains();
}

void StereoReverb::set_decay_time_r(f32 seconds) {
  decay_time_r = decay_or(seconds, decay_time_r);
  late.decay_time_r = decay_time_r;
  late.recompute_feedback_gains();
}

void StereoReverb::set_fc(f32 value) {
  fc = unit_or(value, fc);
  late.fc = fc;
  // Only the coefficients change: the dampers keep their history.
  for (OnePole& damper : late.damping) damper.set_fc(fc);
}

void StereoReverb::set_pre_delay_samples(u32 samples) { pre_delay_samples = std::min(samples, kMaxPreDelaySamples); }

void StereoReverb::render(std::span<const Frame> input, std::span<Frame> output) {
  // Output frames beyond the shorter span are left untouched.
  const usize n = std::min(input.size(), output.size());
  std::array<f32, LateFDN::kLines> o{};
  for (usize frame = 0; frame < n; ++frame) {
    const f32 in_l = input[frame].left;
    const f32 in_r = input[frame].right;
    std::vector<f32>& history = pre_delay.buf.samples;
    history[pre_delay.pos] = (in_l + in_r) * 0.5f;
    pre_delay.pos = (pre_delay.pos + 1) % kPreDelayLength;
    const auto tap = [&](u32 k) {
      return history[(pre_delay.pos + kPreDelayLength - ((pre_delay_samples + k) % kPreDelayLength)) %
                     kPreDelayLength];
    };
    const f32 s = tap(0);
    f32 early_l = 0.0f;
    f32 early_r = 0.0f;
    for (const Tap& t : kEarlyTaps) {
      const f32 v = tap(t.offset);
      early_l += v * t.left;
      early_r += v * t.right;
    }
    // The divisor is the number of early taps and has to change with the table.
    early_l /= 6.0f;
    early_r /= 6.0f;

    const f32 u = diff_mod.feed(s);
    const f32 w = diff_mod2.feed(u);

    f32 sum = 0.0f;
    for (usize i = 0; i < LateFDN::kLines; ++i) {
      o[i] = late.delays[i].read();
      sum += o[i];
    }
    // A Householder reflection, where 0.25 is 2 divided by the eight lines. It mixes the lines
    // without changing their energy: a lone 1 becomes 0.75 and seven times -0.25, whose squares
    // again add up to 1. All lines must be read before this, hence the separate loops.
    for (usize i = 0; i < LateFDN::kLines; ++i) o[i] -= 0.25f * sum;
    for (usize i = 0; i < LateFDN::kLines; ++i) {
      const f32 lp = late.damping[i].feed(o[i]);
      // The alternating sign feeds the left and right lines in opposite phase.
      const f32 c = i % 2 == 0 ? 0.05f : -0.05f;
      late.delays[i].write_and_advance(lp * late.feedback_gain[i] + c * w);
    }
    f32 late_l = 0.35f * (((o[0] + o[2]) + o[4]) + o[6]);
    f32 late_r = 0.35f * (((o[1] + o[3]) + o[5]) + o[7]);
    for (AllPass& ap : late.out_allpasses_l) late_l = ap.feed(late_l);
    for (AllPass& ap : late.out_allpasses_r) late_r = ap.feed(late_r);

    // The input samples were copied at the top of the loop, so input and output may be the same
    // span.
    output[frame].left = wet_l * late_l + (early_l * (early_wet_l * 2.67f) + in_l * dry);
    output[frame].right = wet_r * late_r + (early_r * (early_wet_r * 2.67f) + in_r * dry);
  }
}

// Repairs the parameters, then creates all delay state anew, which cuts off any tail still
// sounding. The parameters come first because LateFDN derives its damping and gains from them on
// construction.
void StereoReverb::rebuild() {
  if (!std::isfinite(dry)) dry = 1.0f;
  wet_l = unit_or(wet_l, 0.1f);
  wet_r = unit_or(wet_r, 0.1f);
  early_wet_l = unit_or(early_wet_l, 0.15f);
  early_wet_r = unit_or(early_wet_r, 0.15f);
  decay_time_l = decay_or(decay_time_l, 1.0f);
  decay_time_r = decay_or(decay_time_r, 1.0f);
  fc = unit_or(fc, 0.13f);
  pre_delay_samples = std::min(pre_delay_samples, kMaxPreDelaySamples);
  pre_delay = PreDelay{};
  diff_mod = ModulatedAllPass(113, 12.0f, 0.15f);
  diff_mod2 = ModulatedAllPass(197, 8.4f, 0.1965f);
  late = LateFDN(fc, decay_time_l, decay_time_r);
}

}  // namespace torvu::sound
