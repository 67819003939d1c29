/*
 * Runs short literal inputs through ByteReader and the free number parsers, and compares tokens,
 * values and exact error texts. Each read continues where the one before stopped, so the order of
 * calls within a test matters. The reader's number methods cut out a token up to a delimiter and
 * then parse it, so an error can come from either step.
 */
#include "torvu-core/visitor/byte_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvu {
namespace visitor_byte_reader_test {

// The span only points at the text, so the text must outlive the reader; the string literals
// passed here do.
std::span<const u8> bytes_of(std::string_view s) { return {reinterpret_cast<const u8*>(s.data()), s.size()}; }

// The token ends at the first whitespace after it or at the delimiter, whichever comes first. In
// "Position  junk <x" it is "Position", the junk is dropped, and the reader stops after '<', so
// the next take gives 'x'.
TEST(ByteReaderTest, TokensSkipWhitespaceAndDiscardEverythingAfterToTheDelimiter) {
  struct Case {
    std::string_view text;
    u8 delimiter;
    std::string token;
    u8 next;  // the byte after the delimiter
  };
  const Case cases[] = {
      {"5>x", '>', "5", 'x'},
      {" 5 >x", '>', "5", 'x'},
      {"\n\t5\n>x", '>', "5", 'x'},
      {"Position  junk <x", '<', "Position", 'x'},
      {"\r\x0c name[x", '[', "name", 'x'},
      {">x", '>', "", 'x'},
      {"\x0b" "5>x", '>', "\x0b" "5", 'x'},  // vertical tab is not whitespace
  };
  for (const auto& c : cases) {
    ByteReader reader(bytes_of(c.text));
    const auto token = reader.read_str_until_skip_ws(c.delimiter);
    ASSERT_TRUE(token) << c.text;
    EXPECT_EQ(*token, c.token) << c.text;
    EXPECT_EQ(reader.take().value(), c.next) << c.text;
  }
}

TEST(ByteReaderTest, RunningOutOfDataIsAnIoError) {
  ByteReader reader(bytes_of("  abc"));
  const auto token = reader.read_str_until_skip_ws('>');
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().to_string(), "io error: failed to fill whole buffer");
  // A complete token is not enough: "abc" ends at the space, but the search for '>' goes on and
  // hits the end of the data.
  ByteReader after_ws(bytes_of("abc def"));
  EXPECT_EQ(after_ws.read_str_until_skip_ws('>').error().kind(), VisitError::Kind::Io);
  // The byte 0xff never occurs in UTF-8. The delimiter is present, so this fails on the token's
  // content and not for lack of data.
  ByteReader bad_utf8(bytes_of("\xff>"));
  EXPECT_EQ(bad_utf8.read_str_until_skip_ws('>').error().to_string(), "invalid name");
}

TEST(ByteReaderTest, IntegerTokens) {
  struct Case {
    std::string_view token;
    std::string result;  // the value, or the parse error's diagnostic form
  };
  // Folds value and error into one string so that a single comparison covers both; std::to_string
  // prints a u8 as digits, not as a character.
  const auto u8_text = [](std::string_view t) {
    auto v = parse_integer<u8>(t);
    return v ? std::to_string(*v) : v.error().debug();
  };
  const auto i8_text = [](std::string_view t) {
    auto v = parse_integer<i8>(t);
    return v ? std::to_string(*v) : v.error().debug();
  };
  const auto u16_text = [](std::string_view t) {
    auto v = parse_integer<u16>(t);
    return v ? std::to_string(*v) : v.error().debug();
  };
  const auto i64_text = [](std::string_view t) {
    auto v = parse_integer<i64>(t);
    return v ? std::to_string(*v) : v.error().debug();
  };
  const auto u64_text = [](std::string_view t) {
    auto v = parse_integer<u64>(t);
    return v ? std::to_string(*v) : v.error().debug();
  };
  EXPECT_EQ(u8_text("255"), "255");
  EXPECT_EQ(u8_text("256"), "ParseIntError { kind: PosOverflow }");
  EXPECT_EQ(u8_text(""), "ParseIntError { kind: Empty }");
  EXPECT_EQ(u8_text("+7"), "7");
  EXPECT_EQ(u8_text("007"), "7");
  EXPECT_EQ(u8_text("0x1"), "ParseIntError { kind: InvalidDigit }");
  EXPECT_EQ(u8_text("1 2"), "ParseIntError { kind: InvalidDigit }");
  EXPECT_EQ(i8_text("-128"), "-128");
  EXPECT_EQ(i8_text("-129"), "ParseIntError { kind: NegOverflow }");
  EXPECT_EQ(i8_text("-"), "ParseIntError { kind: InvalidDigit }");
  EXPECT_EQ(i8_text("+"), "ParseIntError { kind: InvalidDigit }");
  EXPECT_EQ(u16_text("-1"), "ParseIntError { kind: InvalidDigit }");
  // An unsigned type refuses the minus sign itself, even where the value, zero, would fit.
  EXPECT_EQ(u16_text("-0"), "ParseIntError { kind: InvalidDigit }");
  EXPECT_EQ(i64_text("-9223372036854775808"), "-9223372036854775808");
  EXPECT_EQ(i64_text("9223372036854775808"), "ParseIntError { kind: PosOverflow }");
  EXPECT_EQ(u64_text("18446744073709551615"), "18446744073709551615");
  EXPECT_EQ(u64_text("18446744073709551616"), "ParseIntError { kind: PosOverflow }");
  // Far past the range and not just one above it: an accumulator that wrapped unnoticed could end
  // on a plausible value.
  EXPECT_EQ(u64_text("99999999999999999999999"), "ParseIntError { kind: PosOverflow }");
}

