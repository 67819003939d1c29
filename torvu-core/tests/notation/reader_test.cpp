/*
 * Feeds literal texts to read_notation and read_notation_prefix and compares the values,
 * positions, error codes and messages that come back. Texts that must parse mostly go through
 * read_ok, which hands the parsed value to the comparison. Texts that must fail call the reader
 * directly, since the error itself is what is compared. Most tests loop over a local table of
 * cases and stream the text into the assertion, so that a failure tells which row broke. The last
 * test joins reader and writer in a round trip over generated input. The tests share no state and
 * can run in any order.
 */
#include "torvu-core/notation/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "torvu-core/notation/writer.hpp"

namespace torvu {
namespace notation_reader_test {

// The parameter is signed, so the expected values above the i64 maximum, such as
// 18446744073709551615, call NotationValue::integer with a u64 instead.
NotationValue int_value(i64 v) { return NotationValue::integer(v); }
// Takes a std::string, so a text with an embedded zero byte can be passed when its length is given
// explicitly; a plain literal would be cut at the zero.
NotationValue text_value(std::string v) { return NotationValue::string(std::move(v)); }

// Reports a failed read with EXPECT rather than ASSERT, because ASSERT needs a function that
// returns void. The unit value returned after a failure lets the caller go on; the test is already
// marked as failed, even if the caller happened to expect unit.
NotationValue read_ok(std::string_view text) {
  auto result = read_notation(text);
  EXPECT_TRUE(result.has_value()) << text << "\n" << (result ? "" : result.error().to_string());
  return result ? *result : NotationValue::unit();
}

TEST(NotationReader, Scalars) {
  struct Case {
    std::string_view text;
    NotationValue value;
  };
  // Rows whose rule is easy to miss: 007 is decimal seven, not octal. The magnitude of
  // -9223372036854775808 is one more than the i64 maximum, so the range check has to take the sign
  // into account. A backslash before a line break drops the break and the blanks after it, giving
  // "ab", while a bare line break stays in the string. In a raw string backslashes are plain text,
  // and r##" ends at a quote followed by two hashes, so the "# inside it is content. The length 13
  // keeps the final zero byte of the escape row.
  const Case cases[] = {
      {"()", NotationValue::unit()},
      {"true", NotationValue::boolean(true)},
      {" false ", NotationValue::boolean(false)},
      {"0", int_value(0)},
      {"-0", int_value(0)},
      {"+42", int_value(42)},
      {"1_000_000", int_value(1000000)},
      {"007", int_value(7)},
      {"0x1F", int_value(31)},
      {"0xff_ff", int_value(0xFFFF)},
      {"-0x10", int_value(-16)},
      {"0o17", int_value(15)},
      {"0b1010", int_value(10)},
      {"-9223372036854775808", int_value(std::numeric_limits<i64>::min())},
      {"18446744073709551615", NotationValue::integer(std::numeric_limits<u64>::max())},
      {"0xFFFFFFFFFFFFFFFF", NotationValue::integer(std::numeric_limits<u64>::max())},
      {"'a'", NotationValue::character(U'a')},
      {"'\\n'", NotationValue::character(U'\n')},
      {"'\\''", NotationValue::character(U'\'')},
      {"'\xC3\xA9'", NotationValue::character(U'\u00E9')},
      {"'\\u{1F600}'", NotationValue::character(U'\U0001F600')},
      {"\"\"", text_value("")},
      {"\"plain text\"", text_value("plain text")},
      {"\"\\\\ \\\" \\' \\n \\r \\t \\0\"", text_value(std::string("\\ \" ' \n \r \t \0", 13))},
      {"\"\\x41\\u{e9}\\u{10FFFF}\"", text_value("A\xC3\xA9\xF4\x8F\xBF\xBF")},
      {"\"a\\\n    b\"", text_value("ab")},
      {"\"two\nlines\"", text_value("two\nlines")},
      {"\"caf\xC3\xA9\"", text_value("caf\xC3\xA9")},
      {"r\"C:\\dir\\\"", text_value("C:\\dir\\")},
      {"r#\"say \"hi\"\"#", text_value("say \"hi\"")},
      {"r##\"a \"# b\"##", text_value("a \"# b")},
      {"None", NotationValue::none()},
      {"Some(1)", NotationValue::some(int_value(1))},
      {"Some ( 1 , )", NotationValue::some(int_value(1))},
      {"Some(None)", NotationValue::some(NotationValue::none())},
      {"RecursiveUp", NotationValue::variant("RecursiveUp")},
      {"MaterialsDirectory(\"data/maps\")", NotationValue::variant("MaterialsDirectory", {text_value("data/maps")})},
      {"Name()", NotationValue::variant("Name", {})},
  };
  for (const auto& c : cases) EXPECT_EQ(read_ok(c.text), c.value) << c.text;
}

TEST(NotationReader, Floats) {
  struct Case {
    std::string_view text;
    f64 value;
  };
  const f64 inf = std::numeric_limits<f64>::infinity();
  // A point or an exponent makes a number a float, so 1e3 and 16.0 are not integers. Magnitudes
  // out of range do not fail as they do for integers: 1e400 becomes infinity and 1e-400 becomes
  // zero.
  const Case cases[] = {
      {"1.5", 1.5},       {"-0.25", -0.25},   {"16.0", 16.0},     {".5", 0.5},
      {"2.", 2.0},        {"1e3", 1000.0},    {"1.5E-3", 0.0015}, {"-2e+2", -200.0},
      {"1_000.000_1", 1000.0001},            {"inf", inf},       {"-inf", -inf},
      {"+inf", inf},      {"1e400", inf},     {"-1e400", -inf},   {"1e-400", 0.0},
      {"0.1", 0.1},
  };
  for (const auto& c : cases) {
    const NotationValue v = read_ok(c.text);
    // The kind is asserted first, so a whole number such as 16.0 that came back as an integer
    // stops the test here and float_value is not asked of it.
    ASSERT_EQ(v.kind(), NotationKind::Float) << c.text;
    EXPECT_EQ(v.float_value(), c.value) << c.text;
  }
  // NaN compares unequal to itself, so it cannot be a row of the table above.
  EXPECT_TRUE(std::isnan(read_ok("NaN").float_value()));
  EXPECT_TRUE(std::isnan(read_ok("-NaN").float_value()));
  // -0.0 == 0.0 holds, so an equality check would miss a lost sign; the sign bit has to be looked
  // at.
  EXPECT_TRUE(std::signbit(read_ok("-0.0").float_value()));
  // The 32-bit value comes from the digits themselves, not from the rounded 64-bit one.
  EXPECT_EQ(read_ok("0.1").float_value32(), 0.1f);
  // 16777217 is 2^24 + 1, midway between the neighbouring 32-bit values 16777216 and 16777218; the
  // tie goes to the even one, 16777216.
  EXPECT_EQ(read_ok("16777217.0").float_value32(), 16777216.0f);
  // 1e39 fits a 64-bit float but lies above the largest 32-bit one, about 3.4e38, so the narrow
  // value is infinity.
  EXPECT_EQ(read_ok("1e39").float_value32(), std::numeric_limits<f32>::infinity());
}

TEST(NotationReader, Containers) {
  NotationValue record = NotationValue::record();
  record.add_field("a", int_value(1));
  record.add_field("b", NotationValue::list({int_value(2), int_value(3)}));
  EXPECT_EQ(read_ok("(a: 1, b: [2, 3])"), record);
  EXPECT_EQ(read_ok("(\n  a : 1 ,\n  b:[2,3,],\n)"), record) << "blanks around colons, trailing commas";

  // A name before the parentheses changes the name and its role and leaves the fields alone, so
  // the expected value is a copy of the unnamed record. A blank between the name and the
  // parenthesis makes no difference.
  NotationValue named = record;
  named.set_name("Options", NotationNameRole::Variant);
  EXPECT_EQ(read_ok("Options(a: 1, b: [2, 3])"), named);
  EXPECT_EQ(read_ok("Options (a: 1, b: [2, 3])"), named);

  // Keys can be of different kinds within one map: two strings and the bare name Key, which is
  // read as a variant.
  NotationValue map = NotationValue::map();
  map.add_entry(text_value("z"), int_value(1));
  map.add_entry(text_value("a"), NotationValue::tuple({int_value(1), NotationValue::boolean(true)}));
  map.add_entry(NotationValue::variant("Key"), NotationValue::unit());
  EXPECT_EQ(read_ok("{\"z\": 1, \"a\": (1, true), Key: ()}"), map);

  EXPECT_EQ(read_ok("[]"), NotationValue::list());
  EXPECT_EQ(read_ok("{ }"), NotationValue::map());
  EXPECT_EQ(read_ok("(1)"), NotationValue::tuple({int_value(1)})) << "one item in parentheses is a tuple";
  // The outer list has two items: an empty list, and a list that holds one empty list.
  EXPECT_EQ(read_ok("[[], [[]]]"),
            NotationValue::list({NotationValue::list(), NotationValue::list({NotationValue::list()})}));
}

TEST(NotationReader, CommentsStandBetweenAnyTokens) {
  const std::string_view text =
      "// leading line comment\n"
      "Options /* before the parenthesis */ (\n"
      "    /* a /* nested */ block */ stream /**/ : // after the colon\n"
      "        true /* before the comma */ , // trailing\n"
      ") // after the record\n"
      "/* and a block at the very end */";
  NotationValue expected = NotationValue::record();
  expected.add_field("stream", NotationValue::boolean(true));
  expected.set_name("Options", NotationNameRole::Variant);
  EXPECT_EQ(read_ok(text), expected);
  // The end of the input closes a line comment just as a line break does; an open block comment is
  // an error instead.
  EXPECT_EQ(read_ok("1 // no line break at the end"), int_value(1));
  EXPECT_EQ(read_ok("\"// not a comment\""), text_value("// not a comment"));
}

TEST(NotationReader, ValuesKnowWhereTheyStart) {
  const NotationValue v = read_ok("(\n    name: \"caf\xC3\xA9\",\n  /*\xC3\xA9*/ b: [1, 22],\n)");
  ASSERT_EQ(v.kind(), NotationKind::Record);
  // Offsets start at 0, lines and columns at 1. The parentheses around each braced position keep
  // its commas from splitting the macro arguments.
  EXPECT_EQ(v.position(), (NotationPosition{0, 1, 1}));
  EXPECT_EQ(v.field_position(0), (NotationPosition{6, 2, 5}));
  EXPECT_EQ(v.field_value(0).position(), (NotationPosition{12, 2, 11}));
  // Columns count characters, offsets count bytes.
  EXPECT_EQ(v.field_position(1), (NotationPosition{30, 3, 9}));
  EXPECT_EQ(v.field_value(1).items()[1].position(), (NotationPosition{37, 3, 16}));
}

TEST(NotationReader, ErrorsSayWhatAndWhere) {
  struct Case {
    std::string_view text;
    NotationErrorCode code;
    u32 line;
    u32 column;
  };
  const Case cases[] = {
      {"", NotationErrorCode::UnexpectedEnd, 1, 1},
      {"   \n  ", NotationErrorCode::UnexpectedEnd, 2, 3},
      {"(a: 1", NotationErrorCode::UnexpectedEnd, 1, 6},
      {"[1 2]", NotationErrorCode::UnexpectedCharacter, 1, 4},
      {"(a 1)", NotationErrorCode::UnexpectedCharacter, 1, 4},
      {"(a: 1, 2)", NotationErrorCode::UnexpectedCharacter, 1, 8},
      {"{1 2}", NotationErrorCode::UnexpectedCharacter, 1, 4},
      {"[,]", NotationErrorCode::UnexpectedCharacter, 1, 2},
      {"(\n    x: @,\n)", NotationErrorCode::UnexpectedCharacter, 2, 8},
      {"Some 1", NotationErrorCode::UnexpectedCharacter, 1, 6},
      {"Some(1 2)", NotationErrorCode::UnexpectedCharacter, 1, 8},
      {"\"open", NotationErrorCode::UnterminatedString, 1, 1},
      {"r#\"open\"", NotationErrorCode::UnterminatedString, 1, 1},
      {"\"\\q\"", NotationErrorCode::InvalidEscape, 1, 2},
      {"\"\\x80\"", NotationErrorCode::InvalidEscape, 1, 2},
      {"\"\\u{D800}\"", NotationErrorCode::InvalidEscape, 1, 2},
      {"\"\\u{110000}\"", NotationErrorCode::InvalidEscape, 1, 2},
      {"\"\\u{}\"", NotationErrorCode::InvalidEscape, 1, 2},
      {"\"\\u12\"", NotationErrorCode::InvalidEscape, 1, 2},
      {"''", NotationErrorCode::UnexpectedCharacter, 1, 1},
      {"'ab'", NotationErrorCode::UnexpectedCharacter, 1, 3},
      {"18446744073709551616", NotationErrorCode::IntegerOutOfRange, 1, 1},
      {"-9223372036854775809", NotationErrorCode::IntegerOutOfRange, 1, 1},
      {"0x1_0000_0000_0000_0000", NotationErrorCode::IntegerOutOfRange, 1, 1},
      {"12abc", NotationErrorCode::InvalidNumber, 1, 3},
      {"0x", NotationErrorCode::InvalidNumber, 1, 1},
      {"0b102", NotationErrorCode::InvalidNumber, 1, 5},
      {"1.2.3", NotationErrorCode::InvalidNumber, 1, 4},
      {"1e", NotationErrorCode::InvalidNumber, 1, 1},
      {"-", NotationErrorCode::InvalidNumber, 1, 1},
      {"-abc", NotationErrorCode::InvalidNumber, 1, 1},
      {"/* never closed", NotationErrorCode::UnterminatedComment, 1, 1},
      {"1 /* /* */", NotationErrorCode::UnterminatedComment, 1, 3},
      {"()) ", NotationErrorCode::TrailingCharacters, 1, 3},
      {"(a: 1)\n\n  x", NotationErrorCode::TrailingCharacters, 3, 3},
      {"1 2", NotationErrorCode::TrailingCharacters, 1, 3},
      {"ok\xC3(", NotationErrorCode::InvalidUtf8, 1, 3},
      {"\n\xE2\x82", NotationErrorCode::InvalidUtf8, 2, 1},
      {"\"\xED\xA0\x80\"", NotationErrorCode::InvalidUtf8, 1, 2},  // an encoded surrogate
      {"\"\xC0\xAF\"", NotationErrorCode::InvalidUtf8, 1, 2},      // an overlong form
  };
  for (const auto& c : cases) {
    const auto result = read_notation(c.text);
    // Calling error() on a result that holds a value is undefined, so this must be an ASSERT. It
    // leaves the test, and the rows after a failing one are not tried.
    ASSERT_FALSE(result.has_value()) << c.text;
    const NotationError& e = result.error();
    EXPECT_EQ(e.code(), c.code) << c.text << " -> " << e.to_string();
    EXPECT_EQ(e.position().line, c.line) << c.text << " -> " << e.to_string();
    EXPECT_EQ(e.position().column, c.column) << c.text << " -> " << e.to_string();
  }
}

TEST(NotationReader, MessagesNameTheProblem) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // The whole text is compared, so a change of wording in the reader has to be made here too. The
  // prefix is line and column: in the first row `other` fills columns 16 to 20, and the t found in
  // place of a colon is at 22. The bytes C2 A0 are a no-break space, which is not skipped as white
  // space and is shown as an escape with its code point.
  const Case cases[] = {
      {"(stream: true, other true)", "1:22: expected ':' after the field name `other`, found 't'"},
      {"(a: 1 b: 2)", "1:7: expected ',' or ')' after the field `a`, found 'b'"},
      {"[1", "1:3: unexpected end of input, expected ',' or ']' after a list item"},
      {"", "1:1: unexpected end of input, expected a value"},
      {"() x", "1:4: only white space and comments may follow the value, found 'x'"},
      {"[\xC2\xA0]", "1:2: expected a value, found \"\\u{a0}\" (U+00A0)"},
  };
  for (const auto& c : cases) {
    const auto result = read_notation(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().to_string(), c.message);
  }
}

TEST(NotationReader, NestingLimit) {
  // Builds depth opening brackets followed by as many closing ones: nested(3, '[', ']') is
  // "[[[]]]".
  const auto nested = [](usize depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  // These two depths pin the default limit from both sides: 128 levels are read and 129 are
  // refused.
  EXPECT_TRUE(read_notation(nested(128, '[', ']')).has_value());
  const auto too_deep = read_notation(nested(129, '[', ']'));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().code(), NotationErrorCode::NestingTooDeep);
  EXPECT_EQ(too_deep.error().position().column, 129u) << "the bracket that went one level too far";

  // Every kind of bracket counts, and so does Some.
  std::string mixed;
  // Each round opens three brackets, so 43 rounds make 129 levels and Some adds one more. If one
  // of the three kinds did not count, 86 bracket levels would remain and the text would pass. The
  // closing loop mirrors the opening order.
  for (int i = 0; i < 43; ++i) mixed += "{1: [(";
  mixed += "Some(1)";
  for (int i = 0; i < 43; ++i) mixed += ")]}";
  EXPECT_EQ(read_notation(mixed).error().code(), NotationErrorCode::NestingTooDeep) << "130 levels";

  NotationReadOptions shallow;
  // With a limit of 2, [[1]] just fits, because the scalar inside is not a level.
  // Some(Some(Some(1))) contains no other kind of nesting, so it shows that Some counts by itself.
  shallow.nesting_limit = 2;
  EXPECT_TRUE(read_notation("[[1]]", shallow).has_value());
  EXPECT_EQ(read_notation("[[[1]]]", shallow).error().code(), NotationErrorCode::NestingTooDeep);
  EXPECT_EQ(read_notation("Some(Some(Some(1)))", shallow).error().code(), NotationErrorCode::NestingTooDeep);
  EXPECT_EQ(read_notation("Name(a: [(1,)])", shallow).error().code(), NotationErrorCode::NestingTooDeep)
      << "the tuple is the third level";

  // Far past any limit: an error, never a crash of the stack; a huge limit is lowered.
  NotationReadOptions unlimited;
  unlimited.nesting_limit = std::numeric_limits<usize>::max();
  EXPECT_EQ(read_notation(nested(200000, '(', ')'), unlimited).error().code(), NotationErrorCode::NestingTooDeep);
  // The lowered limit is still usable in full: a text of exactly that depth must be read, and its
  // value is also destroyed here, level by level. The check before this one needs
  // kNotationMaxNestingLimit to stay below 200000.
  EXPECT_TRUE(read_notation(nested(kNotationMaxNestingLimit, '[', ']'), unlimited).has_value());
}

TEST(NotationReader, PrefixReadingStopsAfterTheValue) {
  NotationReadOptions options;
  options.require_end = false;
  const auto result = read_notation_prefix("(a: 1) trailing text", options);
  ASSERT_TRUE(result.has_value());
  // "(a: 1)" fills bytes 0 to 5, so end is the offset just after the closing parenthesis.
  EXPECT_EQ(result->end, 6u);
  EXPECT_TRUE(result->value.is(NotationKind::Record));

  // Without explicit options, a comment and blanks after the value are accepted, and end stays at
  // 6 instead of moving past them.
  EXPECT_EQ(read_notation_prefix("(a: 1) // only a comment\n\t ")->end, 6u);
}

// Random bytes and random soups of tokens: every outcome is a value or an error inside the text.
TEST(NotationReader, SurvivesArbitraryInput) {
  // The fixed seed makes a failure repeatable. The standard fixes the sequence of mt19937_64, and
  // plain remainders are used below because the results of the standard distributions may differ
  // between libraries.
  std::mt19937_64 random(20240611);
  // Holds whole tokens next to broken halves such as an open quote, 0x and 1e, plus the byte FF,
  // which cannot occur in UTF-8. Such mixtures get past the first token more often than random
  // bytes do.
  const std::string_view tokens[] = {"(", ")", "[", "]", "{", "}", ",", ":", "Some", "None", "a", "Name",
                                     "\"s\"", "\"", "'", "r#\"", "\"#", "1", "-", "0x", "1e", ".", "/*",
                                     "*/", "//", "\n", " ", "\\", "true", "inf", "\xC3\xA9", "\xFF", "_"};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // Lengths run from 0 to 63, so the empty text can come up too.
    const usize length = random() % 64;
    if (round % 2 == 0) {
      for (usize i = 0; i < length; ++i) text.push_back(static_cast<char>(random() % 256));
    } else {
      for (usize i = 0; i < length; ++i) text += tokens[random() % std::size(tokens)];
    }
    const auto result = read_notation(text);
    if (result) {
      // Whatever was read can be written and read back to the same value.
      const auto written = write_notation_value(*result);
      ASSERT_TRUE(written.has_value()) << text;
      const auto again = read_notation(*written);
      ASSERT_TRUE(again.has_value()) << *written;
      EXPECT_EQ(*again, *result) << text;
    } else {
      EXPECT_TRUE(result.error().position().known());
      // The offset may equal the size of the text, because an unexpected end is reported just past
      // the last byte.
      EXPECT_LE(result.error().position().offset, text.size());
      EXPECT_FALSE(result.error().message().empty());
    }
  }
}

}  // namespace notation_reader_test
}  // namespace torvu
