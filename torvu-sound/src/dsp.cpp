/*
 * Computes the coefficients of one-pole and second-order filters and checks and stores the latter.
 * Frequencies are fractions of the sample rate, so callers divide hertz by it first. Biquad::tune
 * changes coefficients only, while create() starts from a new filter; the effects use the first
 * for live changes and the second to replace a section that fails is_stable().
 */
#include "torvu-sound/dsp.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

namespace torvu::sound {

std::string SamplesContainer::debug() const {
  std::string out = "SamplesContainer([";
  for (usize i = 0; i < samples.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{}", samples[i]);
  }
  return out + "])";
}

void OnePole::set_fc(f32 fc) {
  // The two coefficients add up to 1. An fc of 0.25 gives b1_ = exp(-1.5708) = 0.208 and a0_ =
  // 0.792.
  b1_ = std::exp(-kTwoPi * std::clamp(fc, 0.0f, 1.0f));
  a0_ = 1.0f - b1_;
}

Biquad Biquad::create(BiquadKind kind, f32 fc, f32 gain, f32 quality) {
  Biquad biquad;
  biquad.tune(kind, fc, gain, quality);
  return biquad;
}

// prev1 and prev2 are left alone, so a running filter can be retuned without losing its memory.
// The quality is a divisor and must not be zero; the gain matters only to the shelves.
void Biquad::tune(BiquadKind kind, f32 fc, f32 gain, f32 quality) {
  const f32 w0 = fc * kTwoPi;
  const f32 c = std::cos(w0);
  const f32 s = std::sin(w0);
  const f32 alpha = s / (quality * 2.0f);
  // The first four kinds share these denominator terms, while the shelves replace all of them.
  f32 rb0 = 1.0f, rb1 = 0.0f, rb2 = 0.0f, ra0 = 1.0f + alpha, ra1 = -2.0f * c, ra2 = 1.0f - alpha;
  switch (kind) {
    case BiquadKind::LowPass:
      // With fc 0.25 and quality 0.5, alpha is 1 and ra0 is 2, so b0, b1 and b2 become 0.25, 0.5
      // and 0.25: they sum to 1 and a constant signal passes unchanged.
      rb0 = (1.0f - c) / 2.0f;
      rb1 = 1.0f - c;
      rb2 = (1.0f - c) / 2.0f;
      break;
    case BiquadKind::HighPass:
      rb0 = (1.0f + c) / 2.0f;
      rb1 = -(1.0f + c);
      rb2 = (1.0f + c) / 2.0f;
      break;
    case BiquadKind::BandPass:
      // Scaled by s rather than alpha, so the gain at the centre equals the quality.
      rb0 = s / 2.0f;
      rb1 = 0.0f;
      rb2 = -s / 2.0f;
      break;
    case BiquadKind::AllPass:
      // The numerator is the denominator in reverse order, which changes phase but not level.
      rb0 = 1.0f - alpha;
      rb1 = -2.0f * c;
      rb2 = 1.0f + alpha;
      break;
    case BiquadKind::LowShelf:
    case BiquadKind::HighShelf: {
      // Cookbook shelves with the amplitude taken from the linear gain: gain 1 is the identity.
      const f32 a = std::sqrt(std::max(gain, 0.0f));
      const f32 root = 2.0f * std::sqrt(a) * alpha;
      if (kind == BiquadKind::LowShelf) {
        rb0 = a * ((a + 1.0f) - (a - 1.0f) * c + root);
        rb1 = 2.0f * a * ((a - 1.0f) - (a + 1.0f) * c);
        rb2 = a * ((a + 1.0f) - (a - 1.0f) * c - root);
        ra0 = (a + 1.0f) + (a - 1.0f) * c + root;
        ra1 = -2.0f * ((a - 1.0f) + (a + 1.0f) * c);
        ra2 = (a + 1.0f) + (a - 1.0f) * c - root;
      } else {
        rb0 = a * ((a + 1.0f) + (a - 1.0f) * c + root);
        rb1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c);
        rb2 = a * ((a + 1.0f) + (a - 1.0f) * c - root);
        ra0 = (a + 1.0f) - (a - 1.0f) * c + root;
        ra1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * c);
        ra2 = (a + 1.0f) - (a - 1.0f) * c - root;
      }
      break;
    }
  }
  // Dividing by ra0 makes the leading denominator term 1, so it needs no field.
  b0 = rb0 / ra0;
  b1 = rb1 / ra0;
  b2 = rb2 / ra0;
  a1 = ra1 / ra0;
  a2 = ra2 / ra0;
}

bool Biquad::is_stable() const {
  // The memories are checked too, since one NaN there would keep circulating through the feedback.
  for (const f32 v : {b0, b1, b2, a1, a2, prev1, prev2}) {
    if (!std::isfinite(v)) return false;
  }
  // The stability triangle of a second-order section.
  return std::abs(a2) < 1.0f && std::abs(a1) < 1.0f + a2;
}

VisitResult Biquad::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("B0", b0, visitor));
  TORVU_VISIT_TRY(torvu::visit("B1", b1, visitor));
  TORVU_VISIT_TRY(torvu::visit("B2", b2, visitor));
  TORVU_VISIT_TRY(torvu::visit("A1", a1, visitor));
  TORVU_VISIT_TRY(torvu::visit("A2", a2, visitor));
  TORVU_VISIT_TRY(torvu::visit("Prev1", prev1, visitor));
  return torvu::visit("Prev2", prev2, visitor);
}

}  // namespace torvu::sound
