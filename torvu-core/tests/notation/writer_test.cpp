/*
 * Checks the text that write_notation_value makes from a NotationValue tree under different
 * PrettyConfig settings: layout, names, escapes, floats and errors. Fixed cases compare exact text
 * through written(), which reports a failed write and hands back an empty string. Random floats
 * and the trees built by RandomTree are also read back with read_notation, so writer and reader
 * are checked against each other. The seeds are fixed, so a failing run can be repeated.
 */
#include "torvu-core/notation/writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "torvu-core/notation/reader.hpp"

namespace torvu {
namespace notation_writer_test {

NotationValue int_value(i64 v) { return NotationValue::integer(v); }
NotationValue text_value(std::string v) { return NotationValue::string(std::move(v)); }

std::string written(const NotationValue& value, const PrettyConfig& config = {}) {
  auto text = write_notation_value(value, config);
  EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().to_string());
  return text ? *text : std::string();
}

// Holds scalars, empty and filled containers and nesting in one tree, shared by the pretty and the
// compact test. The type name "Sample" shows in neither text, since struct_names is off in both.
NotationValue sample_record() {
  NotationValue map = NotationValue::map();
  map.add_entry(text_value("k"), NotationValue::tuple({int_value(1), int_value(2)}));
  NotationValue inner = NotationValue::record();
  inner.add_field("a", int_value(1));
  NotationValue record = NotationValue::named_record("Sample");
  record.add_field("name", text_value("x"));
  record.add_field("list", NotationValue::list({int_value(1), int_value(2)}));
  record.add_field("empty", NotationValue::list());
  record.add_field("map", std::move(map));
  record.add_field("opt", NotationValue::some(NotationValue::list({NotationValue::boolean(true)})));
  record.add_field("inner", std::move(inner));
  record.add_field("variant", NotationValue::variant("MaterialsDirectory", {text_value("p")}));
  record.add_field("unit", NotationValue::unit());
  record.add_field("none", NotationValue::none());
  return record;
}

// Lists, maps and records break into one item per line with a trailing comma, while the tuple (1,
// 2) and the payload of a variant stay on one line. Empty containers don't break either.
TEST(NotationWriter, PrettyLayout) {
  EXPECT_EQ(written(sample_record()),
            "(\n"
            "    name: \"x\",\n"
            "    list: [\n"
            "        1,\n"
            "        2,\n"
            "    ],\n"
            "    empty: [],\n"
            "    map: {\n"
            "        \"k\": (1, 2),\n"
            "    },\n"
            "    opt: Some([\n"
            "        true,\n"
            "    ]),\n"
            "    inner: (\n"
            "        a: 1,\n"
            "    ),\n"
            "    variant: MaterialsDirectory(\"p\"),\n"
            "    unit: (),\n"
            "    none: None,\n"
            ")");
  EXPECT_EQ(written(NotationValue::record()), "()");
  EXPECT_EQ(written(NotationValue::map()), "{}");
  EXPECT_EQ(written(NotationValue::list()), "[]");
}

TEST(NotationWriter, CompactFormAndOtherSettings) {
  EXPECT_EQ(written(sample_record(), PrettyConfig::compact_form()),
            "(name:\"x\",list:[1,2],empty:[],map:{\"k\":(1,2)},opt:Some([true]),inner:(a:1),"
            "variant:MaterialsDirectory(\"p\"),unit:(),none:None)");

  NotationValue list = NotationValue::list({int_value(1)});
  NotationValue record = NotationValue::record();
  record.add_field("a", std::move(list));
  // Nesting repeats indentor: the 1 is two levels down and gets two tabs. separator is the text
  // after a field's colon, so an empty one gives "a:[".
  PrettyConfig config;
  config.new_line = "\r\n";
  config.indentor = "\t";
  config.separator = "";
  EXPECT_EQ(written(record, config), "(\r\n\ta:[\r\n\t\t1,\r\n\t],\r\n)");
}

TEST(NotationWriter, RecordNamesOnlyWhenAsked) {
  NotationValue record = NotationValue::named_record("Options");
  record.add_field("stream", NotationValue::boolean(true));
  // With names on, a named unit is written as the bare name, without parentheses, which sets it
  // apart from a named record with no fields: Marker against Empty().
  NotationValue unit_struct = NotationValue::unit();
  unit_struct.set_name("Marker", NotationNameRole::Type);

  PrettyConfig names;
  names.struct_names = true;
  EXPECT_EQ(written(record), "(\n    stream: true,\n)");
  EXPECT_EQ(written(record, names), "Options(\n    stream: true,\n)");
  EXPECT_EQ(written(unit_struct), "()");
  EXPECT_EQ(written(unit_struct, names), "Marker");
  EXPECT_EQ(written(NotationValue::named_record("Empty"), names), "Empty()");
  // A variant's name is its value: always written.
  EXPECT_EQ(written(NotationValue::variant("RecursiveUp")), "RecursiveUp");
}

TEST(NotationWriter, TextEscapes) {
  struct Case {
    std::string_view text;
    std::string_view literal;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b", "\"a\\\"b\""},
      {"it's", "\"it\\'s\""},
      {"back\\slash", "\"back\\\\slash\""},
      {std::string_view("\0\t\n\r", 4), "\"\\0\\t\\n\\r\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 \xEA\xB0\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xEA\xB0\x80\""},
      {"e\xCC\x81", "\"e\\u{301}\""},          // combining acute accent
      {"\xE0\xA4\x83", "\"\xE0\xA4\x83\""},    // a spacing mark: printable, not extending
      {"\xE2\x80\x8D", "\"\\u{200d}\""},       // zero-width joiner
      {"\xEF\xB8\x8F", "\"\\u{fe0f}\""},       // variation selector
      {"\xC2\xAD", "\"\\u{ad}\""},             // soft hyphen
      {"\xC2\xA0\xE3\x80\x80", "\"\\u{a0}\\u{3000}\""},  // spaces other than ' '
      {"\xCD\xB8", "\"\\u{378}\""},            // unassigned
      {"\xEE\x80\x80", "\"\\u{e000}\""},       // private use
      {"\xE2\x80\xA8", "\"\\u{2028}\""},       // line separator
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(text_value(std::string(c.text))), c.literal) << c.literal;
    std::string appended = "x";
    ASSERT_TRUE(append_notation_string(appended, c.text).has_value());
    EXPECT_EQ(appended, "x" + std::string(c.literal));
  }
  EXPECT_EQ(written(NotationValue::character(U'\'')), "'\\''");
  EXPECT_EQ(written(NotationValue::character(U'\u0301')), "'\\u{301}'");

  PrettyConfig raw;
  raw.escape_strings = false;
  // With escaping off, the double quote and the backslash are still escaped, since either could
  // end or change the literal; the newline, single quote and combining accent go through as raw
  // bytes.
  EXPECT_EQ(written(text_value("a\n\"'\\\xCC\x81"), raw), "\"a\n\\\"'\\\\\xCC\x81\"");
  EXPECT_EQ(written(NotationValue::character(U'\''), raw), "'\\''");
}

