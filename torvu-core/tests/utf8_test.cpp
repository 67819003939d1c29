/*
 * Holds the UTF-8 decoder, the lossy converter and the debug quoting to exact results on literal
 * byte strings, well formed and malformed.
 */
#include "torvu-core/utf8.hpp"

#include <gtest/gtest.h>

#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {
namespace {

TEST(Utf8, DecodeAcceptsOnlyWellFormedCharacters) {
  struct Case {
    std::string_view bytes;
    usize length;
    char32_t code_point;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, 0xE9},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xC0\x80", 0, 0},          // overlong
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xE2\x82", 0, 0},          // cut short
      {"\x80", 0, 0},              // lone continuation
  };
  for (const auto& c : cases) {
    char32_t cp = 0;
    EXPECT_EQ(utf8::decode(c.bytes, 0, cp), c.length) << ::testing::PrintToString(c.bytes);
    // A refused sequence is reported by length 0, and `cp` is not looked at then, so the code
    // point in those rows of the table has no meaning.
    if (c.length != 0) {
      EXPECT_EQ(cp, c.code_point);
    }
  }
}

TEST(Utf8, LossyConversionReplacesEachMaximalInvalidRun) {
  EXPECT_EQ(utf8::to_lossy("a\xE2\x82z"), "a\xEF\xBF\xBDz");  // one U+FFFD for the cut-short character
  // FF can never begin a character, so each one is an invalid run of its own and two give two
  // replacements.
  EXPECT_EQ(utf8::to_lossy("\xFF\xFF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8::first_invalid("ok\xFF"), 2u);
  EXPECT_TRUE(utf8::is_valid("\xC3\xA9t\xC3\xA9"));
}

TEST(Utf8, DebugQuotingShowsBytesThatAreNotUtf8) {
  EXPECT_EQ(debug_text::quoted("a\"b\\\n\xC3\xA9\xFF"), "\"a\\\"b\\\\\\n\xC3\xA9\\xFF\"");
}

}  // namespace
}  // namespace torvu
