/*
 * Runs the effects on short blocks of frames and checks their output, their limits on parameters,
 * and saving and loading. An Effect holds one of several kinds, and get_if reaches the concrete
 * one inside it. Rendering changes that inner object, so successive runs continue from each other.
 * Loading restores the kind and its parameters, brings values that are out of range back into it,
 * and refuses unknown ids.
 */
#include "torvu-sound/effect.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu::sound {
namespace {

std::vector<Frame> run(Effect& effect, const std::vector<Frame>& input) {
  std::vector<Frame> output(input.size());
  effect.render(input, output);
  return output;
}

// The target is a default Effect, so both its kind and its values have to come from the stored
// data. An error from writing or reading is passed on to the caller.
std::expected<Effect, VisitError> round_trip(Effect& effect) {
  Visitor writer;
  if (auto ok = effect.visit("Effect", writer); !ok) return std::unexpected(ok.error());
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  Effect loaded;
  if (auto ok = loaded.visit("Effect", *reader); !ok) return std::unexpected(ok.error());
  return loaded;
}

TEST(EffectTest, AttenuateScalesBothChannels) {
  Effect zero = Attenuate{0.0f};
  Effect one = Attenuate{1.0f};
  const std::vector<Frame> input{{0.5f, -0.25f}, {1.0f, 2.0f}};
  EXPECT_EQ(run(zero, input), (std::vector<Frame>{{0, 0}, {0, 0}}));
  EXPECT_EQ(run(one, input), input);
}

TEST(EffectTest, FilterDefaultsAndRetuningWhilePlaying) {
  LowPassFilterEffect filter;
  // This is b0 of a low-pass at 2200 Hz with quality 0.5, the values a new filter starts with.
  EXPECT_NEAR(filter.left.b0, 0.01862039f, 1e-7f);
  EXPECT_EQ(filter.left, filter.right);
  Effect effect = filter;
  const std::vector<Frame> input(64, Frame{1.0f, -1.0f});
  run(effect, input);
  // The effect holds its own copy, so the filter that has been running must be fetched from it;
  // the local one has seen no samples.
  auto* running = effect.get_if<LowPassFilterEffect>();
  const f32 state = running->left.prev1;
  running->set_cutoff_frequency_hz(6000.0f);
  EXPECT_EQ(running->left.prev1, state) << "no click";
  EXPECT_NEAR(running->left.b0, 0.09794156f, 1e-6f);
  running->set_cutoff_frequency_hz(40000.0f);
  EXPECT_EQ(running->cutoff_frequency_hz, kMaxCutoffHz) << "kept below half the mixing rate";
  // The cookbook formulas divide by the quality, so 0 is raised to a minimum.
  running->set_quality(0.0f);
  EXPECT_EQ(running->quality, kMinQuality);
  EXPECT_TRUE(running->left.is_stable());
}

TEST(EffectTest, ClassicReverbFirstFrame) {
  Effect effect = Reverb{};
  const std::vector<Frame> output = run(effect, {{1.0f, 1.0f}, {0.0f, 0.0f}});
  // The dry 1.0 plus the first wet sample, 1/24 × 8 × 0.0625 = 0.0208.
  EXPECT_NEAR(output[0].left, 1.0208334f, 1e-6f);
  EXPECT_NEAR(output[0].right, 1.0208334f, 1e-6f);
  // Feeding changes the state, so each sign gets a fresh channel. The input is scaled by 1/24: 48
  // becomes 2, is cut to 1 and gives 0.5, while -48 becomes -2, passes uncut and gives -1.
  ChannelReverb channel(0, 0.25615f, 2.0f);
  ChannelReverb clamped(0, 0.25615f, 2.0f);
  EXPECT_NEAR(channel.feed(48.0f), 8.0f * 0.0625f, 1e-6f) << "the comb input is limited to 1.0";
  EXPECT_NEAR(clamped.feed(-48.0f), -2.0f * 8.0f * 0.0625f, 1e-6f) << "no lower limit";
}

TEST(EffectTest, LimiterFollowsItsCurve) {
  struct Case {
    f32 input;
    f32 settled;
  };
  // 0.5 passes unchanged, while 2.0 settles 8.5696 dB lower: 2 × 10^(-8.5696 / 20) = 0.7457. The
  // 4410 frames give the envelope time to settle, so the curve is read from the last one. The
  // ceiling is checked on each frame because it must also hold while the envelope is still rising.
  for (const Case c : {Case{0.5f, 0.5f}, Case{2.0f, 0.74568f}}) {
    Effect effect = LimiterEffect{};
    std::vector<Frame> output = run(effect, std::vector<Frame>(4410, Frame{c.input, c.input}));
    EXPECT_NEAR(output.back().left, c.settled, 2e-4f);
    for (const Frame& f : output) EXPECT_LE(std::abs(f.left), 0.98855301f);
    const auto* limiter = effect.get_if<LimiterEffect>();
    EXPECT_EQ(limiter->peak_input_seen, c.input);
    if (c.input == 2.0f) {
      EXPECT_NEAR(limiter->peak_reduction_db_seen, 8.5696f, 1e-3f);
    }
  }
  LimiterEffect defaults;
  EXPECT_NEAR(defaults.attack_coeff, 0.9272002f, 1e-6f);
  EXPECT_NEAR(defaults.release_coeff, 0.997735f, 1e-6f);
}

TEST(EffectTest, LimiterSilencesNonFiniteFramesAndKeepsItsDetector) {
  Effect effect = LimiterEffect{};
  // The envelope is built from its own last value, so a NaN that got in would never leave and
  // would spoil all later frames. That is why the frame after the bad one is checked too.
  const std::vector<Frame> output =
      run(effect, {{0.5f, 0.5f}, {std::numeric_limits<f32>::quiet_NaN(), 0.0f}, {0.5f, 0.5f}});
  EXPECT_EQ(output[1], Frame{});
  EXPECT_TRUE(std::isfinite(output[2].left));
  EXPECT_TRUE(std::isfinite(effect.get_if<LimiterEffect>()->envelope));
}

TEST(EffectTest, SavedEffectsComeBackWithTheirParameters) {
  LimiterEffect limiter;
  limiter.set_input_gain_lin(0.5f);
  limiter.envelope = 0.3f;
  HighPassFilterEffect high_pass(100.0f, 1.0f, 0.5f);
  high_pass.left.prev1 = 0.125f;
  Reverb reverb;
  reverb.dry = 0.5f;
  reverb.decay_time = 3.0f;
  StereoReverb stereo;
  stereo.set_wet_l(0.4f);
  stereo.set_pre_delay_samples(1000);
  // The kinds are saved with values that differ from their defaults, so a field that is not
  // restored would show up as its default.
  std::vector<Effect> effects{Attenuate{0.25f}, limiter, high_pass, reverb, stereo};
  for (Effect& effect : effects) {
    auto loaded = round_trip(effect);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    // The index tells just which kind was loaded; the values are compared below.
    EXPECT_EQ(loaded->value.index(), effect.value.index());
  }
  EXPECT_EQ(round_trip(effects[0])->get_if<Attenuate>()->gain, 0.25f);
  EXPECT_EQ(round_trip(effects[1])->get_if<LimiterEffect>()->envelope, 0.3f);
  EXPECT_EQ(round_trip(effects[2])->get_if<HighPassFilterEffect>()->left.prev1, 0.125f)
      << "state kept as stored";
  Effect loaded_reverb = *round_trip(effects[3]);
  EXPECT_EQ(loaded_reverb.get_if<Reverb>()->decay_time, 3.0f);
  // The stored dry level 0.5 plus the same first wet sample as from a new reverb: the contents of
  // the delay lines do not come back.
  EXPECT_NEAR(run(loaded_reverb, {{1.0f, 1.0f}})[0].left, 0.5f + 0.020833334f, 1e-6f) << "silent history";
  EXPECT_EQ(round_trip(effects[4])->get_if<StereoReverb>()->pre_delay_samples, 1000u);
}

TEST(EffectTest, StoredParametersAreBroughtIntoRangeOnRead) {
  LimiterEffect limiter;
  // The fields here are set directly, past the setters, so the bad values really reach the stored
  // data and the limits have to be applied on reading.
  limiter.ratio = 0.0f;
  limiter.attack_coeff = std::numeric_limits<f32>::infinity();
  Reverb reverb;
  reverb.decay_time = -1.0f;
  LowPassFilterEffect filter;
  filter.cutoff_frequency_hz = 30000.0f;
  filter.quality = -1.0f;
  filter.left.a2 = 2.0f;  // unstable
  StereoReverb stereo;
  stereo.decay_time_l = 0.0f;
  stereo.pre_delay_samples = 30000;
  std::vector<Effect> effects{limiter, reverb, filter, stereo};
  const auto* l = round_trip(effects[0])->get_if<LimiterEffect>();
  Effect loaded_limiter = *round_trip(effects[0]);
  const auto* lim = loaded_limiter.get_if<LimiterEffect>();
  (void)l;
  EXPECT_EQ(lim->ratio, 1.0f);
  EXPECT_NEAR(lim->attack_coeff, 0.9272002f, 1e-6f);
  Effect loaded_reverb = *round_trip(effects[1]);
  EXPECT_EQ(loaded_reverb.get_if<Reverb>()->decay_time, kMinDecayTime);
  Effect loaded_filter = *round_trip(effects[2]);
  const auto* f = loaded_filter.get_if<LowPassFilterEffect>();
  EXPECT_EQ(f->cutoff_frequency_hz, kMaxCutoffHz);
  EXPECT_EQ(f->quality, kMinQuality);
  EXPECT_TRUE(f->left.is_stable()) << "an unstable stored section is recomputed";
  Effect loaded_stereo = *round_trip(effects[3]);
  EXPECT_EQ(loaded_stereo.get_if<StereoReverb>()->decay_time_l, kMinDecayTime);
  EXPECT_EQ(loaded_stereo.get_if<StereoReverb>()->pre_delay_samples, kMaxPreDelaySamples);
  // Whatever was stored, the output stays finite.
  for (Effect* effect : {&loaded_limiter, &loaded_reverb, &loaded_filter, &loaded_stereo}) {
    // Feedback needs many frames to grow out of range, so a single frame would prove little.
    for (const Frame& frame : run(*effect, std::vector<Frame>(2000, Frame{0.5f, -0.5f}))) {
      ASSERT_TRUE(std::isfinite(frame.left) && std::isfinite(frame.right));
    }
  }
}

TEST(EffectTest, AnUnknownIdIsRefused) {
  Visitor writer;
  {
    auto region = writer.enter_region("Effect");
    // No effect kind has the id 10. Reading must fail on the id alone, before any parameters are
    // needed.
    u32 id = 10;
    ASSERT_TRUE(torvu::visit("Id", id, writer));
  }
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  // Starts with a known gain, so that a read which fails but has already replaced the effect would
  // be noticed.
  Effect effect = Attenuate{0.5f};
  auto result = effect.visit("Effect", *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "Unknown ID for type `Effect`: `10`");
  EXPECT_EQ(effect.get_if<Attenuate>()->gain, 0.5f) << "the effect keeps its value";
}

}  // namespace
}  // namespace torvu::sound
