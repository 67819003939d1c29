/*
 * Exercises the JSON reader, the value tree, the two ways of writing it and the typed reads. Text
 * goes through parse into a Value, whose dump must give text that parses back to the same thing;
 * the streaming writer must produce that same text without building a tree. Numbers get the most
 * attention, since integers, negatives and floats are held in different forms. Failures come back
 * as errors with a message.
 */
#include "game/json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace varlen::game::json {
namespace json_test {

TEST(Json, ParsesAndKeepsRepeatedKeysInOrder) {
  auto value = parse(R"( {"a": 1, "b": [true, null, "x\u00e9\ud83d\ude00"], "a": -2.5e1} )");
  ASSERT_TRUE(value) << value.error().message;
  const Object& members = value->as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "a");
  EXPECT_EQ(members[2].first, "a");
  EXPECT_EQ(members[2].second.as_number().as_f64(), -25.0);
  EXPECT_EQ(members[1].second.as_array()[2].as_string(), "x\xc3\xa9\xf0\x9f\x98\x80");
  // A lookup by name finds the first of the repeated keys, so it gives 1 and not -25.
  EXPECT_EQ(value->find("a")->as_number().unsigned_value, 1u);
}

TEST(Json, RefusesMalformedText) {
  // Kept as a named string because the table below holds only views, which need the text to
  // outlive them.
  const std::string deep(kMaxDepth + 1, '[');
  // Among these are a trailing comma, a leading zero, a point without digits, an unknown escape, a
  // raw control character, a byte that is not UTF-8, half a surrogate pair and text after the
  // value.
  const std::string_view bad[] = {"",        "{",        "[1,]",     "{\"a\" 1}",   "01",  "1.",  "-",
                                  "\"\\x\"", "\"\x01\"", "\"\xff\"", "\"\\ud800\"", "nul", "1 2", deep};
  for (std::string_view text : bad) EXPECT_FALSE(parse(text)) << text;
  // A file cut off right after a key ended early; it did not miss a colon.
  EXPECT_TRUE(parse("{\"a\"").error().message.starts_with("EOF while parsing an object at "));
  EXPECT_TRUE(parse("{\"a\" 1}").error().message.starts_with("expected `:` at "));
  // Exactly the limit is fine.
  std::string ok(kMaxDepth, '[');
  ok += std::string(kMaxDepth, ']');
  EXPECT_TRUE(parse(ok));
}

TEST(Json, NumbersKeepTheirForm) {
  // This is 2^64 - 1, the largest value the unsigned form can hold. One more, two lines below,
  // falls over into a float.
  EXPECT_EQ(parse("18446744073709551615")->as_number().unsigned_value, 18446744073709551615ull);
  EXPECT_EQ(parse("-9223372036854775808")->as_number().negative_value, INT64_MIN);
  EXPECT_EQ(parse("18446744073709551616")->as_number().form, Number::Form::Float);
  // Too large for a double: an error, not infinity.
  EXPECT_FALSE(parse("1e999"));
}

// Short decimals take a quick path: it must give exactly the full conversion's double.
TEST(Json, DecimalsReadAsTheFullConversionReadsThem) {
  // The last two have 17 significant digits. Read as whole numbers they exceed 2^53, beyond which
  // a double cannot hold every integer, so a shortcut through an integer would not be exact for
  // them.
  std::vector<std::string> texts = {"0.1",
                                    "0.25",
                                    "-1.5",
                                    "-0.0",
                                    "123456.789012345",
                                    "0.000000000000001",
                                    "999999999999999.0",
                                    "1.0000000000000002",
                                    "0.30000000000000004"};
  // Adds the shortest text of 1999 floats between about -300 and 441, with varied fractions and
  // both signs.
  for (u32 i = 1; i < 2000; ++i) {
    char buffer[32];
    const f32 f = static_cast<f32>(i) * 0.37f - 300.0f + static_cast<f32>(i % 7) / 3.0f;
    // to_chars writes no terminating zero, so the string is built from the start of the buffer and
    // the returned end.
    texts.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, f).ptr);
  }
  for (const std::string& text : texts) {
    f64 expected = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto value = parse(text);
    ASSERT_TRUE(value) << text;
    const f64 read = value->as_number().as_f64();
    // Comparing bits catches a lost sign on -0.0, which == would call equal to 0.0.
    EXPECT_EQ(std::bit_cast<u64>(read), std::bit_cast<u64>(expected)) << text;
  }
}