TEST(NotationWriter, FloatsReadBackExactlyWithoutExponents) {
  struct Case32 {
    f32 value;
    std::string_view text;
  };
  // Each finite text has a digit on both sides of the point and no exponent, with no more digits
  // than it takes to get the f32 back: the largest one is 34028235 followed by zeros.
  const Case32 cases32[] = {
      {16.0f, "16.0"},
      {-1000.0f, "-1000.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.25f, "0.25"},
      {0.1f, "0.1"},
      {1e10f, "10000000000.0"},
      {1e-7f, "0.0000001"},
      {std::numeric_limits<f32>::max(), "340282350000000000000000000000000000000.0"},
      {std::numeric_limits<f32>::min(), "0.000000000000000000000000000000000000011754944"},
      {std::numeric_limits<f32>::infinity(), "inf"},
      {-std::numeric_limits<f32>::infinity(), "-inf"},
      {std::numeric_limits<f32>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases32) EXPECT_EQ(written(NotationValue::floating(c.value)), c.text);

  EXPECT_EQ(written(NotationValue::floating(0.1)), "0.1");
  EXPECT_EQ(written(NotationValue::floating(1e21)), "1000000000000000000000.0");
  // The smallest f64 needs 323 zeros after the point before its one digit. The largest has 309
  // digits before the point, and ".0" makes 311 characters.
  EXPECT_EQ(written(NotationValue::floating(5e-324)), "0." + std::string(323, '0') + "5");
  EXPECT_EQ(written(NotationValue::floating(std::numeric_limits<f64>::max())).size(), 311u);

  // Random bit patterns of both widths come back bit for bit.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const u64 bits = random();
    const f64 wide = std::bit_cast<f64>(bits);
    const f32 narrow = std::bit_cast<f32>(static_cast<u32>(bits));
    // NaN is left out because its text carries neither sign nor payload, so the bits could not
    // come back. Comparing bits instead of values also tells -0.0 from 0.0.
    if (!std::isnan(wide)) {
      const auto back = read_notation(written(NotationValue::floating(wide)));
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(std::bit_cast<u64>(back->float_value()), bits) << wide;
    }
    if (!std::isnan(narrow)) {
      const auto back = read_notation(written(NotationValue::floating(narrow)));
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(std::bit_cast<u32>(back->float_value32()), std::bit_cast<u32>(narrow)) << narrow;
    }
  }
}

TEST(NotationWriter, IntegersAndScalars) {
  EXPECT_EQ(written(int_value(std::numeric_limits<i64>::min())), "-9223372036854775808");
  EXPECT_EQ(written(NotationValue::integer(std::numeric_limits<u64>::max())), "18446744073709551615");
  EXPECT_EQ(written(int_value(0)), "0");
  EXPECT_EQ(written(NotationValue::boolean(false)), "false");
  EXPECT_EQ(written(NotationValue::some(NotationValue::none())), "Some(None)");
}

TEST(NotationWriter, Errors) {
  struct Case {
    NotationValue value;
    NotationErrorCode code;
  };
  NotationValue bad_field = NotationValue::record();
  bad_field.add_field("two words", int_value(1));
  NotationValue deep = int_value(1);
  // Each turn puts the tree so far inside a new list; 129 levels are more than the default depth
  // limit lets through.
  for (int i = 0; i < 129; ++i) deep = NotationValue::list({std::move(deep)});
  // The names fail for two reasons: "two words" and "9lives" aren't identifiers, while "None" and
  // "true" already have a meaning in the notation. 0xD800 is a surrogate, which UTF-8 can't
  // encode.
  const Case cases[] = {
      {text_value("bad \xFF byte"), NotationErrorCode::InvalidText},
      {NotationValue::list({text_value("\xC3")}), NotationErrorCode::InvalidText},
      {NotationValue::character(0xD800), NotationErrorCode::InvalidText},
      {bad_field, NotationErrorCode::InvalidName},
      {NotationValue::variant("9lives"), NotationErrorCode::InvalidName},
      {NotationValue::variant("None", {int_value(1)}), NotationErrorCode::InvalidName},
      {NotationValue::variant("true"), NotationErrorCode::InvalidName},
      {deep, NotationErrorCode::NestingTooDeep},
  };
  for (const auto& c : cases) {
    const auto result = write_notation_value(c.value);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), c.code) << result.error().to_string();
    // A write has no source text to point into, so its errors carry no position.
    EXPECT_FALSE(result.error().position().known());
  }
  PrettyConfig shallow;
  shallow.depth_limit = 1;
  // Containers count toward the depth and scalars don't: with a limit of 1, [1] passes and [[]]
  // fails, though the inner list is empty.
  EXPECT_TRUE(write_notation_value(NotationValue::list({int_value(1)}), shallow).has_value());
  EXPECT_FALSE(write_notation_value(NotationValue::list({NotationValue::list()}), shallow).has_value());

  std::string out = "kept";
  // A failed append must leave the target as it was, without an opening quote or partial text
  // behind.
  EXPECT_FALSE(append_notation_string(out, "\xFF").has_value());
  EXPECT_EQ(out, "kept");
}

