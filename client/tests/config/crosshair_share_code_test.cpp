/*
 * Checks the text form of a crosshair that players can pass around: a fixed prefix followed by a
 * binary record in URL-safe base64. One constant code anchors the format, so that codes already
 * handed out keep decoding to the same crosshair. Random configurations then check that encoding
 * and decoding lose no bits, and damaged variants of the constant check what is refused. Two
 * helpers convert between a code and its raw record, letting a test alter single bytes and wrap
 * them up again.
 */
#include "client/config/crosshair_share_code.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "client/config/crosshair_presets.hpp"
#include "torvu-core/base64.hpp"

namespace varlen::client::crosshair {
namespace {

constexpr std::string_view kClassicGreen =
    "VL1-APD__wEAAIA_AQABAAAAAKBAAAAAQAAAQEAAAABAAACAQQAAwD8AAAAAAAAgQQAAgD4B_____wAAAEAAAAAAAAAAAA";

// The floats' bits, so that NaN payloads count.
std::vector<u32> float_bits(const CrosshairConfig& c) {
  std::vector<u32> out;
  for (const f32 v : {c.outline_thickness, c.arm_length, c.arm_thickness, c.gap, c.dot_size, c.ring_radius,
                      c.ring_thickness, c.expand_max, c.expand_decay, c.spread_ring_thickness, c.spread_ring_fade_in,
                      c.center_fade_on_move})
    out.push_back(std::bit_cast<u32>(v));
  return out;
}

// Expects a code with a valid prefix and body: the prefix is cut off by length without being
// compared, and value() throws when the base64 does not decode.
std::vector<u8> record_of(std::string_view code) {
  return torvu::base64::decode_url(code.substr(kShareCodePrefix.size())).value();
}
std::string code_of(const std::vector<u8>& record) {
  return std::string(kShareCodePrefix) + torvu::base64::encode_url(record);
}

TEST(ShareCode, TheBuiltInDefaultHasItsFrozenCode) {
  const std::string code = encode_share_code(preset_classic_green());
  EXPECT_EQ(code, kClassicGreen);
  // The 67 bytes make 22 full groups of three, or 88 characters, plus one byte that takes two
  // more. With the four of the prefix that is 94, and no padding is written.
  EXPECT_EQ(code.size(), 94u);
  const std::vector<u8> record = record_of(code);
  ASSERT_EQ(record.size(), 67u);
  const std::vector<u8> head(record.begin(), record.begin() + 18);
  EXPECT_EQ(head, (std::vector<u8>{0x00, 0xF0, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x01, 0x00, 0x01, 0x00,
                                   0x00, 0x00, 0x00, 0xA0, 0x40}));
  // An empty optional never equals a configuration, so a refused code fails this comparison too.
  EXPECT_EQ(decode_share_code(kClassicGreen), preset_classic_green());
  for (const CrosshairPreset& preset : CROSSHAIR_PRESETS)
    EXPECT_EQ(decode_share_code(encode_share_code(preset.make())), preset.make()) << preset.name;
}

TEST(ShareCode, AnyConfigurationRoundTripsBitForBit) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 rng(63);
  std::uniform_int_distribution<u32> any;
  for (int n = 0; n < 500; ++n) {
    CrosshairConfig c;
    const auto real = [&] {
      // Every few values a NaN with a payload, an infinity or a denormal.
      switch (any(rng) % 8) {
        case 0:
          // A quiet NaN with random payload and sign bits.
          return std::bit_cast<f32>(0x7FC00000u | (any(rng) & 0x003FFFFFu) | (any(rng) & 0x80000000u));
        case 1:
          // The forced low bit keeps the mantissa from being zero, which would mean infinity. The
          // mask leaves bit 22 clear, making this a signalling NaN.
          return std::bit_cast<f32>(0x7F800001u | (any(rng) & 0x003FFFFFu));
        case 2:
          // Clearing the exponent bits leaves a denormal or a zero, of either sign.
          return std::bit_cast<f32>(any(rng) & 0x807FFFFFu);
        default:
          return std::bit_cast<f32>(any(rng));
      }
    };
    const auto byte = [&] { return static_cast<u8>(any(rng)); };
    const auto flag = [&] { return (any(rng) & 1u) != 0; };
    c.color = {byte(), byte(), byte(), byte()};
    c.outline = flag();
    c.outline_thickness = real();
    c.plus = flag(), c.x = flag(), c.dot = flag(), c.ring = flag(), c.hide_top_arm = flag();
    c.arm_length = real(), c.arm_thickness = real(), c.gap = real(), c.dot_size = real();
    c.ring_radius = real(), c.ring_thickness = real();
    // Limited to the four modes, as the decoder refuses a record with a higher number.
    c.dynamic = static_cast<DynamicMode>(any(rng) % 4);
    c.expand_max = real(), c.expand_decay = real();
    c.spread_ring = flag();
    c.spread_ring_color = {byte(), byte(), byte(), byte()};
    c.spread_ring_thickness = real(), c.spread_ring_fade_in = real(), c.center_fade_on_move = real();
    const std::string code = encode_share_code(c);
    ASSERT_EQ(code.size(), 94u);
    const std::optional<CrosshairConfig> back = decode_share_code(code);
    ASSERT_TRUE(back) << code;
    EXPECT_EQ(float_bits(*back), float_bits(c)) << code;
    // Encoding the result again also covers the colours, flags and mode, which float_bits leaves
    // out.
    EXPECT_EQ(encode_share_code(*back), code);
  }
}

TEST(ShareCode, RefusesEverythingThatIsNotACode) {
  std::vector<u8> bool_two = record_of(kClassicGreen);
  bool_two[4] = 2;  // outline
  std::vector<u8> dynamic_four = record_of(kClassicGreen);
  // The mode starts at byte 38, after four colour bytes, six flags of one byte and seven floats of
  // four: 4 + 6 + 28.
  dynamic_four[38] = 4;
  std::vector<u8> short_record = record_of(kClassicGreen);
  short_record.pop_back();
  std::string loose_last(kClassicGreen);
  loose_last.back() = 'B';  // the last group of two holds four unused bits
  std::string spaced(kClassicGreen);
  spaced.insert(40, " ");
  // Nearly all cases are one small change away from the valid code, so a refusal points at that
  // change. Cutting the text to 93 characters leaves 89 after the prefix, one more than a multiple
  // of four, and a lone character carries too few bits for a byte.
  const std::pair<std::string, const char*> cases[] = {
      {"", "empty"},
      {"VL1", "short of the prefix"},
      {"VL1-", "the prefix alone"},
      {"vl1-" + std::string(kClassicGreen.substr(4)), "the prefix in other letters"},
      {"VL2-" + std::string(kClassicGreen.substr(4)), "another prefix"},
      {std::string(kClassicGreen) + "=", "padding"},
      {std::string(kClassicGreen) + "==", "two paddings"},
      {spaced, "a space inside"},
      {" " + std::string(kClassicGreen), "a leading space"},
      {std::string(kClassicGreen) + "\n", "a trailing line break"},
      {code_of(bool_two), "a bool of 2"},
      {code_of(dynamic_four), "a mode of 4"},
      {loose_last, "a last character that is not canonical"},
      {code_of(short_record), "66 bytes"},
      {std::string(kClassicGreen.substr(0, 93)), "a dangling character"},
      {"VL1-+/+/", "the standard alphabet"},
  };
  for (const auto& [text, why] : cases) EXPECT_FALSE(decode_share_code(text)) << why;
}

TEST(ShareCode, BytesAfterTheRecordAreIgnoredAndValuesAreNotBounded) {
  std::vector<u8> longer = record_of(kClassicGreen);
  // The record length is a minimum: 72 bytes decode like the first 67, whereas 66 are refused
  // above.
  longer.insert(longer.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x00});
  EXPECT_EQ(decode_share_code(code_of(longer)), preset_classic_green());

  CrosshairConfig wild = preset_classic_green();
  // A decoded crosshair can hold NaN or huge values, so code that draws one has to bound it first.
  // NaN differs from itself, hence the isnan check below.
  wild.ring_radius = std::numeric_limits<f32>::quiet_NaN();
  wild.arm_length = 1e9f;
  wild.outline_thickness = 1e5f;
  const auto back = decode_share_code(encode_share_code(wild));
  ASSERT_TRUE(back);
  EXPECT_TRUE(std::isnan(back->ring_radius));
  EXPECT_EQ(back->arm_length, 1e9f);
  EXPECT_EQ(back->outline_thickness, 1e5f);
}

}  // namespace
}  // namespace varlen::client::crosshair