TEST(Json, WritesCompactAndPretty) {
  Value v = Value::object({{"n", Value::unsigned_integer(3)},
                           {"f", Value::floating32(0.1f)},
                           {"g", Value::floating32(2.0f)},
                           {"list", Value::array({Value::boolean(false), Value::string("q\"\n")})},
                           {"empty", Value::array({})}});
  // The f32 prints as 0.1, not as the longer digits of its double, and 2.0 keeps its fraction so
  // that it reads back as a float.
  EXPECT_EQ(v.dump(), R"({"n":3,"f":0.1,"g":2.0,"list":[false,"q\"\n"],"empty":[]})");
  EXPECT_EQ(
      v.dump(2),
      "{\n  \"n\": 3,\n  \"f\": 0.1,\n  \"g\": 2.0,\n  \"list\": [\n    false,\n    \"q\\\"\\n\"\n  ],\n"
      "  \"empty\": []\n}");
  auto back = parse(v.dump(2));
  ASSERT_TRUE(back);
  // The numbers went in as f32 and come back as f64, so the texts are compared rather than the
  // values.
  EXPECT_EQ(back->dump(), v.dump());
}

// The streaming writer lays values out as `dump` does, compact and pretty, at every nesting.
TEST(Json, WriterWritesWhatDumpWrites) {
  const Value nested = Value::object(
      {{"inner", Value::array({Value::object({}), Value::array({})})}, {"x", Value::signed_integer(-4)}});
  const Value v = Value::object({{"n", Value::unsigned_integer(3)},
                                 {"f", Value::floating32(0.1f)},
                                 {"inf", Value::floating32(INFINITY)},
                                 {"list", Value::array({Value::boolean(false), Value::string("q\"\n\x01")})},
                                 {"empty", Value::array({})},
                                 {"nested", nested},
                                 {"deep", Value::array({Value::array({Value::null()}), Value::object({})})}});
  // The calls below must follow the member order of v, with each key directly before its value and
  // each begin closed by its end.
  for (const int indent : {0, 2, 3}) {
    std::string out;
    Writer w(out, indent);
    w.begin_object();
    w.key("n");
    w.unsigned_integer(3);
    w.key("f");
    w.floating32(0.1f);
    w.key("inf");
    w.floating32(INFINITY);
    w.key("list");
    w.begin_array();
    w.boolean(false);
    w.string("q\"\n\x01");
    w.end_array();
    w.key("empty");
    w.begin_array();
    w.end_array();
    w.key("nested");
    // A ready-made tree is written in the middle of the stream, so its inner lines must be
    // indented from the current depth.
    w.value(nested);
    w.key("deep");
    w.begin_array();
    w.begin_array();
    w.null();
    w.end_array();
    w.begin_object();
    w.end_object();
    w.end_array();
    w.end_object();
    EXPECT_EQ(out, v.dump(indent)) << indent;
  }
}

// Containers of every size and depth come back whole (their elements are gathered on shared stacks).
TEST(Json, NestedContainersReadBackWhole) {
  Array rows;
  for (u64 i = 0; i < 40; ++i) {
    Object row;
    // Row i gets i % 5 + 1 members, so neighbouring rows differ in size, and elements left over
    // from one would show in the next.
    for (u64 j = 0; j <= i % 5; ++j)
      row.emplace_back("k" + std::to_string(j),
                       Value::array({Value::unsigned_integer(i * j), Value::object({})}));
    rows.push_back(Value::object(std::move(row)));
  }
  const Value v = Value::object({{"rows", Value::array(std::move(rows))}, {"after", Value::boolean(true)}});
  auto back = parse(v.dump(1));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->dump(), v.dump());
  // 18 digits are more than a double holds exactly, so these must stay integers. An integer -0
  // loses its sign, unlike -0.0.
  EXPECT_EQ(parse("[-123456789012345678, 123456789012345678, -0]")->dump(),
            "[-123456789012345678,123456789012345678,0]");
}

TEST(Json, TypedReadsExplainWhatWasWrong) {
  // A number of the right kind but out of range is an "invalid value"; one of the wrong kind is an
  // "invalid type".
  EXPECT_EQ(read_u8(*parse("300")).error().message, "invalid value: integer `300`, expected u8");
  EXPECT_EQ(read_u32(*parse("-1")).error().message, "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(read_u32(*parse("5.5")).error().message, "invalid type: floating point `5.5`, expected u32");
  // A whole number written with a fraction still counts as floating point and is refused, while a
  // float read does accept the integer 7.
  EXPECT_EQ(read_u32(*parse("5.0")).error().message, "invalid type: floating point `5.0`, expected u32");
  EXPECT_EQ(*read_f32(*parse("7")), 7.0f);
  EXPECT_EQ(read_bool(*parse("{}")).error().message, "invalid type: map, expected a boolean");
}

}  // namespace json_test
}  // namespace varlen::game::json
