/*
 * Feeds synthetic samples through the voice filters, the float to 16-bit conversion, the resampler
 * and the spatial post filter, and compares the results with values known in advance. The filters
 * and the resampler carry state from one call to the next, so the tests either run them until they
 * settle or expect a different first block.
 */
#include "client/voice/voice_dsp.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace varlen::client {
namespace {

TEST(VoiceFilters, CookbookCoefficientsInSinglePrecisionMatchTheFixedOnes) {
  struct Case {
    const char* name;
    Biquad computed, fixed;
  };
  const Case cases[] = {
      {"capture high-pass 150 Hz", Biquad::high_pass(150.0f, 0.70710678f, 48000.0f), capture_high_pass()},
      {"capture low-pass 10 kHz", Biquad::low_pass(10000.0f, 0.70710678f, 48000.0f), capture_low_pass()},
      {"meter high-pass 400 Hz", Biquad::high_pass(400.0f, 0.70710678f, 48000.0f), meter_high_pass()},
      {"meter low-pass 3 kHz", Biquad::low_pass(3000.0f, 0.70710678f, 48000.0f), meter_low_pass()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The printed decimals carry eight significant digits.
    for (auto [a, b] : {std::pair{c.computed.b0, c.fixed.b0},
                        {c.computed.b1, c.fixed.b1},
                        {c.computed.b2, c.fixed.b2},
                        {c.computed.a1, c.fixed.a1},
                        {c.computed.a2, c.fixed.a2}})
      EXPECT_NEAR(a, b, 2e-6f);
    // Exact equality holds because the cookbook low-pass and high-pass forms give both
    // coefficients the same expression.
    EXPECT_EQ(c.fixed.b0, c.fixed.b2);
  }
}

TEST(VoiceFilters, HighPassRemovesDcAndLowPassKeepsIt) {
  Biquad hp = capture_high_pass(), lp = capture_low_pass();
  float h = 0, l = 0;
  // One second at 48 kHz. Only the last outputs are checked, since both filters first ring from
  // the jump between silence and 10000.
  for (int i = 0; i < 48000; ++i) {
    h = hp.process(10000.0f);
    l = lp.process(10000.0f);
  }
  EXPECT_NEAR(h, 0.0f, 1.0f);
  EXPECT_NEAR(l, 10000.0f, 1.0f);
}

// Converting NaN or an out-of-range float to an integer is undefined in C++, so these inputs must
// be caught before the cast. Fractions drop towards zero: -1.9 gives -1, not -2.
TEST(VoiceSaturate, ClampsTruncatesAndMapsNanToZero) {
  EXPECT_EQ(saturate_i16(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(saturate_i16(40000.0f), 32767);
  EXPECT_EQ(saturate_i16(-40000.0f), -32768);
  EXPECT_EQ(saturate_i16(std::numeric_limits<float>::infinity()), 32767);
  EXPECT_EQ(saturate_i16(-1.9f), -1);
  EXPECT_EQ(saturate_i16(1.9f), 1);
}

TEST(VoiceResampler, PassesEqualRatesAndStretches441To480) {
  Resampler same(48000, 48000);
  std::vector<std::int16_t> out;
  same.process(std::vector<std::int16_t>{1, 2, 3}, out);
  EXPECT_EQ(out, (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_EQ(same.last_sample, 3);

  Resampler r(44100, 48000);
  // 441 samples at 44.1 kHz last 10 ms, which is 480 samples at 48 kHz. `out` is reused, so a size
  // of 480 on every pass also shows that `process` replaces its contents rather than appending.
  std::vector<std::int16_t> block(441, 1000);
  r.process(block, out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), 0) << "interpolation starts from a silent previous sample";
  // The exact size is required only from the second block on.
  for (int i = 0; i < 10; ++i) {
    r.process(block, out);
    EXPECT_EQ(out.size(), 480u);
  }
}

TEST(VoiceSpatialPostFilter, PassesTheBandAndStopsLowRumble) {
  auto energy_after = [](float hz) {
    // A new filter for each frequency, so no history leaks from one measurement into the other.
    SpatialPostFilter f;
    std::vector<std::int16_t> s(4800);
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * hz * i / 48000.0));
    f.process(s);
    double e = 0;
    // The first 50 ms are skipped as settling time. The remaining 50 ms hold whole cycles of both
    // tones, 100 at 2 kHz and 5 at 100 Hz, so phase does not skew the comparison.
    for (size_t i = 2400; i < s.size(); ++i) e += double(s[i]) * s[i];
    return e;
  };
  EXPECT_GT(energy_after(2000.0f), 50.0 * energy_after(100.0f));
}

}  // namespace
}  // namespace varlen::client