TEST(NotationWriter, QuotedTextForMessages) {
  EXPECT_EQ(notation_quoted("data/a \"b\".png"), "\"data/a \\\"b\\\".png\"");
  // A message needs some text even when the input isn't UTF-8, so the bad byte is shown as \xff
  // where the other functions return an error.
  EXPECT_EQ(notation_quoted("bad\xFFtail\n"), "\"bad\\xfftail\\n\"");
  EXPECT_TRUE(is_notation_identifier("_a1"));
  EXPECT_FALSE(is_notation_identifier("1a"));
  EXPECT_FALSE(is_notation_identifier(""));
  EXPECT_FALSE(is_notation_identifier("a-b"));
}

// Random trees written in each layout read back as the same tree.
class RandomTree {
 public:
  explicit RandomTree(u64 seed) : random_(seed) {}

  // Draws one value with at most depth levels of nesting. At depth 0 the choice is cut from 12
  // kinds to the first 7, none of which call make again, so the recursion ends.
  NotationValue make(int depth) {
    const int kind = static_cast<int>(random_() % (depth > 0 ? 12 : 7));
    switch (kind) {
      case 0: return NotationValue::boolean(random_() % 2 == 0);
      case 1: return random_() % 2 ? int_value(static_cast<i64>(random_())) : NotationValue::integer(u64{random_()});
      case 2: {
        const f64 v = std::bit_cast<f64>(random_());
        return NotationValue::floating(std::isnan(v) ? 0.5 : v);
      }
      case 3: return NotationValue::character(character());
      case 4: return text_value(text());
      case 5: return NotationValue::none();
      case 6: return NotationValue::variant(name());
      case 7: return NotationValue::some(make(depth - 1));
      case 8: {
        NotationValue list = NotationValue::list();
        for (u64 n = random_() % 4; n > 0; --n) list.push(make(depth - 1));
        return list;
      }
      case 9: {
        NotationValue map = NotationValue::map();
        for (u64 n = random_() % 4; n > 0; --n) map.add_entry(make(depth - 1), make(depth - 1));
        return map;
      }
      case 10: {
        std::vector<NotationValue> items;
        for (u64 n = 1 + random_() % 3; n > 0; --n) items.push_back(make(depth - 1));
        NotationValue tuple = NotationValue::tuple(std::move(items));
        // The Variant role matters: names with the Type role are dropped unless struct_names is
        // set, which none of the four layouts does, and the tree read back would lack the name.
        if (random_() % 2) tuple.set_name(name(), NotationNameRole::Variant);
        return tuple;
      }
      default: {
        NotationValue record = NotationValue::record();
        // At least one field, because an empty record is written as "()", the same text as a unit,
        // and reading could not tell them apart. Names may repeat within a record, and each such
        // field has to come back.
        for (u64 n = 1 + random_() % 4; n > 0; --n) record.add_field(name(), make(depth - 1));
        if (random_() % 2) record.set_name(name(), NotationNameRole::Variant);
        return record;
      }
    }
  }