TEST(ByteReaderTest, FloatTokens) {
  // Out-of-range magnitudes still succeed: 1e-50 is below the smallest f32 and becomes 0, while
  // 3.4e39 is above the largest, about 3.4e38, and becomes infinity.
  const std::pair<std::string_view, f32> f32_cases[] = {
      {"1e3", 1000.0f}, {".5", 0.5f}, {"5.", 5.0f}, {"+2.5", 2.5f}, {"-0.1", -0.1f}, {"1e-50", 0.0f}, {"3.4e39", INFINITY},
  };
  for (const auto& [token, value] : f32_cases) {
    const auto parsed = parse_float<f32>(token);
    ASSERT_TRUE(parsed) << token;
    EXPECT_EQ(*parsed, value) << token;
  }
  for (std::string_view token : {"INF", "Infinity", "inf", "1e400"}) {
    EXPECT_EQ(parse_float<f64>(token).value(), std::numeric_limits<f64>::infinity()) << token;
  }
  EXPECT_EQ(parse_float<f64>("-inf").value(), -std::numeric_limits<f64>::infinity());
  EXPECT_TRUE(std::isnan(parse_float<f64>("NaN").value()));
  // Since -0 compares equal to 0, the sign bit has to be checked directly; the next line does the
  // same for a value that underflows to zero.
  EXPECT_TRUE(std::signbit(parse_float<f64>("-0").value()));
  EXPECT_TRUE(std::signbit(parse_float<f64>("-1e-400").value()));
  EXPECT_EQ(parse_float<f64>("0.1").value(), 0.1);
  // The whole token must parse, so a valid start as in "1.5.2" or "infx" does not help. Forms that
  // strtod accepts, such as "0x10" and "nan(1)", are refused too.
  for (std::string_view token : {"1.5.2", ".", "e5", "1e", "0x10", "nan(1)", "1,5", "infx", "--1"}) {
    const auto parsed = parse_float<f64>(token);
    ASSERT_FALSE(parsed) << token;
    EXPECT_EQ(parsed.error().kind, FloatErrorKind::Invalid) << token;
  }
  EXPECT_EQ(parse_float<f64>("").error().kind, FloatErrorKind::Empty);
}

TEST(ByteReaderTest, NumbersAndVectorsReadUpToTheirDelimiters) {
  ByteReader reader(bytes_of("1; 2 ;\n3>7;-8>"));
  // The first two components end at ';' and the last at '>', which leaves "7;-8>" for the two
  // reads below.
  const auto v = reader.read_vec_n<f32, 3>();
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::array<f32, 3>{1, 2, 3}));
  EXPECT_EQ(reader.read_num_until<u32>(';').value(), 7u);
  EXPECT_EQ(reader.read_num<i32>().value(), -8);

  ByteReader bad(bytes_of("<u32:>"));
  (void)bad.read_str_until_skip_ws(':');
  const auto empty = bad.read_num<u32>();
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().to_string(), "unable to parse integer: ParseIntError { kind: Empty }");
  ByteReader empty_float(bytes_of(">"));
  EXPECT_EQ(empty_float.read_num<f64>().error().to_string(), "unable to parse float: ParseFloatError { kind: Empty }");

  // Too few components: the last token swallows the ">" and fails to parse.
  ByteReader too_few(bytes_of("1; 2>; 9>"));
  EXPECT_EQ((too_few.read_vec_n<f32, 3>().error().kind()), VisitError::Kind::ParseFloatError);
  // Too many, with no further ";" anywhere: the data runs out.
  ByteReader too_many(bytes_of("1; 2; 3>"));
  // The last component is read up to '>', but its token stops at the space and is "2;", which is
  // no float.
  EXPECT_EQ((too_many.read_vec_n<f32, 2>().error().kind()), VisitError::Kind::ParseFloatError);
}

TEST(ByteReaderTest, SkipUntilLeavesTheStopByteAsLookAhead) {
  ByteReader reader(bytes_of("abc\"x"));
  ASSERT_TRUE(reader.skip_until([](u8 b) { return b == '"'; }));
  EXPECT_EQ(reader.peek().value(), '"');
  // The look-ahead byte already counts as read: three letters plus the quote give 4.
  EXPECT_EQ(reader.position(), 4u);
  reader.consume();
  EXPECT_EQ(reader.take().value(), 'x');
}

}  // namespace visitor_byte_reader_test
}  // namespace torvu
