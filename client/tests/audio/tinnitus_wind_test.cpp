// The two smoothing state machines and the mixing values they make.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_support.hpp"
#include "client/audio/tinnitus.hpp"
#include "client/audio/wind.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client {
namespace {

TEST(Tinnitus, LevelsBecomeDuckCutOffAndFades) {
  audio_test::FreshAudioGlobals globals;
  struct Case {
    f32 current;
    f32 gameplay_gain, cutoff_hz, ambient_gain;
  };
  // Up to 0.35 the game's sound is untouched, while the ambience has already faded out by a third.
  // At 1.0 the duck reaches 0.04 and the cut-off 350 Hz.
  const Case cases[] = {
      {0.0f, 1.0f, 22000.0f, 1.0f},
      {1.0f / 3.0f, 1.0f, 22000.0f, 0.0f},  // the ambience is gone before the ringing starts
      {0.35f, 1.0f, 22000.0f, 0.0f},
      {1.0f, 0.04f, 350.0f, 0.0f},
  };
  for (const Case& c : cases) {
    TinnitusAccumulator t;
    t.current = c.current;
    // The argument is the wind level, kept at 0 so that the ringing acts alone.
    const TinnitusMix mix = t.apply(0.0f);
    EXPECT_NEAR(mix.gameplay_gain, c.gameplay_gain, 1e-5f) << c.current;
    EXPECT_NEAR(mix.cutoff_hz, c.cutoff_hz, 0.01f) << c.current;
    EXPECT_NEAR(mix.ambient_gain, c.ambient_gain, 1e-6f) << c.current;
    // Reverb fades along with the ambience, from a base of 4.5 at reverb volume 1. Volume 2
    // doubles that to the 9.0 checked below.
    EXPECT_NEAR(mix.reverb_gain, 4.5f * c.ambient_gain, 1e-5f) << c.current;
  }
  TinnitusAccumulator full;
  full.current = 1.0f;
  EXPECT_FLOAT_EQ(full.active(), 1.0f);
  audio_mix_globals().vol_reverb = 2.0f;
  EXPECT_FLOAT_EQ(TinnitusAccumulator{}.apply(0.0f).reverb_gain, 9.0f);
}

TEST(Tinnitus, FollowsUpSlowlyDownQuicklyAndNeverPastTheCap) {
  TinnitusAccumulator t;
  t.set_level(2.0f);
  EXPECT_EQ(t.target, 1.3f);
  // One rising time constant covers 1 − 1/e of the way: 0.82 of 1.3.
  t.tick(0.18f);
  EXPECT_NEAR(t.current, 1.3f * (1 - std::exp(-1.0f)), 1e-5f);
  for (int i = 0; i < 200; ++i) t.tick(0.05f);
  EXPECT_NEAR(t.current, 1.3f, 1e-4f);
  t.set_level(0.0f);
  // Falling takes 0.02 s per time constant, nine times faster, which leaves 1.3 / e = 0.48.
  t.tick(0.02f);
  EXPECT_NEAR(t.current, 1.3f * std::exp(-1.0f), 1e-4f);
  EXPECT_PANIC(t.set_level(NAN),
               "audio: tinnitus.set_level = NaN (non-finite f32 reaching audio engine — would poison filter / "
               "envelope state and pin the bus to silence)");
}

TEST(Wind, SmoothedSpeedRisesAndFallsByItsTimeConstants) {
  struct Case {
    f32 from, speed, dt, expected;
  };
  // The speed covers the fraction dt / constant of the gap, at most all of it. From 10 to 1 in
  // 0.11 s with 0.55 s, that is a fifth of 9, hence 8.2. In the last row 2 / 0.5 would be 4 and is
  // held at 1.
  const Case cases[] = {
      {0.0f, 40.0f, 0.25f, 20.0f},  // rising: 0.5 s
      {30.0f, 0.0f, 0.05f, 15.0f},  // a drop of 30: 0.1 s
      {10.0f, 6.0f, 0.5f, 8.0f},    // a small drop: 1 s
      {10.0f, 1.0f, 0.11f, 8.2f},   // a drop of 9: 0.55 s
      {0.0f, 50.0f, 2.0f, 50.0f},   // a step longer than the constant arrives
  };
  for (const Case& c : cases) {
    WindAccumulator w{c.from};
    w.update(c.speed, c.dt);
    EXPECT_NEAR(w.smoothed_speed, c.expected, 1e-4f) << c.from << " -> " << c.speed;
  }
  // No wind effect at 20, the full one by 55.
  EXPECT_EQ(WindAccumulator{20.0f}.level(), 0.0f);
  EXPECT_FLOAT_EQ(WindAccumulator{30.0f}.level(), 0.125f);
  EXPECT_EQ(WindAccumulator{55.0f}.level(), 1.0f);
}

TEST(Wind, FallingAt40HalvesTheGameAndCutsItAt1500) {
  audio_test::FreshAudioGlobals globals;
  // A fresh accumulator has no ringing, so these values come from the wind alone.
  const TinnitusMix mix = TinnitusAccumulator{}.apply(WindAccumulator{40.0f}.level());
  EXPECT_FLOAT_EQ(mix.gameplay_gain, 0.5f);
  EXPECT_NEAR(mix.cutoff_hz, 1500.0f, 0.01f);
  EXPECT_FLOAT_EQ(mix.ambient_gain, 0.5f);
  TinnitusAccumulator ringing;
  // Both effects at full strength: the result is the ringing's own 350 Hz, not a mixture of the
  // two cut-offs.
  ringing.current = 1.0f;
  EXPECT_NEAR(ringing.apply(1.0f).cutoff_hz, 350.0f, 0.01f) << "the lower floor wins";
}

}  // namespace
}  // namespace varlen::client
