/*
 * Converts a small struct to and from notation through a hand-written NotationTraits
 * specialization and checks the layout, the reading rules and the failures. Writing goes through
 * to, which chains the fields on a NotationRecordWriter; reading goes through from, which opens a
 * NotationRecordReader on the parsed value, pulls the fields out and finishes. In both directions
 * a field call returns no error of its own, so the closing finish decides between a value and an
 * error.
 */
#include "torvu-core/notation/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvu-core/notation/notation.hpp"

namespace torvu {
namespace notation_record_test {

// A record with one required field, one optional field with a default and one whose value
// when absent differs from its default.
struct Probe {
  bool stream = false;
  // Kept when the field is absent, because from starts with a default Probe: "(stream: true)"
  // gives a count of 7.
  u32 count = 7;
  f32 scale = 16.0f;
  std::vector<std::string> tags;

  // Compares member by member and exactly, floats included, so the tests use scales such as 4.0
  // and 16.0 that have an exact binary form.
  friend bool operator==(const Probe&, const Probe&) = default;
};

}  // namespace notation_record_test

// A specialization has to stand in the namespace of its template and before the first use that
// needs it, which is why the test namespace is closed here and opened again below.
template <>
struct NotationTraits<notation_record_test::Probe> {
  using Probe = notation_record_test::Probe;
  static std::expected<NotationValue, NotationError> to(const Probe& p) {
    // The order of the calls is the order of the fields in the text. The name shows up in the
    // output when struct_names is set.
    return NotationRecordWriter("Probe")
        .field("stream", p.stream)
        .field("count", p.count)
        .field("scale", p.scale)
        .field("tags", p.tags)
        .finish();
  }
  // Reads into a Probe that already holds the values for absent fields, so a field call for an
  // optional name that is missing can leave its member as it is.
  static std::expected<Probe, NotationError> from(const NotationValue& value) {
    auto reader = NotationRecordReader::open(value, "Probe");
    if (!reader) return std::unexpected(std::move(reader.error()));
    Probe p;
    p.scale = 0.0f;  // what an absent scale means
    // Required turns a missing stream into MissingField; the other three may be left out.
    reader->field("stream", p.stream, NotationPresence::Required)
        .field("count", p.count)
        .field("scale", p.scale)
        .field("tags", p.tags);
    // Has to run before p is returned: a failed field shows up here, and without this check a
    // partly filled Probe would pass as a success.
    if (auto done = reader->finish(); !done) return std::unexpected(std::move(done.error()));
    return p;
  }
};

namespace notation_record_test {

TEST(NotationRecord, WrittenInFieldOrder) {
  Probe p;
  p.tags = {"a"};
  EXPECT_EQ(write_notation(p),
            "(\n"
            "    stream: false,\n"
            "    count: 7,\n"
            "    scale: 16.0,\n"
            "    tags: [\n"
            "        \"a\",\n"
            "    ],\n"
            ")");
  PrettyConfig names;
  names.struct_names = true;
  EXPECT_EQ(write_notation(p, PrettyConfig::compact_form()), "(stream:false,count:7,scale:16.0,tags:[\"a\"])");
  EXPECT_TRUE(write_notation(p, names)->starts_with("Probe(\n"));
  // The scale of 16.0 is written out, so it comes back as 16.0 and not as the 0.0 of an absent
  // field.
  EXPECT_EQ(parse_notation<Probe>(*write_notation(p)), p);
}

TEST(NotationRecord, ReadingRules) {
  struct Case {
    std::string_view text;
    Probe expected;
  };
  // The record name and the order of fields are free, an unknown field is skipped with everything
  // nested in it, and the integer 4 is accepted for a float. Rows without a scale expect 0.0, not
  // the member default of 16.0.
  const Case cases[] = {
      {"(stream: true)", Probe{true, 7, 0.0f, {}}},
      {"Probe(stream: true, count: 3,)", Probe{true, 3, 0.0f, {}}},
      {"(count: 3, unknown: [1, (a: \"x\")], stream: false)", Probe{false, 3, 0.0f, {}}},
      {"(scale: 4, stream: true)", Probe{true, 7, 4.0f, {}}},
  };
  for (const auto& c : cases) {
    const auto p = parse_notation<Probe>(c.text);
    ASSERT_TRUE(p.has_value()) << c.text << ": " << p.error().to_string();
    EXPECT_EQ(*p, c.expected) << c.text;
  }
}

TEST(NotationRecord, Failures) {
  struct Case {
    std::string_view text;
    NotationErrorCode code;
    std::string_view message;
  };
  // "()" and "Probe()" count as records without fields, so they lack stream, while the bare name
  // Probe is of the wrong kind. A missing field is reported at the start of the record, a
  // duplicate at its second name and a bad value at the value: in "(stream: 1)" that is column 10.
  const Case cases[] = {
      {"()", NotationErrorCode::MissingField, "1:1: missing field `stream`"},
      {"Probe()", NotationErrorCode::MissingField, "1:1: missing field `stream`"},
      {"Other(stream: true)", NotationErrorCode::WrongRecordName, "1:1: expected the record name `Probe`, found `Other`"},
      {"(stream: true,\n stream: false)", NotationErrorCode::DuplicateField, "2:2: duplicate field `stream`"},
      {"(stream: 1)", NotationErrorCode::WrongKind, "1:10: expected a boolean, found an integer"},
      {"(stream: true, count: -1)", NotationErrorCode::ValueOutOfRange, "1:23: integer -1 is out of range for u32"},
      {"(stream: true, tags: [1])", NotationErrorCode::WrongKind, "1:23: expected a string, found an integer"},
      {"[true]", NotationErrorCode::WrongKind, "1:1: expected the record Probe, found a list"},
      {"(true)", NotationErrorCode::WrongKind, "1:1: expected the record Probe, found a tuple"},
      {"Probe", NotationErrorCode::WrongKind, "1:1: expected the record Probe, found the name `Probe`"},
      // An unknown field is skipped, but it must still be well-formed.
      {"(stream: true, other: [1 2])", NotationErrorCode::UnexpectedCharacter, ""},
  };
  for (const auto& c : cases) {
    const auto p = parse_notation<Probe>(c.text);
    ASSERT_FALSE(p.has_value()) << c.text;
    EXPECT_EQ(p.error().code(), c.code) << c.text << ": " << p.error().to_string();
    // An empty message means that just the code is compared.
    if (!c.message.empty()) {
      EXPECT_EQ(p.error().to_string(), c.message);
    }
  }
}

TEST(NotationRecord, FirstWriteFailureWins) {
  // Both values hold bytes that are not valid UTF-8. The path comes first, so InvalidPath shows
  // that its failure was kept and the later one did not replace it.
  const auto record = NotationRecordWriter()
                          .field("a", std::filesystem::path("bad\xFF"))
                          .field("b", std::string("bad\xFE"))
                          .finish();
  ASSERT_FALSE(record.has_value());
  EXPECT_EQ(record.error().code(), NotationErrorCode::InvalidPath);
}

TEST(NotationRecord, ManyRepeatedFieldsAreFoundQuickly) {
  std::string text = "(";
  // The fields f0 to f49999 are unknown to Probe, yet repeating f3 at the end is still an error.
  // Comparing each name with all earlier ones would take about 1.25 billion comparisons, which
  // would show as a very long run. stream is included so that a missing required field cannot be
  // the reason for the failure.
  for (int i = 0; i < 50000; ++i) text += "f" + std::to_string(i) + ": 1, ";
  text += "stream: true, f3: 2)";
  const auto p = parse_notation<Probe>(text);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().code(), NotationErrorCode::DuplicateField);
  EXPECT_EQ(p.error().message(), "duplicate field `f3`");
}

}  // namespace notation_record_test
}  // namespace torvu
