/*
 * Renders known signals through the stereo reverb and compares frames, gains and buffer sizes with
 * values worked out from its delay lengths at 44100 Hz. Setter tests also read the late network's
 * coefficients, because a changed parameter must reach them at once.
 */
#include "torvu-sound/stereo_reverb.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace torvu::sound {
namespace {

TEST(StereoReverbTest, AnImpulseGivesTheDryFrameThenTheFirstEarlyReflection) {
  StereoReverb reverb;
  std::vector<Frame> input(2000);
  input[0] = Frame{1.0f, 1.0f};
  std::vector<Frame> output(input.size());
  reverb.render(input, output);
  EXPECT_EQ(output[0], (Frame{1.0f, 1.0f}));
  for (usize i = 1; i < 1368; ++i) ASSERT_EQ(output[i], Frame{}) << i;
  // About 0.0601 on the left and 0.0234 on the right: the first tap leans left.
  EXPECT_NEAR(output[1368].left, 0.9f / 6.0f * 0.15f * 2.67f, 1e-6f);
  EXPECT_NEAR(output[1368].right, 0.35f / 6.0f * 0.15f * 2.67f, 1e-6f);
  for (usize i = 1369; i < 1982 && i < output.size(); ++i) {
    if (i == 1632 || i == 1894) continue;  // the next early taps
    EXPECT_EQ(output[i], Frame{}) << "no late tail before frame 1982: " << i;
  }
}

TEST(StereoReverbTest, SilenceStaysSilentAndDryOnlyIsACopy) {
  StereoReverb reverb;
  // Filled with ones so that render must overwrite the output, not add to it.
  std::vector<Frame> output(5000, Frame{1.0f, 1.0f});
  reverb.render(std::vector<Frame>(5000), output);
  for (const Frame& f : output) ASSERT_EQ(f, Frame{});
  StereoReverb dry;
  dry.set_wet_l(0.0f);
  dry.set_wet_r(0.0f);
  dry.set_early_wet_l(0.0f);
  dry.set_early_wet_r(0.0f);
  dry.dry = 0.5f;
  std::vector<Frame> input;
  for (int i = 0; i < 3000; ++i) input.push_back(Frame{std::sin(0.01f * i), std::cos(0.02f * i)});
  std::vector<Frame> out(input.size());
  dry.render(input, out);
  for (usize i = 0; i < input.size(); ++i) ASSERT_EQ(out[i], (Frame{input[i].left * 0.5f, input[i].right * 0.5f}));
}

TEST(StereoReverbTest, SettersClampAndKeepTheNetworkConsistent) {
  StereoReverb reverb;
  EXPECT_NEAR(reverb.late.feedback_gain[0], 0.84054f, 1e-5f);
  reverb.set_pre_delay_samples(30000);
  EXPECT_EQ(reverb.pre_delay_samples, 20000u);
  // Zero is raised to 0.01 s, or 441 samples, which keeps the divisor in the gain's exponent above
  // zero.
  reverb.set_decay_time_l(0.0f);
  EXPECT_EQ(reverb.decay_time_l, 0.01f);
  EXPECT_NEAR(reverb.late.feedback_gain[0], std::pow(0.001f, 1109.0f / 441.0f), 1e-7f);
  // Still the gain for a 1 s decay: the left setter must not touch this line.
  EXPECT_NEAR(reverb.late.feedback_gain[1], 0.001f * 0.0f + std::pow(0.001f, 1259.0f / 44100.0f), 1e-6f);
  reverb.set_fc(2.0f);
  EXPECT_EQ(reverb.fc, 1.0f);
  // exp(-2π) = 0.0018674, computed from the clamped cutoff of 1, not from 2.
  EXPECT_NEAR(reverb.late.damping[3].b1(), 0.0018674428f, 1e-7f);
  reverb.set_wet_l(std::numeric_limits<f32>::quiet_NaN());
  EXPECT_EQ(reverb.wet_l, 0.1f) << "not a number: kept";
}

TEST(StereoReverbTest, DiffuserPhaseWrapsWithinOneTurn) {
  ModulatedAllPass diffuser(113, 12.0f, 0.15f);
  // 113 + 12 samples of delay and modulation, plus 2 spare; below, 197 + 8.4 rounds up to 206,
  // giving 208.
  EXPECT_EQ(diffuser.buf.samples.size(), 127u);
  EXPECT_NEAR(diffuser.phase_inc, 2.1371381e-5f, 1e-11f);
  // At its own rate of 2π * 0.15 / 44100 a turn takes 294000 feeds; 0.5 wraps about every 13.
  diffuser.phase_inc = 0.5f;
  for (int i = 0; i < 1000; ++i) {
    diffuser.feed(0.0f);
    ASSERT_GE(diffuser.phase, 0.0f);
    ASSERT_LE(diffuser.phase, kTwoPi);
  }
  EXPECT_EQ(ModulatedAllPass(197, 8.4f, 0.1965f).buf.samples.size(), 208u);
}

}  // namespace
}  // namespace torvu::sound
