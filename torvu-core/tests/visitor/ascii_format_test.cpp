/*
 * Pins down the text encoding of a visitor tree from both sides: the exact characters written, and
 * what the reader accepts, normalises or rejects. Single fields go through `field_text` and
 * `parse_field`, which bypass the header and the node structure, while whole trees are saved and
 * loaded through `Visitor`. The two directions are not mirror images: the reader takes looser
 * layout than the writer produces, and some strings cannot be written as text at all. Malformed
 * input is checked against the full error message, so its wording matters here.
 */
#include "torvu-core/visitor/ascii_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <limits>

#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visitor_ascii_format_test {

using visitor_support::read_text;

// A failed write is recorded but does not stop the test; the caller then gets whatever `out`
// holds.
std::string field_text(FieldKind kind) {
  std::string out;
  EXPECT_TRUE(AsciiWriter::write_field(Field("F", std::move(kind)), out));
  return out;
}

// The reader works on a view of the caller's bytes, so `text` must stay alive during the call.
// Nothing here checks that the input is used up, so bytes after the field go unnoticed.
std::expected<Field, VisitError> parse_field(std::string_view text) {
  ByteReader reader(std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
  return AsciiReader::read_field(reader);
}

TEST(AsciiFormatTest, WritesTheCameraExampleWithTabIndentation) {
  Visitor writer;
  {
    // The region lasts until the end of this block, which puts the writer back at the root before
    // the tree is saved.
    auto camera = writer.enter_region("Camera");
    glm::vec3 position(1, 2.5f, -3);
    bool enabled = true;
    std::string name = "Camera";
    ASSERT_TRUE(torvu::visit("Position", position, writer));
    ASSERT_TRUE(torvu::visit("Enabled", enabled, writer));
    ASSERT_TRUE(torvu::visit("Name", name, writer));
  }
  // Fields stand in the square brackets in the order they were visited, and child nodes in the
  // braces. A node without children keeps its `{}` on the same line.
  const std::string expected =
      "QXTN:0;\n"
      "__ROOT__[]\n"
      "{\n"
      "\tCamera[Position<vec3f32:1; 2.5; -3>Enabled<bool:true>Name<str:\"Camera\">]{}\n"
      "}\n";
  EXPECT_EQ(writer.save_ascii_to_string(), expected);
  EXPECT_EQ(Visitor().save_ascii_to_string(), "QXTN:0;\n__ROOT__[]{}\n");
}

TEST(AsciiFormatTest, DeepNodesAreIndentedByTheirDepth) {
  Visitor writer;
  auto a = writer.enter_region("A");
  auto b = writer.enter_region("B");
  // A, B and C are still open when the tree is saved, unlike D, so saving must start from the root
  // and not from the current region.
  auto c = writer.enter_region("C");
  { auto d = writer.enter_region("D"); }
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tA[]\n\t{\n\t\tB[]\n\t\t{\n\t\t\tC[]\n\t\t\t{\n\t\t\t\tD[]{}\n\t\t\t}\n"
            "\t\t}\n\t}\n}\n");
}

TEST(AsciiFormatTest, ValueTextsOfEveryKindFamily) {
  // `glm::quat` takes w first but the text puts it last, so `quat(1, 0, 0, 0)` becomes `0; 0; 0;
  // 1`. Matrices go column by column: the columns (1, 2) and (3, 4) give `1; 2; 3; 4`. In strings
  // only the line feed and the double quote are escaped; tabs, carriage returns and backslashes
  // stand as they are.
  const std::pair<FieldKind, std::string> cases[] = {
      {FieldKind(1.0f), "F<f32:1>"},
      {FieldKind(0.1f), "F<f32:0.1>"},
      {FieldKind(1e20f), "F<f32:100000000000000000000>"},
      {FieldKind(1e-7f), "F<f32:0.0000001>"},
      {FieldKind(-0.0f), "F<f32:-0>"},
      {FieldKind(std::numeric_limits<f32>::quiet_NaN()), "F<f32:NaN>"},
      {FieldKind(-std::numeric_limits<f64>::infinity()), "F<f64:-inf>"},
      {FieldKind(0.1), "F<f64:0.1>"},
      {FieldKind(123.456), "F<f64:123.456>"},
      {FieldKind(i8{-5}), "F<i8:-5>"},
      {FieldKind(u64{18446744073709551615ull}), "F<u64:18446744073709551615>"},
      {FieldKind(false), "F<bool:false>"},
      {FieldKind(glm::mat2(glm::vec2(1, 2), glm::vec2(3, 4))), "F<mat2:1; 2; 3; 4>"},
      {FieldKind(glm::mat3(1.0f)), "F<mat3:1; 0; 0; 0; 1; 0; 0; 0; 1>"},
      {FieldKind(glm::quat(1, 0, 0, 0)), "F<quat:0; 0; 0; 1>"},
      {FieldKind(UnitComplex{0.6f, 0.8f}), "F<complex:0.6; 0.8>"},
      {FieldKind(glm::u8vec4(1, 2, 3, 255)), "F<vec4u8:1; 2; 3; 255>"},
      {FieldKind(FieldVec<2, i64>(-1, 2)), "F<vec2i64:-1; 2>"},
      {FieldKind(Uuid::parse("02C23A44-55FA-411A-BC39-EB7A5EADF15C").value()),
       "F<uuid:02c23a44-55fa-411a-bc39-eb7a5eadf15c>"},
      {FieldKind(std::vector<u8>{}), "F<data:>"},
      {FieldKind(std::vector<u8>{'f', 'o'}), "F<data:Zm8=>"},
      {FieldKind(PodArray{0, 1, {1, 2, 3}}), "F<podarray:0; 1; AQID>"},
      {FieldKind(std::string()), "F<str:\"\">"},
      {FieldKind(std::string("a\nb\"c\td\re")), "F<str:\"a\\nb\\\"c\td\re\">"},
      {FieldKind(std::string("C:\\dir\\x")), "F<str:\"C:\\dir\\x\">"},
  };
  for (const auto& [kind, text] : cases) {
    EXPECT_EQ(field_text(kind), text);
    const auto read = parse_field(text + " ");
    ASSERT_TRUE(read) << text << ": " << read.error().to_string();
    // NaN is unequal to itself, so this row needs `isnan` where the others can use `==`.
    if (const f32* f = kind.get_if<f32>(); f && std::isnan(*f)) {
      EXPECT_TRUE(std::isnan(*read->kind.get_if<f32>()));
    } else {
      EXPECT_EQ(read->kind, kind) << text << " read as " << read->kind.debug();
    }
    // Since -0 equals 0, the comparison above would not notice a lost sign; the sign bit is
    // compared on its own.
    if (const f32* f = kind.get_if<f32>(); f && *f == 0.0f) {
      EXPECT_EQ(std::signbit(*f), std::signbit(*read->kind.get_if<f32>()));
    }
  }
}

// A default value of every kind, by ordinal.
template <usize... I>
std::vector<FieldKind> default_kinds(std::index_sequence<I...>) {
  // Choosing the alternative by position leaves no room for a conversion to pick a different kind.
  return {FieldKind(std::in_place_index<I>)...};
}

TEST(AsciiFormatTest, EveryKindReadsBackUnderItsOwnTagAndNoOther) {
  for (const FieldKind& kind : default_kinds(std::make_index_sequence<kFieldTypeCount>{})) {
    const std::string text = field_text(kind);
    const auto read = parse_field(text);
    ASSERT_TRUE(read) << text << ": " << read.error().to_string();
    // Integers of different widths share the same default digits, so the tag alone has to bring
    // back the right kind.
    EXPECT_EQ(read->kind.type(), kind.type()) << text;
  }
  // Near misses of tags are no tags: prefixes, extensions, other cases.
  for (std::string_view tag : {"", "vec", "vec3f3", "vec3f322", "Str", "u", "u128", "zzz", "aaa"}) {
    const auto read = parse_field(fmt::format("F<{}:1>", tag));
    ASSERT_FALSE(read) << tag;
    EXPECT_EQ(read.error().to_string(), fmt::format("user defined error: unexpected field type: {}", tag));
  }
}

TEST(AsciiFormatTest, BackslashIsAnOrdinaryByteExceptBeforeQuoteOrN) {
  // Text written by the grammar: a backslash escapes only a double quote and the letter n.
  const std::pair<std::string_view, std::string_view> read_cases[] = {
      {"F<str:\"a\\\\\"b\">", "a\\\"b"},
      {"F<str:\"C:\\dir\\x\">", "C:\\dir\\x"},
      {"F<str:\"a\\tb\">", "a\\tb"},
      {"F<str:\"\\\\\\\\x\">", "\\\\\\\\x"},
  };
  // In the first row the bytes between the outer quotes are a, two backslashes, a quote and b. The
  // first backslash is followed by another backslash and stays; the second joins the quote and is
  // dropped, which leaves a, one backslash, a quote and b.
  for (const auto& [text, body] : read_cases) {
    const auto read = parse_field(text);
    ASSERT_TRUE(read) << text << ": " << read.error().to_string();
    EXPECT_EQ(*read->kind.text(), body) << text;
  }
  // What the text can carry goes through unchanged: a backslash before a quote, a line feed, a
  // tab or another backslash.
  for (std::string text : {"\\\"", "\\\n", "a\\\\b", "\\t\\x", "x\\\\\"y"}) {
    std::string written;
    // A backslash followed by a line feed is written as two backslashes and n. The reader keeps
    // the first, as the byte after it is neither a quote nor n, and turns the rest back into the
    // line feed.
    ASSERT_TRUE(AsciiWriter::write_field(Field("F", FieldKind(text)), written)) << text;
    const auto read = parse_field(written);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(*read->kind.text(), text);
  }
}

TEST(AsciiFormatTest, TextsTheGrammarCannotCarryFailToWriteNamingTheField) {
  // The grammar has no escape for the backslash itself. A final one would escape the closing
  // quote, and one before the letter n would read back as a line feed, so the writer must refuse
  // both.
  for (std::string text : {"ends in \\", "\\n is not a line feed", "\\", "a\\\\n"}) {
    std::string out;
    const auto written = AsciiWriter::write_field(Field("Path", FieldKind(text)), out);
    ASSERT_FALSE(written) << text;
    EXPECT_EQ(written.error().kind(), VisitError::Kind::User);
    EXPECT_NE(written.error().to_string().find("\"Path\""), std::string::npos) << written.error().to_string();
    // A refused field leaves nothing behind in the output, not even its name.
    EXPECT_TRUE(out.empty());

    // The tree saves in the binary encoding, which reads the text back unchanged.
    Visitor writer;
    ASSERT_TRUE(torvu::visit("Path", text, writer));
    EXPECT_FALSE(writer.try_save_ascii_to_string());
    auto loaded = Visitor::load_from_memory(std::span<const u8>(writer.save_binary_to_vec().value()));
    ASSERT_TRUE(loaded);
    std::string back;
    // The same call that stored the text now fills `back`, because this visitor was loaded and is
    // being read.
    ASSERT_TRUE(torvu::visit("Path", back, *loaded));
    EXPECT_EQ(back, text);
  }
}

TEST(AsciiFormatTest, ReaderToleratesLayoutTheWriterDoesNotProduce) {
  const Visitor one_line = read_text("QXTN:0;\nRoot[]{A[]{}B[]{}}");
  const VisitorNode& root = one_line.node(one_line.root_node_handle());
  EXPECT_EQ(root.name, "Root");
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(one_line.node(root.children[0]).name, "A");
  EXPECT_EQ(one_line.node(root.children[1]).name, "B");
  // Spawned children first: A and B before Root, each with Root as parent.
  EXPECT_EQ(root.children[0].index, 0u);
  EXPECT_EQ(root.children[1].index, 1u);
  EXPECT_EQ(one_line.root_node_handle().index, 2u);
  EXPECT_EQ(one_line.node(root.children[1]).parent, one_line.root_node_handle());

  // The name ends at the first space, so `My Node` is read as `My`. Stray words before the
  // header's colon, between `]` and `{`, and after the last brace are skipped. Fields need no
  // separator between them, a UUID may be in braces and upper case, and a number may carry a plus
  // sign.
  const Visitor loose = read_text(
      "QXTN  junk :7;\r\n  My Node  [\r\n  P < vec2f32 : 1 ; 2 > \n Id<uuid:{02C23A44-55FA-411A-BC39-EB7A5EADF15C}>"
      "N<u32:+7>\n ] anything here {\r\n } trailing ignored");
  EXPECT_EQ(loose.version(), 7u);
  const VisitorNode& node = loose.node(loose.root_node_handle());
  EXPECT_EQ(node.name, "My");
  ASSERT_EQ(node.fields.size(), 3u);
  EXPECT_EQ(node.fields[0].name, "P");
  EXPECT_EQ(*node.fields[0].kind.get_if<glm::vec2>(), glm::vec2(1, 2));
  EXPECT_EQ(node.fields[1].kind.get_if<Uuid>()->to_string(), "02c23a44-55fa-411a-bc39-eb7a5eadf15c");
  EXPECT_EQ(*node.fields[2].kind.get_if<u32>(), 7u);
}

TEST(AsciiFormatTest, ReaderNormalisesQuaternionsAndComplexNumbers) {
  // The length is 2, so dividing by it turns w from 2 into 1.
  const auto q = parse_field("F<quat:0; 0; 0; 2>").value();
  const auto qv = *q.kind.get_if<glm::quat>();
  EXPECT_EQ(glm::vec4(qv.x, qv.y, qv.z, qv.w), glm::vec4(0, 0, 0, 1));
  // All zeros have no length to divide by; the reader gives the identity rotation instead.
  const auto zero = parse_field("F<quat:0; 0; 0; 0>").value();
  const auto zv = *zero.kind.get_if<glm::quat>();
  EXPECT_EQ(glm::vec4(zv.x, zv.y, zv.z, zv.w), glm::vec4(0, 0, 0, 1));
  // `get_if` points into a temporary field, which lives just long enough for this comparison.
  EXPECT_EQ(*parse_field("F<complex:0; 3>").value().kind.get_if<UnitComplex>(), (UnitComplex{0, 1}));
}

TEST(AsciiFormatTest, MalformedTextFailsWithItsError) {
  // `256` is one past the largest u8, and `Zg` lacks the padding that fills its group of four.
  // `InvalidByte(0, 33)` names the position and the byte value of `!`. In the last row the
  // backslash escapes the closing quote, so the search for the end of the string runs out of
  // input.
  const std::pair<std::string_view, std::string> cases[] = {
      {"F<u32:>", "unable to parse integer: ParseIntError { kind: Empty }"},
      {"F<u8:256>", "unable to parse integer: ParseIntError { kind: PosOverflow }"},
      {"F<f64:1.5.2>", "unable to parse float: ParseFloatError { kind: Invalid }"},
      {"F<bool:yes>", "user defined error: bool must be either true or false, got yes"},
      {"F<U32:1>", "user defined error: unexpected field type: U32"},
      {"F<vec3f32:1; 2>;>", "unable to parse float: ParseFloatError { kind: Invalid }"},
      {"F<data:Zg>", "base64 decoding error: InvalidPadding"},
      {"F<podarray:0; 1; !!!!>", "base64 decoding error: InvalidByte(0, 33)"},
      {"F<uuid:nope>", "uuid error: InvalidLength { found: 4 }"},
      {"F<str:\"\xff\">", "invalid name"},
      {"F<str:\"open", "io error: failed to fill whole buffer"},
      {"F<str:\"ends in old backslash\\\">", "io error: failed to fill whole buffer"},
  };
  for (const auto& [text, error] : cases) {
    const auto read = parse_field(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().to_string(), error) << text;
  }
}

// Opens `depth` nodes inside one another and closes none of them.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "n[]{";
  return s;
}

TEST(AsciiFormatTest, TruncatedOrCraftedTreesFail) {
  // The deeply nested text is cut off as well, yet the depth error is expected, so the limit of
  // 512 has to stop the reader before it reaches the end of the input.
  const std::pair<std::string, std::string> cases[] = {
      {"QXTN", "io error: failed to fill whole buffer"},
      {"QXTN:x;", "unable to parse integer: ParseIntError { kind: InvalidDigit }"},
      {"QXTN:0;\n__ROOT__[", "io error: failed to fill whole buffer"},
      {"QXTN:0;\n__ROOT__[]", "io error: failed to fill whole buffer"},
      {"QXTN:0;\n__ROOT__[]{A[]{}", "io error: failed to fill whole buffer"},
      {"QXTN:0;\n__\xff[]{}", "invalid name"},
      {"QXTN:0;\n" + nested(20000),
       "io error: object tree is nested deeper than 512 levels"},
  };
  for (const auto& [text, error] : cases) {
    const auto loaded = Visitor::load_from_memory(text);
    // The nested case is over 80000 characters long, so a failure prints only the first 40.
    ASSERT_FALSE(loaded) << text.substr(0, 40);
    EXPECT_EQ(loaded.error().to_string(), error) << text.substr(0, 40);
  }
}

}  // namespace visitor_ascii_format_test
}  // namespace torvu
