/*
 * Pins down the base64 encoder and decoder in the standard form, with padding, and the URL form,
 * without it. Tables of plain bytes and text are run in both directions, and tables of malformed
 * text are matched against the debug text of the error, so both the kind of error and its numbers
 * are fixed.
 */
#include "torvu-core/base64.hpp"

#include <gtest/gtest.h>

namespace torvu {
namespace base64_test {

std::vector<u8> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64Test, EncodesAndDecodesTheRfcVectors) {
  // The lengths cover each remainder by three: one byte left over gives two symbols and "==", two
  // give three symbols and "=", none gives no padding.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64::encode(bytes_of(plain)), encoded);
    EXPECT_EQ(base64::decode(encoded).value(), bytes_of(plain)) << encoded;
  }
  const std::vector<u8> all = {0x00, 0xFB, 0xFF, 0x3E, 0x3F};
  EXPECT_EQ(base64::encode(all), "APv/Pj8=");
  EXPECT_EQ(base64::decode("APv/Pj8=").value(), all);
}

TEST(Base64Test, DecodingRefusesAnythingTheEncoderDoesNotWrite) {
  // InvalidByte carries an offset and a byte value: in "Zm9v!A==" the "!" stands at offset 4 and
  // is byte 33. "Zh==" fails because "h" has index 33, binary 100001, and one decoded byte uses
  // just the top two of those bits; the rest must be zero, as in "Zg==".
  const std::pair<const char*, const char*> cases[] = {
      {"Zg", "InvalidPadding"},           {"Zg=", "InvalidPadding"},
      {"Zm8", "InvalidPadding"},          {"Zm9v====", "InvalidPadding"},
      {"Z", "InvalidLength(1)"},          {"Zm9vY===", "InvalidLength(5)"},
      {"Zm9v!A==", "InvalidByte(4, 33)"}, {"Zg==Zg==", "InvalidByte(2, 61)"},
      {"Zm 9", "InvalidByte(2, 32)"},     {"Zh==", "InvalidLastSymbol(1, 104)"},
      {"Zm9=", "InvalidLastSymbol(2, 57)"}, {"-_==", "InvalidByte(0, 45)"},
  };
  for (const auto& [text, debug] : cases) {
    const auto decoded = base64::decode(text);
    // Reading error() from a result that holds a value is undefined, so this has to end the test
    // and not merely record a failure.
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().debug(), debug) << text;
  }
}

TEST(Base64Test, TheUrlFormUsesDashAndUnderscoreWithoutPadding) {
  // FB EF BE splits into four groups of 111110, index 62, hence "----"; FF FF FF gives index 63
  // four times, hence "____".
  const std::pair<std::vector<u8>, const char*> cases[] = {
      {{}, ""},
      {bytes_of("f"), "Zg"},
      {bytes_of("fo"), "Zm8"},
      {bytes_of("foo"), "Zm9v"},
      {{0x00, 0xFB, 0xFF, 0x3E, 0x3F}, "APv_Pj8"},
      {{0xFB, 0xEF, 0xBE}, "----"},
      {{0xFF, 0xFF, 0xFF}, "____"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64::encode_url(plain), encoded);
    EXPECT_EQ(base64::decode_url(encoded).value(), plain) << encoded;
  }
  // Every length and every byte value round trips.
  std::vector<u8> all;
  for (int i = 0; i < 256; ++i) {
    // 37 is odd, so 256 steps modulo 256 visit each byte value once, while the vector grows from 1
    // to 256 bytes.
    all.push_back(static_cast<u8>(i * 37 + 11));
    EXPECT_EQ(base64::decode_url(base64::encode_url(all)).value(), all) << i;
  }
}

TEST(Base64Test, UrlDecodingRefusesPaddingTheStandardAlphabetAndLooseLastSymbols) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zg==", "InvalidByte(2, 61)"},       {"Zm8=", "InvalidByte(3, 61)"},
      {"Zm9v+A", "InvalidByte(4, 43)"},     {"APv/Pj8", "InvalidByte(3, 47)"},
      {"Zm 9v", "InvalidByte(2, 32)"},      {"Zm9v\n", "InvalidByte(4, 10)"},
      {"Z", "InvalidLength(1)"},            {"Zm9vY", "InvalidLength(5)"},
      {"Zh", "InvalidLastSymbol(1, 104)"},  {"Zm9", "InvalidLastSymbol(2, 57)"},
  };
  for (const auto& [text, debug] : cases) {
    const auto decoded = base64::decode_url(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().debug(), debug) << text;
  }
  // The explicit length 5 keeps the zero byte in the view. As a plain C string the text would end
  // after "Zm9v", which decodes.
  EXPECT_FALSE(base64::decode_url(std::string_view("Zm9v\0", 5)));
}

}  // namespace base64_test
}  // namespace torvu
