/*
 * Checks the plain functions that turn game values into what the HUD shows: numbers, scale,
 * labels, sparkline, flash and smoke tint. They take values and return values, so no interface is
 * built, and most tests are tables of inputs with expected results. Many rows feed NaN, infinity
 * or out-of-range numbers, since converting those to an integer directly is undefined in C++.
 */
#include "client/hud/hud_values.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace varlen::client {
namespace {

constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

TEST(HudNumbers, WholeNumbersAndAlphaBytesSurviveNaNAndHugeValues) {
  struct Case {
    f32 value;
    i32 whole;
    u8 alpha;  // of value as a strength
  };
  // Whole numbers are cut, not rounded, and held between 0 and the largest i32. 2147483520 is the
  // last float below 2^31, so it must pass unchanged, while 1e10 is clamped. Alpha is the strength
  // held to 0..1 times 255: 0.256 gives 65.28, so 65.
  const Case cases[] = {
      {99.9f, 99, 255},          {-5.0f, 0, 0},       {kNaN, 0, 0},
      {1e10f, 2147483647, 255},  {kInf, 2147483647, 255}, {-kInf, 0, 0},
      {2147483520.0f, 2147483520, 255}, {0.256f, 0, 65},   {1.0f, 1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(hud_whole(c.value), c.whole);
    EXPECT_EQ(hud_alpha(c.value), c.alpha);
  }
  EXPECT_EQ(hud_trunc_in(kNaN, 3, 7), 3) << "NaN counts as 0, then the range holds";
}

TEST(HudNumbers, TheScaleClampsTheSettingAndFollowsTheScreenHeight) {
  struct Case {
    f32 height, setting, s;
  };
  // The setting is held between 0.5 and 2, then multiplied by height / 1080: 720 gives 2/3, and
  // 2160 with setting 2 gives 4.
  const Case cases[] = {{1080, 1.0f, 1.0f}, {720, 1.0f, 2.0f / 3.0f}, {1080, 3.0f, 2.0f},
                        {1080, 0.2f, 0.5f}, {1080, 0.3f, 0.5f},       {2160, 2.0f, 4.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(hud_scale_factor(c.height, c.setting), c.s) << c.height << " " << c.setting;
}

TEST(HudUtilityCounts, CountsJoinAsLabelsWithTheirMultiples) {
  using Counts = std::vector<std::pair<std::string_view, u32>>;
  // A count of zero drops its label, one shows the label alone, and a higher one adds the
  // multiple; all zeros give an empty string.
  const std::pair<Counts, std::string> cases[] = {
      {{{"FL", 1}, {"SM", 2}, {"MO", 0}, {"HE", 1}}, "FL SM x2 HE"},
      {{{"FL", 0}, {"SM", 0}, {"MO", 0}, {"HE", 0}}, ""},
      {{{"FL", 0}, {"SM", 0}, {"MO", 3}, {"HE", 0}}, "MO x3"},
  };
  for (const auto& [counts, want] : cases) EXPECT_EQ(format_utility_counts(counts), want);
}

TEST(HudSparkline, BlocksRiseWithTheValuesScaledByTheWholeBuffer) {
  // Turns the drawn text back into levels 0 to 7. Each block character takes three UTF-8 bytes and
  // differs from the others only in the last, 0x81 for the lowest.
  const auto blocks = [](std::string_view text) {
    std::vector<int> out;
    for (usize i = 0; i + 2 < text.size(); i += 3) {
      EXPECT_EQ(text.substr(i, 2), "\xE2\x96");
      out.push_back(static_cast<unsigned char>(text[i + 2]) - 0x81);
    }
    return out;
  };
  EXPECT_EQ(hud_sparkline({}, 40), "");
  const std::vector<f32> rising{0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(hud_sparkline(rising, 40), "▁▂▃▄▅▆▇█");
  // Equal values leave no range to divide by; they must all come out as the lowest block.
  const std::vector<f32> flat(5, 3.5f);
  EXPECT_EQ(blocks(hud_sparkline(flat, 40)), std::vector<int>(5, 0));
  // 50 values, the peak among the first ten: only 40 are drawn, scaled by the peak.
  std::vector<f32> frames(50, 1.0f);
  // Index 3 lies outside the drawn 10 to 49 but still sets the top of the scale; without it 4.5
  // would be the peak and reach level 7.
  frames[3] = 8.0f;
  frames[49] = 4.5f;
  const std::vector<int> drawn = blocks(hud_sparkline(frames, 40));
  ASSERT_EQ(drawn.size(), 40u);
  EXPECT_EQ(drawn.back(), 4) << "(4.5 - 1) / 7 × 7 rounds to 4 (3.5 away from zero)";
  EXPECT_EQ(drawn.front(), 0);
  // NaN is drawn as the lowest block and must not spoil the range: the 7 after it still reaches
  // the top.
  const std::vector<f32> with_nan{0, kNaN, 7};
  EXPECT_EQ(blocks(hud_sparkline(with_nan, 10)), (std::vector<int>{0, 0, 7}));
}

TEST(HudFlash, StrengthRisesHoldsAndFades) {
  struct Case {
    f32 peak, remaining, strength;
  };
  // NaN in either argument gives no flash, just as a peak of zero or no time remaining does.
  const Case cases[] = {
      {1.0f, 5.0f, 0.0f},    // e = 0: not yet
      {1.0f, 4.0f, 1.0f},    // held
      {1.0f, 0.5f, 0.2561f}, // fading: alpha 65
      {1.0f, 0.0f, 0.0f},    {0.0f, 3.0f, 0.0f},
      {kNaN, 3.0f, 0.0f},    {1.0f, kNaN, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(flash_strength(c.peak, c.remaining), c.strength, 1e-3f) << c.remaining;
  // Links both steps: a strength of 0.2561 times 255 is 65.3, cut to 65.
  EXPECT_EQ(hud_alpha(flash_strength(1.0f, 0.5f)), 65);
}

TEST(HudSmoke, TheStrongestTintingCloudWinsAndTheEarlierOnATie) {
  const std::array<u8, 3> grey{115, 115, 120}, green{60, 200, 60};
  SmokeTintSource a;
  a.position = {0, 0, 0};
  a.lifetime = 5;
  a.age = 2;
  a.overlay_radius = 3;
  a.overlay_tint = grey;
  SmokeTintSource b = a;
  b.overlay_tint = green;
  const glm::vec3 eye{0, 1, 0};
  // Both clouds have full strength, so a later one must be strictly stronger to replace the one
  // already found.
  const std::vector<SmokeTintSource> tie{a, b};
  const auto kept = strongest_smoke(eye, tie);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->tint, grey);
  EXPECT_FLOAT_EQ(kept->strength, 1.0f);
  // A cloud of age 0 still gives a result, with strength 0; an empty one is kept for when no cloud
  // tints at all, as with the two below.
  SmokeTintSource fresh = a;
  fresh.age = 0;
  EXPECT_FLOAT_EQ(strongest_smoke(eye, std::vector{fresh})->strength, 0.0f) << "a fresh cloud fades in";
  SmokeTintSource far = a;
  far.position = {10, 0, 0};
  SmokeTintSource untinted = a;
  untinted.overlay_tint.reset();
  EXPECT_FALSE(strongest_smoke(eye, std::vector{far, untinted}));
  // For the distance to be 3.375 with y at -1, the cloud's centre has to be level with the eye, 2
  // m above its position.
  SmokeTintSource edge = a;  // 3.375 m from the centre: depth (3.75 − 3.375) / 0.75 = 0.5
  edge.position = {3.375f, -1, 0};
  // The weaker cloud comes first here, so picking simply the first one that tints would fail.
  const std::vector<SmokeTintSource> stronger_later{edge, b};
  EXPECT_EQ(strongest_smoke(eye, stronger_later)->tint, green);
}

}  // namespace
}  // namespace varlen::client
