#pragma once

// Signal-processing blocks at the engine's fixed 44 100 Hz: delay lines, a one-pole low-pass, a
// Schroeder all-pass, a low-passed feedback comb and a biquad. One sample per call, one channel
// per instance; nothing allocates after construction.
#include <string>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu::sound {

inline constexpr f32 kSampleRate = 44100.0f;
inline constexpr f32 kTwoPi = 6.2831855f;

struct SamplesContainer {
  std::vector<f32> samples;

  // SamplesContainer([...])
  std::string debug() const;
};

class DelayLine {
 public:
  // `len` zero samples; a length of 0 cannot be fed (no owner builds one).
  explicit DelayLine(usize len) : samples_{std::vector<f32>(len, 0.0f)} {}

  // Gives the sample fed `len` calls ago and stores `x` in its place.
  f32 feed(f32 x) {
    last_ = samples_.samples[pos_];
    samples_.samples[pos_] = x;
    const u32 next = pos_ + 1;
    pos_ = next < samples_.samples.size() ? next : next - static_cast<u32>(samples_.samples.size());
    return last_;
  }
  f32 last() const { return last_; }
  u32 pos() const { return pos_; }
  usize len() const { return samples_.samples.size(); }

 private:
  SamplesContainer samples_;
  f32 last_ = 0.0f;
  u32 pos_ = 0;
};

class OnePole {
 public:
  // `fc` is a fraction of the sample rate, clamped to 0..1 for the coefficients.
  explicit OnePole(f32 fc) { set_fc(fc); }

  void set_fc(f32 fc);
  f32 feed(f32 x) {
    last_ = x * a0_ + last_ * b1_;
    return last_;
  }
  f32 a0() const { return a0_; }
  f32 b1() const { return b1_; }
  f32 last() const { return last_; }

 private:
  f32 a0_ = 1.0f;
  f32 b1_ = 0.0f;
  f32 last_ = 0.0f;
};

class AllPass {
 public:
  AllPass(usize len, f32 gain) : delay_line_(len), gain_(gain) {}

  // Uses the sample read back by the previous call.
  f32 feed(f32 x) {
    const f32 o = delay_line_.last();
    const f32 v = x - gain_ * o;
    delay_line_.feed(v);
    return o + gain_ * v;
  }
  f32 gain() const { return gain_; }

 private:
  DelayLine delay_line_;
  f32 gain_;
};

class LpfComb {
 public:
  LpfComb(usize len, f32 fc, f32 feedback) : delay_line_(len), low_pass_(fc), feedback_(feedback) {}

  f32 feed(f32 x) {
    const f32 d = low_pass_.feed(delay_line_.last());
    const f32 y = x + feedback_ * d;
    delay_line_.feed(y);
    return y;
  }
  f32 feedback() const { return feedback_; }

 private:
  DelayLine delay_line_;
  OnePole low_pass_;
  f32 feedback_;
};

enum class BiquadKind : u8 { LowPass, HighPass, BandPass, AllPass, LowShelf, HighShelf };

// Transposed direct form II; coefficients are normalised by the leading denominator term.
struct Biquad {
  f32 b0 = 1.0f;
  f32 b1 = 0.0f;
  f32 b2 = 0.0f;
  f32 a1 = 0.0f;
  f32 a2 = 0.0f;
  f32 prev1 = 0.0f;
  f32 prev2 = 0.0f;

  // `fc` is the cutoff as a fraction of the sample rate (cutoff_hz / 44100).
  static Biquad create(BiquadKind kind, f32 fc, f32 gain, f32 quality);
  // New coefficients, same state: a filter retuned while running does not click.
  void tune(BiquadKind kind, f32 fc, f32 gain, f32 quality);

  f32 feed(f32 x) {
    const f32 y = b0 * x + prev1;
    prev1 = b1 * x - a1 * y + prev2;
    prev2 = b2 * x - a2 * y;
    return y;
  }

  // Finite coefficients and state, with both poles inside the unit circle.
  bool is_stable() const;

  // "B0", "B1", "B2", "A1", "A2", "Prev1", "Prev2".
  VisitResult visit(std::string_view name, Visitor& visitor);

  friend bool operator==(const Biquad&, const Biquad&) = default;
};

}  // namespace torvu::sound