 private:
  char32_t character() {
    // The pool favours characters that need an escape or could end a literal early, mixed with a
    // few that pass unchanged.
    constexpr char32_t kPool[] = {U'a', U'"', U'\'', U'\\', U'\n', U'\0', U'\u0301', U'\u00E9',
                                  U'\u200D', U'\U0001F600', U'\u007F', U' ', U'/', U'*'};
    return kPool[random_() % std::size(kPool)];
  }
  std::string text() {
    std::string out;
    for (u64 n = random_() % 8; n > 0; --n) {
      const char32_t c = character();
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else {
        // Borrows the writer to encode one character as UTF-8: é comes out as a quote, two bytes
        // and a quote, and substr(1, 4 - 2) keeps the two bytes. ASCII takes the direct path above
        // because a single quote would come out with its backslash.
        const auto v = write_notation_value(NotationValue::character(c), [] {
          PrettyConfig raw;
          raw.escape_strings = false;
          return raw;
        }());
        out += v->substr(1, v->size() - 2);
      }
    }
    return out;
  }
  std::string name() {
    // "inf_", "Nonee" and "some" come close to the notation's own inf, None and Some, so the
    // reader has to compare whole names and mind the case.
    constexpr std::string_view kNames[] = {"a", "B", "_x", "Name2", "inf_", "Nonee", "r", "some"};
    return std::string(kNames[random_() % std::size(kNames)]);
  }

  std::mt19937_64 random_;
};

TEST(NotationWriter, RandomTreesRoundTripInEveryLayout) {
  PrettyConfig raw;
  raw.escape_strings = false;
  PrettyConfig tabs;
  tabs.indentor = "\t";
  tabs.new_line = "\r\n";
  const PrettyConfig configs[] = {PrettyConfig{}, PrettyConfig::compact_form(), raw, tabs};
  RandomTree tree(99);
  for (int i = 0; i < 1500; ++i) {
    const NotationValue value = tree.make(4);
    for (const PrettyConfig& config : configs) {
      const std::string text = written(value, config);
      const auto back = read_notation(text);
      ASSERT_TRUE(back.has_value()) << text << "\n" << back.error().to_string();
      EXPECT_EQ(*back, value) << text;
    }
  }
}

}  // namespace notation_writer_test
}  // namespace torvu
