/*
 * Pins the number codecs to exact wire integers: positions and velocities travel as hundredths,
 * score as tenths, and a rotation as one 32-bit word. Edge values go through encode and are
 * compared with literal codes, while the rounding helper is swept against std::round. Range
 * warnings are remembered per component name for the whole process, so the saturation test uses
 * names of its own and behaves differently when repeated.
 */
#include "game/protocol/quant.hpp"

#include <gtest/gtest.h>

#include <utility>

#include <bit>
#include <cmath>
#include <limits>

#include "protocol/quant_inline.hpp"
#include "torvu-core/log.hpp"

namespace varlen::game::protocol::quant {
namespace quant_test {

constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

TEST(Quant, PositionsAtTheirRangeEdges) {
  struct Case {
    f32 component;
    i32 wire;
  };
  // Just below 2^31 floats lie 128 apart, so 21474800 × 100 cannot be 2147480000 and lands on
  // 2147480064.
  const Case cases[] = {
      {0.0f, 0},
      {1.005f, 101},  // the float product is 100.5 exactly
      {-0.005f, -1},
      {21474800.0f, 2147480064},
      {21474836.0f, 2147483647},  // the product is exactly 2^31: passes and saturates
      {-21474836.0f, -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(vec3_pos::encode({c.component, 0, 0})[0], c.wire) << c.component;
  EXPECT_EQ(vec3_pos::decode({150, -25, 1}), glm::vec3(1.5f, -0.25f, 0.01f));
}

TEST(Quant, VelocitiesAndScore) {
  struct Case {
    f32 component;
    i16 wire;
  };
  // Halves round away from zero on both sides: 327.665 gives 32766.5 and then 32767, and -0.005
  // gives -0.5 and then -1.
  const Case cases[] = {{327.665f, 32767}, {-327.665f, -32767}, {-0.005f, -1}, {0.004f, 0}, {0.005f, 1}};
  for (const Case& c : cases) EXPECT_EQ(vec3_vel::encode({0, 0, c.component})[2], c.wire) << c.component;
  EXPECT_EQ(score::encode(12.25f), 123);
  EXPECT_EQ(score::decode(123), 12.3f);
  EXPECT_EQ(vec3_vel::decode({-100, 0, 32767})[2], 327.67f);
}

// Out of range or not finite: saturation (NaN as 0) with one warning per component name.
TEST(Quant, OutOfRangeSaturatesAndWarnsOnce) {
  // The listener has to exist before the first encode, or the warnings checked below would not
  // reach it.
  const auto log = torvu::Log::add_listener();
  struct Case {
    glm::vec3 velocity;
    std::array<i16, 3> wire;
  };
  // 327.67f × 100 is 32767.002 in float, just past the bound, so this row already warns although
  // its code is the expected 32767. Later rows reuse test_vel.x and add no second warning.
  const Case cases[] = {
      {{327.67f, 0, 0}, {32767, 0, 0}},
      {{327.68f, -1e9f, kNan}, {32767, -32767, 0}},
      {{kInf, -kInf, 1.0f}, {32767, -32767, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(vec3_vel::encode(c.velocity, "test_vel"), c.wire);
  // Positions saturate down to the lowest i32, unlike velocities, which stop at -32767.
  EXPECT_EQ(vec3_pos::encode({21474838.0f, kNan, -kInf}, "test_pos"),
            (std::array<i32, 3>{2147483647, 0, -2147483647 - 1}));
  EXPECT_EQ(score::encode(1e6f), 32767);
  std::vector<std::string> warnings;
  while (auto m = log->try_recv())
    if (m->level == torvu::LogLevel::Warning) warnings.push_back(m->text);
  const std::vector<std::string> expected = {
      "test_vel.x out of quantization range: 327.67 (×100 → 32767.002)\n",
      "test_vel.y out of quantization range: -1000000000 (×100 → -100000000000)\n",
      "test_vel.z out of quantization range: NaN (×100 → NaN)\n",
      "test_pos.x out of quantization range: 21474838 (×100 → 2147484000)\n",
      "test_pos.y out of quantization range: NaN (×100 → NaN)\n",
      "test_pos.z out of quantization range: -inf (×100 → -inf)\n",
  };
  // Each component warns once per process: repeats of this test in one run hear nothing more.
  static bool first_run = true;
  // The exchange returns true on the first run and leaves false behind, so a repeated run expects
  // each text to be absent.
  const bool first = std::exchange(first_run, false);
  if (first) {
    // At least, not exactly: the score encoded above warns too and is not in the list.
    ASSERT_GE(warnings.size(), expected.size());
  }
  for (const std::string& w : expected)
    EXPECT_EQ(std::find(warnings.begin(), warnings.end(), w) != warnings.end(), first) << w;
  EXPECT_TRUE(range_warning_logged("test_vel.x"));
  EXPECT_TRUE(range_warning_logged("score"));
}

// The encoders round a value in range with integer arithmetic: it must give the library's
// rounding for every float, the halves and their neighbours above all, and the encoders the codes
// that rounding gave (checked over every float once; here a spread of them).
TEST(Quant, IntegerRoundingGivesTheLibrarysResultForEveryFloat) {
  const auto check = [](f32 v) {
    if (!std::isfinite(v) || std::fabs(v) > 2147483648.0f) return;
    const f32 library = std::round(v);
    // Whole numbers up to 2^31 are exact in f64; comparing in f32 could round a difference of one
    // away.
    ASSERT_EQ(static_cast<f64>(inline_codec::round_half_away(v)), static_cast<f64>(library)) << v;
    // Dividing and multiplying by 100 need not give v back, so the expected code is built from c *
    // 100 itself.
    const f32 c = v / 100.0f;
    if (std::isfinite(c) && std::fabs(c * 100.0f) <= vec3_pos::kBound) {
      ASSERT_EQ(vec3_pos::encode({c, 0, 0})[0], inline_codec::saturate_i32(std::round(c * 100.0f))) << c;
    }
    if (std::isfinite(c) && std::fabs(c * 100.0f) <= vec3_vel::kBound) {
      ASSERT_EQ(vec3_vel::encode({0, c, 0})[1], inline_codec::clamp_i16(std::round(c * 100.0f))) << c;
    }
  };
  // The counter is 64 bits wide because a u32 could never exceed the limit and the loop would not
  // end. The odd step varies the low mantissa bits over about a million patterns.
  for (u64 bits = 0; bits <= 0xFFFF'FFFFull; bits += 4093) check(std::bit_cast<f32>(static_cast<u32>(bits)));
  for (int k = -70'000; k <= 70'000; ++k) {
    const f32 half = static_cast<f32>(k) + 0.5f;
    for (f32 v : {half, std::nextafter(half, kInf), std::nextafter(half, -kInf), static_cast<f32>(k)}) check(v);
  }
  // 8388607.5 is the largest float with a fraction. 0.49999997 is the last one below a half, where
  // adding 0.5 and truncating would give 1.
  for (f32 v : {8388607.5f, 8388608.0f, -8388609.0f, 2147483648.0f, -2147483648.0f, 2147483520.0f, -0.0f,
                0.49999997f, -0.49999997f, 1e-45f})
    check(v);
}

TEST(Quant, SmallestThreeGoldenWords) {
  struct Case {
    glm::quat q;
    u32 word;
  };
  // glm::quat takes w first. The low two bits name the dropped largest component, 0 for x up to 3
  // for w, and ties go to the lower index: equal w and z drop z and leave w as 511 in the top
  // field. Zero and non-finite input become the identity.
  const Case cases[] = {
      {glm::quat(1, 0, 0, 0), 0x00000003u},
      {glm::quat(-1, 0, 0, 0), 0x00000003u},
      {glm::quat(0, 0, 0, 0), 0x00000003u},
      {glm::quat(kNan, 0, 0, 1), 0x00000003u},
      {glm::quat(kInf, 1, 0, 0), 0x00000003u},
      {glm::quat(0.70710677f, 0, 0, 0.70710677f), 0x7FC00002u},
      {glm::quat(0.5f, 0.5f, 0.5f, 0.5f), 0x5A5695A4u},
  };
  for (const Case& c : cases) EXPECT_EQ(quat_smallest3::encode(c.q), c.word) << c.q.w << " " << c.q.x;
  const glm::quat identity = quat_smallest3::decode(3);
  EXPECT_EQ(identity, glm::quat(1, 0, 0, 0));
  // The three ten-bit fields each hold 361, which decodes to 0.49954. The dropped x is rebuilt
  // from unit length: sqrt(1 - 3 × 0.49954²) = 0.50137.
  const glm::quat half = quat_smallest3::decode(0x5A5695A4u);
  EXPECT_NEAR(half.x, 0.50137f, 1e-5f);
  EXPECT_NEAR(half.y, 0.49954f, 1e-5f);
  EXPECT_NEAR(half.w, 0.49954f, 1e-5f);
  // A field of -512 decodes to -0.70849.
  EXPECT_NEAR(quat_smallest3::decode(0x800u | 3u).x, -512.0f / kQuatScale, 1e-6f);
}

TEST(Quant, SmallestThreeNegatesAroundANegativeLargestComponent) {
  // (0.1, -0.9, 0.2, 0.3) normalised: y dominates and is negative.
  const glm::quat q = glm::normalize(glm::quat(0.3f, 0.1f, -0.9f, 0.2f));
  const glm::quat back = quat_smallest3::decode(quat_smallest3::encode(q));
  // The dropped component's sign is not sent, so the encoder flips the whole quaternion; -q is the
  // same rotation as q.
  EXPECT_GT(back.y, 0.0f);
  EXPECT_NEAR(back.x, -q.x, 2e-3f);
  EXPECT_NEAR(back.y, -q.y, 2e-3f);
  EXPECT_NEAR(back.w, -q.w, 2e-3f);
  // Any rotation comes back within the ten-bit resolution.
  for (int i = 0; i < 200; ++i) {
    const f32 a = 0.1f * static_cast<f32>(i);
    const glm::quat r =
        glm::normalize(glm::quat(std::cos(a), std::sin(a * 1.3f), std::cos(a * 0.7f), std::sin(a * 2.1f)));
    const glm::quat d = quat_smallest3::decode(quat_smallest3::encode(r));
    // The absolute value accepts either sign of the quaternion.
    EXPECT_GT(std::fabs(glm::dot(r, d)), 0.9999f) << i;
  }
}

}  // namespace quant_test
}  // namespace varlen::game::protocol::quant
