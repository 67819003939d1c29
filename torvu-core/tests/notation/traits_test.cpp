/*
 * Checks the typed side of the notation: write_notation turns a C++ value into text, and
 * parse_notation<T> turns text back into a T or into an error that says where the text went wrong.
 * TestFilter gets its names through a NotationEnumNames specialization and serves as the
 * enumeration in both directions. Ordinary values go through one helper that writes, compares the
 * text and parses it again; the remaining tests pin key order, error messages, UTF-8 rules and
 * float width.
 */
#include "torvu-core/notation/traits.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "torvu-core/notation/notation.hpp"

namespace torvu {

enum class TestFilter : u8 { Nearest, Bilinear, CatmullRom };

// The specialization has to stand before the first use of TestFilter with the notation functions.
// The order of entries shows in error texts, which list the names the same way.
template <>
struct NotationEnumNames<TestFilter> {
  static constexpr NotationEnumEntry<TestFilter> entries[] = {
      {TestFilter::Nearest, "Nearest"},
      {TestFilter::Bilinear, "Bilinear"},
      {TestFilter::CatmullRom, "CatmullRom"},
  };
};

namespace notation_traits_test {

// Compares the text as well as the value, so two mistakes that cancel out between writing and
// parsing still show. ASSERT_ leaves just this helper on failure, and the caller goes on with its
// next value.
template <class T>
void expect_round_trip(const T& value, std::string_view text) {
  const auto written = write_notation(value);
  ASSERT_TRUE(written.has_value()) << written.error().to_string();
  EXPECT_EQ(*written, text);
  const auto back = parse_notation<T>(*written);
  ASSERT_TRUE(back.has_value()) << back.error().to_string();
  EXPECT_EQ(*back, value) << text;
}

TEST(NotationTraits, ValuesRoundTripThroughText) {
  expect_round_trip(true, "true");
  expect_round_trip(i8{-128}, "-128");
  expect_round_trip(u8{255}, "255");
  expect_round_trip(i32{-7}, "-7");
  expect_round_trip(std::numeric_limits<i64>::min(), "-9223372036854775808");
  expect_round_trip(std::numeric_limits<u64>::max(), "18446744073709551615");
  expect_round_trip(usize{12}, "12");
  expect_round_trip(isize{-12}, "-12");
  expect_round_trip(16.0f, "16.0");
  expect_round_trip(0.1f, "0.1");
  expect_round_trip(0.1, "0.1");
  expect_round_trip(char32_t{U'\u00E9'}, "'\xC3\xA9'");
  expect_round_trip(std::string("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
  expect_round_trip(std::filesystem::path("data/maps/a \"b\".glb"), "\"data/maps/a \\\"b\\\".glb\"");
  expect_round_trip(TestFilter::CatmullRom, "CatmullRom");
  expect_round_trip(std::vector<u32>{}, "[]");
  expect_round_trip(std::vector<u32>{1, 2}, "[\n    1,\n    2,\n]");
  expect_round_trip(std::optional<std::string>(), "None");
  expect_round_trip(std::optional<std::string>("x"), "Some(\"x\")");
  expect_round_trip(std::vector<std::optional<TestFilter>>{TestFilter::Nearest, std::nullopt},
                    "[\n    Some(Nearest),\n    None,\n]");
  // std::map sorts its keys, so "a" is written first although "b" comes first here. The item of
  // the nested list is two levels down and gets eight spaces.
  expect_round_trip(std::map<std::string, std::vector<i32>>{{"b", {1}}, {"a", {}}},
                    "{\n    \"a\": [],\n    \"b\": [\n        1,\n    ],\n}");
}

TEST(NotationTraits, UnorderedMapsAreWrittenInKeyOrder) {
  std::unordered_map<u32, std::string> map;
  // 37 shares no factor with 50, so the fifty products hit each key from 0 to 49 once and out of
  // order: i = 1 gives key 37, i = 2 gives 74 % 50 = 24. Insertion order thus can't pass for key
  // order.
  for (u32 i = 0; i < 50; ++i) map.emplace((i * 37) % 50, std::to_string(i));
  const auto text = write_notation(map, PrettyConfig::compact_form());
  ASSERT_TRUE(text.has_value());
  std::string expected = "{";
  for (u32 key = 0; key < 50; ++key) {
    if (key != 0) expected += ",";
    expected += std::to_string(key) + ":\"" + map.at(key) + "\"";
  }
  expected += "}";
  EXPECT_EQ(*text, expected);
  using Map = std::unordered_map<u32, std::string>;
  EXPECT_EQ(parse_notation<Map>(*text), map);
}

TEST(NotationTraits, ConversionErrorsPointAtTheValue) {
  struct Case {
    std::expected<void, NotationError> result;
    std::string_view message;
  };
  // The cases parse to different types, so their results can't share an array as they are;
  // dropping the value and keeping the error gives them one type.
  const auto drop = [](auto result) -> std::expected<void, NotationError> {
    if (!result) return std::unexpected(result.error());
    return {};
  };
  // Positions are line:column, counted from 1, and point at the offending value rather than its
  // container: 300 stands after one space on the third line, hence 3:2, and the second "a" key
  // starts at the tenth character, hence 1:10.
  const Case cases[] = {
      {drop(parse_notation<u8>("256")), "1:1: integer 256 is out of range for u8"},
      {drop(parse_notation<u32>("-1")), "1:1: integer -1 is out of range for u32"},
      {drop(parse_notation<i8>("-129")), "1:1: integer -129 is out of range for i8"},
      {drop(parse_notation<u64>("1.0")), "1:1: expected an integer, found a float"},
      {drop(parse_notation<f32>("\"1\"")), "1:1: expected a float, found a string"},
      {drop(parse_notation<bool>("True")), "1:1: expected a boolean, found the name `True`"},
      {drop(parse_notation<std::string>("'c'")), "1:1: expected a string, found a character"},
      {drop(parse_notation<std::vector<u8>>("[1,\n 2,\n 300]")), "3:2: integer 300 is out of range for u8"},
      {drop(parse_notation<std::optional<u8>>("5")), "1:1: expected None or Some(...), found an integer"},
      {drop(parse_notation<std::map<std::string, u8>>("{\"a\": 1, \"a\": 2}")), "1:10: duplicate map key"},
      {drop(parse_notation<std::map<std::string, u8>>("[]")), "1:1: expected a map, found a list"},
      {drop(parse_notation<TestFilter>("[\n  Lanczos]")), "1:1: expected one of `Nearest`, `Bilinear`, `CatmullRom`, found a list"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.has_value()) << c.message;
    EXPECT_EQ(c.result.error().to_string(), c.message);
  }
}

TEST(NotationTraits, EnumerationsByName) {
  EXPECT_EQ(parse_notation<TestFilter>("Bilinear"), TestFilter::Bilinear);
  const auto unknown = parse_notation<TestFilter>("\n  Lanczos");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code(), NotationErrorCode::UnknownVariant);
  EXPECT_EQ(unknown.error().to_string(),
            "2:3: unknown variant `Lanczos`, expected one of `Nearest`, `Bilinear`, `CatmullRom`");
  EXPECT_EQ(parse_notation<TestFilter>("bilinear").error().code(), NotationErrorCode::UnknownVariant)
      << "names are case-sensitive";
  EXPECT_EQ(parse_notation<TestFilter>("Bilinear(1)").error().code(), NotationErrorCode::WrongKind);
  EXPECT_EQ(parse_notation<TestFilter>("\"Bilinear\"").error().code(), NotationErrorCode::WrongKind);
  // 9 fits the u8 under TestFilter but has no entry, so there is no name to write, and the result
  // is an error instead of a number.
  const auto unnamed = write_notation(static_cast<TestFilter>(9));
  ASSERT_FALSE(unnamed.has_value());
  EXPECT_EQ(unnamed.error().code(), NotationErrorCode::InvalidValue);
}

TEST(NotationTraits, TextsThatAreNotUtf8CannotBeWritten) {
  const auto path = write_notation(std::filesystem::path("data/bad\xFFname.png"));
  ASSERT_FALSE(path.has_value());
  EXPECT_EQ(path.error().to_string(), "path contains invalid UTF-8 characters");

  // One bad value inside a container fails the whole write. \xC3 opens a two-byte sequence that
  // the text ends before finishing.
  std::map<std::string, std::filesystem::path> registry{{"a", "ok"}, {"b", "bad\xC3"}};
  EXPECT_EQ(write_notation(registry).error().to_string(), "path contains invalid UTF-8 characters");

  EXPECT_EQ(write_notation(std::string("\xFF")).error().code(), NotationErrorCode::InvalidText);
  // 0x110000 is one past U+10FFFF, the last Unicode code point.
  EXPECT_EQ(write_notation(char32_t{0x110000}).error().code(), NotationErrorCode::InvalidText);
}

TEST(NotationTraits, FloatsAcceptIntegersAndKeepTheirWidth) {
  EXPECT_EQ(parse_notation<f32>("4"), 4.0f);
  EXPECT_EQ(parse_notation<f64>("-4"), -4.0);
  // 16777217 is 2^24 + 1, too long for the 24-bit significand of an f32. It lies midway between
  // two floats and rounds to the even one, 16777216.
  EXPECT_EQ(parse_notation<f32>("16777217.0"), 16777216.0f);
  // 0.1f written at 32 bits is "0.1", not the digits of the widened double.
  EXPECT_EQ(write_notation(0.1f), "0.1");
  EXPECT_EQ(write_notation(static_cast<f64>(0.1f)), "0.10000000149011612");
}

}  // namespace notation_traits_test
}  // namespace torvu
