/*
 * Checks the signal building blocks one by one: delay line, one-pole, all-pass, comb and biquad
 * filters. They keep state and take one sample per feed call, so the tests push in an impulse, a
 * constant or a sine and compare the outputs that follow. The biquad tests also cover
 * coefficients, stability and saving.
 */
#include "torvu-sound/dsp.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu::sound {
namespace {

// The tolerance grows with the expected value but never falls below 1e-7. Without that floor an
// expected 0, such as b1 of the band-pass, would demand an exact match.
void expect_near_rel(f32 actual, f32 expected, f32 rel = 2e-6f) {
  EXPECT_NEAR(actual, expected, std::max(std::abs(expected) * rel, 1e-7f)) << "expected " << expected;
}

TEST(DelayLineTest, GivesBackWhatWasFedItsLengthAgo) {
  for (const usize len : {usize{1}, usize{3}}) {
    DelayLine line(len);
    // For length 3, feeding 1, 2, 3 returns three zeros and wraps the position to 0. Feeding 100
    // five times then returns 1, 2, 3, 100, 100.
    for (usize i = 0; i < len; ++i) EXPECT_EQ(line.feed(static_cast<f32>(i + 1)), 0.0f);
    EXPECT_EQ(line.pos(), 0u);
    for (usize i = 0; i < 5; ++i) EXPECT_EQ(line.feed(100.0f), static_cast<f32>(i < len ? i + 1 : 100));
    EXPECT_EQ(line.last(), 100.0f);
  }
}

TEST(OnePoleTest, CoefficientsFollowTheClampedCutoff) {
  struct Case {
    f32 fc;
    f32 b1;
  };
  // The cutoff is limited to 0..1, so -3 acts as 0 and 5 as 1. b1 is exp(-2π fc), which is 1 at 0
  // and about 0.001867 at 1. With a0 = 1 - b1 = 0 no input gets in.
  for (const Case c : {Case{0.0f, 1.0f}, Case{-3.0f, 1.0f}, Case{1.0f, 0.0018674428f}, Case{5.0f, 0.0018674428f}}) {
    OnePole pole(c.fc);
    expect_near_rel(pole.b1(), c.b1);
    expect_near_rel(pole.a0(), 1.0f - c.b1);
  }
  OnePole still(0.0f);
  EXPECT_EQ(still.feed(1.0f), 0.0f) << "fc 0 keeps its start value";
}

TEST(AllPassTest, ImpulseResponseUsesThePreviouslyReadSample) {
  const usize len = 4;
  AllPass all_pass(len, 0.5f);
  std::vector<f32> out{all_pass.feed(1.0f)};
  // The echo arrives at index 5 rather than 4, as the output uses the sample read one call
  // earlier. Its height is 1 - 0.5 × 0.5 = 0.75.
  for (usize i = 0; i < len + 1; ++i) out.push_back(all_pass.feed(0.0f));
  EXPECT_EQ(out, (std::vector<f32>{0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f}));
}

TEST(LpfCombTest, PassesItsFirstInputStraightThrough) {
  LpfComb comb(10, 0.25f, 0.8f);
  EXPECT_EQ(comb.feed(1.0f), 1.0f);
  EXPECT_EQ(comb.feed(0.0f), 0.0f);
}

TEST(BiquadTest, CookbookCoefficientsMatchTheReferenceValues) {
  struct Case {
    const char* name;
    BiquadKind kind;
    f32 hz;
    std::array<f32, 5> expected;  // b0 b1 b2 a1 a2
  };
  // At one frequency and quality the kinds share a1 and a2. A low-pass must let a constant through
  // unchanged: at 2200 Hz the b values sum to 0.0744816, and so does 1 + a1 + a2. The shelves at
  // gain 1 have b equal to 1, a1, a2, so they cancel out.
  const Case cases[] = {
      {"low-pass", BiquadKind::LowPass, 2200, {0.01862039f, 0.03724078f, 0.01862039f, -1.4541738f, 0.52865535f}},
      {"high-pass", BiquadKind::HighPass, 2200, {0.7457073f, -1.4914145f, 0.7457073f, -1.4541738f, 0.52865535f}},
      {"band-pass", BiquadKind::BandPass, 2200, {0.11783618f, 0.0f, -0.11783618f, -1.4541738f, 0.52865535f}},
      {"all-pass", BiquadKind::AllPass, 2200, {0.52865535f, -1.4541738f, 1.0f, -1.4541738f, 0.52865535f}},
      {"low shelf", BiquadKind::LowShelf, 2200, {1.0f, -1.4541738f, 0.52865535f, -1.4541738f, 0.52865535f}},
      {"high shelf", BiquadKind::HighShelf, 2200, {1.0f, -1.4541738f, 0.52865535f, -1.4541738f, 0.52865535f}},
      {"high-pass 100", BiquadKind::HighPass, 100, {0.98590302f, -1.97180605f, 0.98590302f, -1.97170603f, 0.97190607f}},
      {"low-pass 6000", BiquadKind::LowPass, 6000, {0.09794156f, 0.19588313f, 0.09794156f, -0.74817532f, 0.13994157f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Biquad b = Biquad::create(c.kind, c.hz / 44100.0f, 1.0f, 0.5f);
    const std::array<f32, 5> actual{b.b0, b.b1, b.b2, b.a1, b.a2};
    for (usize i = 0; i < 5; ++i) expect_near_rel(actual[i], c.expected[i], 1e-5f);
    EXPECT_TRUE(b.is_stable());
  }
}

TEST(BiquadTest, ShelvesAtUnitGainAreTheIdentity) {
  for (const BiquadKind kind : {BiquadKind::LowShelf, BiquadKind::HighShelf}) {
    Biquad b = Biquad::create(kind, 0.05f, 1.0f, 0.7f);
    for (int i = 0; i < 50; ++i) {
      const f32 x = std::sin(0.3f * static_cast<f32>(i));
      EXPECT_NEAR(b.feed(x), x, 1e-5f);
    }
  }
}

TEST(BiquadTest, RetuningKeepsTheStateAndLoadingRestoresIt) {
  Biquad b = Biquad::create(BiquadKind::LowPass, 0.05f, 1.0f, 0.5f);
  // Ten steps leave a state other than zero, so a reset inside tune would be noticed.
  for (int i = 0; i < 10; ++i) b.feed(1.0f);
  const f32 p1 = b.prev1;
  const f32 p2 = b.prev2;
  b.tune(BiquadKind::LowPass, 0.1f, 1.0f, 0.5f);
  EXPECT_EQ(b.prev1, p1);
  EXPECT_EQ(b.prev2, p2);

  Visitor writer;
  ASSERT_TRUE(b.visit("Filter", writer));
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  Biquad loaded;
  ASSERT_TRUE(loaded.visit("Filter", *reader));
  EXPECT_EQ(loaded, b);
}

TEST(BiquadTest, StepIsTransposedDirectFormTwo) {
  Biquad b{0.5f, 0.25f, 0.125f, -0.5f, 0.25f, 0.0f, 0.0f};
  // y = b0 x + p1; p1 = b1 x - a1 y + p2; p2 = b2 x - a2 y, by hand.
  EXPECT_EQ(b.feed(1.0f), 0.5f);
  EXPECT_EQ(b.prev1, 0.25f + 0.25f);
  EXPECT_EQ(b.prev2, 0.125f - 0.125f);
  EXPECT_EQ(b.feed(0.0f), 0.5f);
  // a2 is the product of the two poles. At 1.5 at least one lies outside the unit circle, and the
  // output would grow without bound.
  Biquad unstable{1.0f, 0.0f, 0.0f, 0.0f, 1.5f, 0.0f, 0.0f};
  EXPECT_FALSE(unstable.is_stable());
}

}  // namespace
}  // namespace torvu::sound
