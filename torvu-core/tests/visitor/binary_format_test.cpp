#include "torvu-core/visitor/binary_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <latch>
#include <thread>
#include <utility>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/tree_memory.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visitor_binary_format_test {

// Little-endian byte strings for golden files.
struct Bytes {
  std::vector<u8> data;
  Bytes& raw(std::string_view s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  template <class T>
  Bytes& le(T value) {
    u8 b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    data.insert(data.end(), b, b + sizeof(T));
    return *this;
  }
  Bytes& name(std::string_view s) { return le<u32>(static_cast<u32>(s.size())).raw(s); }
  Bytes& header(u32 version = 0) { return raw("QXBN").le(version); }
  // A field record's name and tag; the value follows.
  Bytes& field(std::string_view n, u8 tag) { return name(n).le(tag); }
};

std::expected<Visitor, VisitError> load(const Bytes& b) { return Visitor::load_from_memory(std::span<const u8>(b.data)); }

TEST(BinaryFormatTest, EmptyTreeIsTwentyEightBytes) {
  const auto bytes = Visitor().save_binary_to_vec().value();
  const Bytes expected = Bytes().header(0).name("__ROOT__").le<u32>(0).le<u32>(0);
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(bytes, expected.data);
}

TEST(BinaryFormatTest, ChildrenAreWrittenLastFirstAndReadInFileOrder) {
  Visitor writer;
  writer.set_version(3);
  {
    auto a = writer.enter_region("A");
    u8 x = 1;
    ASSERT_TRUE(torvu::visit("x", x, writer));
  }
  { auto b = writer.enter_region("B"); }
  const Bytes expected = Bytes()
                             .header(3)
                             .name("__ROOT__").le<u32>(0).le<u32>(2)
                             .name("B").le<u32>(0).le<u32>(0)
                             .name("A").le<u32>(1).field("x", 1).le<u8>(1).le<u32>(0);
  const auto bytes = writer.save_binary_to_vec().value();
  EXPECT_EQ(bytes, expected.data);

  const Visitor reader = load(expected).value();
  EXPECT_TRUE(reader.is_reading());
  EXPECT_EQ(reader.version(), 3u);
  const VisitorNode& root = reader.node(reader.root_node_handle());
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(reader.node(root.children[0]).name, "B");
  EXPECT_EQ(reader.node(root.children[1]).name, "A");
  for (auto child : root.children) EXPECT_EQ(reader.node(child).parent, reader.root_node_handle());
  EXPECT_TRUE(root.parent.is_none());
  // Children enter the pool before their parents; the root comes last.
  EXPECT_EQ(reader.root_node_handle().index, 2u);
}

// Thousands of nodes, nested two deep: every node keeps its own name, field and parent, and (each
// pass writing children in the reverse of their order) two passes write back the bytes read.
TEST(BinaryFormatTest, LargeTreeReadsAndWritesBackByteForByte) {
  Visitor writer;
  constexpr u32 kGroups = 5;
  constexpr u32 kEach = 700;
  for (u32 g = 0; g < kGroups; ++g) {
    auto group = writer.enter_region("G" + std::to_string(g));
    for (u32 i = 0; i < kEach; ++i) {
      auto item = writer.enter_region("N" + std::to_string(i));
      u32 value = g * kEach + i;
      ASSERT_TRUE(torvu::visit("v", value, writer));
    }
  }
  const auto bytes = writer.save_binary_to_vec().value();
  Visitor loaded = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
  const Visitor reader = std::move(loaded);
  ASSERT_EQ(reader.node_count(), 1 + kGroups * (1 + kEach));
  const auto once = reader.save_binary_to_vec().value();
  EXPECT_EQ(once.size(), bytes.size());
  EXPECT_EQ(Visitor::load_from_memory(std::span<const u8>(once)).value().save_binary_to_vec().value(), bytes);

  const VisitorNode& root = reader.node(reader.root_node_handle());
  ASSERT_EQ(root.children.size(), kGroups);
  std::vector<bool> seen(kGroups * kEach, false);
  for (const VisitorNodeHandle group : root.children) {
    EXPECT_EQ(reader.node(group).parent, reader.root_node_handle());
    for (const VisitorNodeHandle item : reader.node(group).children) {
      const VisitorNode& node = reader.node(item);
      EXPECT_EQ(node.parent, group);
      ASSERT_EQ(node.fields.size(), 1u);
      const u32* value = node.fields[0].kind.get_if<u32>();
      ASSERT_NE(value, nullptr);
      ASSERT_LT(*value, seen.size());
      EXPECT_EQ(node.name, "N" + std::to_string(*value % kEach));
      seen[*value] = true;
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<std::ptrdiff_t>(seen.size()));
}

// Far more distinct short names than a reader remembers, in a changing order: every field is
// found by its own name and no other, and the tree writes back the bytes read.
TEST(BinaryFormatTest, ManyDistinctFieldNamesEachReadBackAsWritten) {
  constexpr u32 kNames = 700;
  constexpr u32 kNodes = 300;
  constexpr u32 kFieldsEach = 12;
  const auto name_of = [](u32 n) { return (n % 3 == 0 ? "n" : n % 3 == 1 ? "Field" : "LongFieldName") + std::to_string(n); };
  Visitor writer;
  for (u32 i = 0; i < kNodes; ++i) {
    auto node = writer.enter_region("N" + std::to_string(i));
    ASSERT_TRUE(node);
    for (u32 f = 0; f < kFieldsEach; ++f) {
      u32 value = (i * 37 + f * 101) % kNames;
      ASSERT_TRUE(torvu::visit(name_of(value), value, writer));
    }
  }
  const auto bytes = writer.save_binary_to_vec().value();
  const Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
  // Each pass writes the children in the reverse of their order: two give back the bytes.
  const auto once = reader.save_binary_to_vec().value();
  EXPECT_EQ(Visitor::load_from_memory(std::span<const u8>(once)).value().save_binary_to_vec().value(), bytes);
  const VisitorNode& root = reader.node(reader.root_node_handle());
  ASSERT_EQ(root.children.size(), kNodes);
  for (const VisitorNodeHandle child : root.children) {
    const VisitorNode& node = reader.node(child);
    ASSERT_EQ(node.fields.size(), kFieldsEach);
    for (const Field& field : node.fields) {
      const u32* value = field.kind.get_if<u32>();
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(field.name.view(), name_of(*value));
      EXPECT_EQ(node.find_field(name_of(*value)), &field);
      EXPECT_EQ(node.find_field(name_of(*value) + "x"), nullptr);
    }
  }
}

// Records read one way with bytes to spare after them and another near the end of the file; the
// same fields, written twice over so that the second copy ends the file, read alike in both places
// and write back byte for byte. Every cut of the file is refused.
TEST(BinaryFormatTest, FieldsReadAlikeWhereverTheyStandInTheFile) {
  using namespace std::string_literals;
  const std::vector<Field> fields = {
      {"", FieldKind(u8{7})},
      {"I", FieldKind(i8{-7})},
      {"Visible", FieldKind(true)},
      {"Position", FieldKind(glm::vec3(1.5f, -2.0f, 3.25f))},
      {"Position", FieldKind(false)},
      {"Rotation", FieldKind(glm::quat(0.5f, 0.5f, 0.5f, 0.5f))},
      {"Position9", FieldKind(glm::vec4(1, 2, 3, 4))},
      {"h\xC3\xA9llo", FieldKind(u16{65535})},
      {"nul\0"s, FieldKind(i16{-300})},
      {"a\0b"s, FieldKind(u32{0xDEADBEEF})},
      {std::string(15, 'n'), FieldKind(i32{-5})},
      {"Id", FieldKind(u64{1} << 63)},
      {"Layer", FieldKind(i64{-1})},
      {"Weight", FieldKind(0.125f)},
      {"Double", FieldKind(-0.0)},
      {"Tint", FieldKind(glm::u8vec4(255, 128, 64, 1))},
      {"V2", FieldKind(glm::vec2(0.5f, 8.0f))},
      {"D2", FieldKind(glm::dvec2(0.1, 0.2))},
      {"D3", FieldKind(glm::dvec3(0.1, 0.2, 0.3))},
      {"S3", FieldKind(glm::i16vec3(-1, 2, -3))},
      {"U3", FieldKind(glm::u32vec3(1, 2, 3))},
      {"L2", FieldKind(FieldVec<2, i64>(-1, 1))},
      {"L4", FieldKind(FieldVec<4, u64>(1, 2, 3, 4))},
      {"B3", FieldKind(glm::i8vec3(-128, 0, 127))},
      {"Empty", FieldKind(std::string())},
      {"Name", FieldKind(std::string("Node12345"))},
      {"Sixteen!", FieldKind(std::string(16, 's'))},
      {"Long", FieldKind(std::string(17, 'l'))},
      {"Utf8", FieldKind(std::string("\xE2\x82\xAC"))},
      {"Uuid", FieldKind(Uuid::parse("02C23A44-55FA-411A-BC39-EB7A5EADF15C").value())},
      {"Turn", FieldKind(UnitComplex{0.6f, 0.8f})},
      {"M2", FieldKind(glm::mat2(glm::vec2(1, 2), glm::vec2(3, 4)))},
      {"Blob", FieldKind(std::vector<u8>{1, 2, 3})},
      {"Pod", FieldKind(PodArray{3, 2, {1, 0, 2, 0}})},
      {"Last", FieldKind(u8{9})},
  };
  Visitor writer;
  for (int copy = 0; copy < 2; ++copy) {
    for (const Field& field : fields) writer.current_node().fields.push_back(field);
  }
  const auto bytes = writer.save_binary_to_vec().value();
  const Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
  const VisitorNode& root = reader.node(reader.root_node_handle());
  ASSERT_EQ(root.fields.size(), 2 * fields.size());
  for (usize i = 0; i < root.fields.size(); ++i) {
    const Field& expected = fields[i % fields.size()];
    EXPECT_EQ(root.fields[i].name, expected.name.view()) << i;
    EXPECT_EQ(root.fields[i].name.owns_heap(), expected.name.owns_heap()) << expected.name;
    EXPECT_EQ(root.fields[i].kind, expected.kind) << i << " " << root.fields[i].kind.debug();
    EXPECT_EQ(root.fields[i].kind.debug(), expected.kind.debug()) << i;
  }
  EXPECT_EQ(reader.save_binary_to_vec().value(), bytes);
  for (usize cut = 0; cut < bytes.size(); ++cut) {
    const std::vector<u8> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(Visitor::load_from_memory(std::span<const u8>(prefix))) << "cut at " << cut;
  }
}

// A node's fields are made in the room the reader gives its list, which stops at 1024 however
// many the node announces; the fields past it, plain and on the heap alike, are read all the same.
TEST(BinaryFormatTest, NodesOfManyFieldsReadWholePastTheirReservedRoom) {
  for (const u32 count : {0u, 1u, 1023u, 1024u, 1025u, 3000u}) {
    Visitor writer;
    for (u32 i = 0; i < count; ++i) {
      // Every seventh a text too long to keep in place, which only the full reader reads.
      FieldKind kind = i % 7 == 6 ? FieldKind(std::string(17 + i % 5, 't')) : FieldKind(u32{i * 3});
      writer.current_node().fields.push_back(Field("f" + std::to_string(i), std::move(kind)));
    }
    const auto bytes = writer.save_binary_to_vec().value();
    const Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
    const FieldList& read = reader.node(reader.root_node_handle()).fields;
    const FieldList& written = writer.node(writer.root_node_handle()).fields;
    ASSERT_EQ(read.size(), count);
    for (u32 i = 0; i < count; ++i) {
      EXPECT_EQ(read[i].name, written[i].name.view()) << count << " " << i;
      EXPECT_EQ(read[i].kind, written[i].kind) << count << " " << i;
    }
    EXPECT_EQ(reader.save_binary_to_vec().value(), bytes) << count;
  }
}

TEST(BinaryFormatTest, TagsAreTheFormatsOwnNumbers) {
  const std::pair<FieldType, u8> cases[] = {
      {FieldType::U8, 1},           {FieldType::I8, 2},           {FieldType::U16, 3},
      {FieldType::I16, 4},          {FieldType::U32, 5},          {FieldType::I32, 6},
      {FieldType::U64, 7},          {FieldType::I64, 8},          {FieldType::F32, 9},
      {FieldType::F64, 10},         {FieldType::Vector3F32, 11},  {FieldType::UnitQuaternion, 12},
      {FieldType::Matrix4, 13},     {FieldType::BinaryBlob, 14},  {FieldType::Bool, 15},
      {FieldType::Matrix3, 16},     {FieldType::Vector2F32, 17},  {FieldType::Vector4F32, 18},
      {FieldType::Uuid, 19},        {FieldType::UnitComplex, 20}, {FieldType::PodArray, 21},
      {FieldType::Matrix2, 22},     {FieldType::Vector2F64, 23},  {FieldType::Vector3F64, 24},
      {FieldType::Vector4F64, 25},  {FieldType::Vector2I8, 26},   {FieldType::Vector3I8, 27},
      {FieldType::Vector4I8, 28},   {FieldType::Vector2U8, 29},   {FieldType::Vector3U8, 30},
      {FieldType::Vector4U8, 31},   {FieldType::Vector2I16, 32},  {FieldType::Vector3I16, 33},
      {FieldType::Vector4I16, 34},  {FieldType::Vector2U16, 35},  {FieldType::Vector3U16, 36},
      {FieldType::Vector4U16, 37},  {FieldType::Vector2I32, 38},  {FieldType::Vector3I32, 39},
      {FieldType::Vector4I32, 40},  {FieldType::Vector2U32, 41},  {FieldType::Vector3U32, 42},
      {FieldType::Vector4U32, 43},  {FieldType::Vector2I64, 44},  {FieldType::Vector3I64, 45},
      {FieldType::Vector4I64, 46},  {FieldType::Vector2U64, 47},  {FieldType::Vector3U64, 48},
      {FieldType::Vector4U64, 49},  {FieldType::String, 50},
  };
  ASSERT_EQ(std::size(cases), kFieldTypeCount);
  for (const auto& [type, tag] : cases) {
    EXPECT_EQ(binary_tag_of(type), tag) << field_type_name(type);
    EXPECT_EQ(field_type_of_binary_tag(tag), type);
  }
  EXPECT_FALSE(field_type_of_binary_tag(0));
  EXPECT_FALSE(field_type_of_binary_tag(51));
  EXPECT_FALSE(field_type_of_binary_tag(255));
}

TEST(BinaryFormatTest, FieldRecordsLayOutTheirValues) {
  struct Case {
    Field field;
    Bytes expected;
  };
  PodArray pod{3, 2, {1, 0, 2, 0}};
  const Case cases[] = {
      {Field("m", FieldKind(glm::mat2(glm::vec2(1, 2), glm::vec2(3, 4)))),
       Bytes().field("m", 22).le(1.0f).le(2.0f).le(3.0f).le(4.0f)},
      {Field("v", FieldKind(glm::vec3(1, 2, 3))), Bytes().field("v", 11).le(1.0f).le(2.0f).le(3.0f)},
      {Field("i", FieldKind(glm::i16vec2(-1, 2))), Bytes().field("i", 32).le<i16>(-1).le<i16>(2)},
      {Field("s", FieldKind(std::string("hi"))), Bytes().field("s", 50).le<u32>(2).raw("hi")},
      {Field("b", FieldKind(std::vector<u8>{7, 8})), Bytes().field("b", 14).le<u32>(2).le<u8>(7).le<u8>(8)},
      {Field("p", FieldKind(pod)), Bytes().field("p", 21).le<u8>(3).le<u32>(2).le<u64>(4).le<u32>(0x00020001)},
      {Field("t", FieldKind(true)), Bytes().field("t", 15).le<u8>(1)},
      {Field("c", FieldKind(UnitComplex{0.6f, 0.8f})), Bytes().field("c", 20).le(0.6f).le(0.8f)},
      {Field("", FieldKind(i64{-2})), Bytes().field("", 8).le<i64>(-2)},
  };
  for (const auto& c : cases) {
    std::vector<u8> out;
    ASSERT_TRUE(BinaryWriter::write_field(c.field, out));
    EXPECT_EQ(out, c.expected.data) << c.field.kind.debug();
    BinaryReader reader(c.expected.data);
    const auto read = reader.read_field();
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(read->name, c.field.name);
    EXPECT_EQ(read->kind, c.field.kind) << read->kind.debug();
  }
}

TEST(BinaryFormatTest, ReadingNormalisesAndCanonicalises) {
  const Bytes file = Bytes()
                         .header()
                         .name("__ROOT__").le<u32>(3)
                         .field("q", 12).le(0.0f).le(0.0f).le(0.0f).le(2.0f)
                         .field("flag", 15).le<u8>(2)
                         .field("pod", 21).le<u8>(200).le<u32>(7).le<u64>(0)
                         .le<u32>(0)
                         .raw("trailing bytes are never read");
  const Visitor reader = load(file).value();
  const VisitorNode& root = reader.node(reader.root_node_handle());
  const auto q = *root.fields[0].kind.get_if<glm::quat>();
  EXPECT_EQ(glm::vec4(q.x, q.y, q.z, q.w), glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(*root.fields[1].kind.get_if<bool>(), true);
  EXPECT_EQ(*root.fields[2].kind.get_if<PodArray>(), (PodArray{200, 7, {}}));

  const auto rewritten = reader.save_binary_to_vec().value();
  const Bytes expected = Bytes()
                             .header()
                             .name("__ROOT__").le<u32>(3)
                             .field("q", 12).le(0.0f).le(0.0f).le(0.0f).le(1.0f)
                             .field("flag", 15).le<u8>(1)
                             .field("pod", 21).le<u8>(200).le<u32>(7).le<u64>(0)
                             .le<u32>(0);
  EXPECT_EQ(rewritten, expected.data);
}

TEST(BinaryFormatTest, AllZeroQuaternionReadsAsIdentityWithAWarning) {
  const auto log = Log::add_listener();
  const Bytes file = Bytes()
                         .header()
                         .name("__ROOT__").le<u32>(2)
                         .field("Rotation", 12).le(0.0f).le(0.0f).le(0.0f).le(0.0f)
                         .field("Turn", 20).le(0.0f).le(0.0f)
                         .le<u32>(0);
  const Visitor reader = load(file).value();
  const VisitorNode& root = reader.node(reader.root_node_handle());
  const auto q = *root.fields[0].kind.get_if<glm::quat>();
  EXPECT_EQ(glm::vec4(q.x, q.y, q.z, q.w), glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(*root.fields[1].kind.get_if<UnitComplex>(), (UnitComplex{1.0f, 0.0f}));
  std::vector<std::string> warnings;
  while (auto message = log->try_recv()) {
    if (message->level == LogLevel::Warning) warnings.push_back(message->text);
  }
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("Rotation"), std::string::npos) << warnings[0];
}

TEST(BinaryFormatTest, MalformedFilesFailWithTheirError) {
  struct Case {
    const char* what;
    Bytes file;
    std::string error;
  };
  const auto root_with = [](u32 fields) { return Bytes().header().name("__ROOT__").le<u32>(fields); };
  const std::string eof = "io error: failed to fill whole buffer";
  const Case cases[] = {
      {"empty", Bytes(), "not supported format"},
      {"three bytes", Bytes().raw("QXB"), "not supported format"},
      {"other magic", Bytes().raw("QXBX").le<u32>(0), "not supported format"},
      {"short version", Bytes().raw("QXBN").le<u16>(0), eof},
      {"tag 0", root_with(1).field("x", 0).le<u32>(0), "unknown field type 0"},
      {"tag 51", root_with(1).field("x", 51).le<u32>(0), "unknown field type 51"},
      {"cut in value", root_with(1).field("x", 5).le<u16>(1), eof},
      {"missing child count", root_with(0), eof},
      {"node name not utf-8", Bytes().header().name("\xff").le<u32>(0).le<u32>(0), "invalid name"},
      {"field name not utf-8", root_with(1).field("\xc3", 1).le<u8>(0).le<u32>(0), "invalid name"},
      {"string not utf-8", root_with(1).field("s", 50).name("\xed\xa0\x80").le<u32>(0), "invalid name"},
      // Announced lengths beyond the input end the read without reserving that much.
      {"huge node name", Bytes().header().le<u32>(0xFFFFFFFF), eof},
      {"huge field name", root_with(1).le<u32>(0xFFFFFFF0).raw("x"), eof},
      {"huge string", root_with(1).field("s", 50).le<u32>(0xFFFFFFFF), eof},
      {"huge blob", root_with(1).field("b", 14).le<u32>(0x7FFFFFFF).raw("abc"), eof},
      {"huge pod array", root_with(1).field("p", 21).le<u8>(0).le<u32>(1).le<u64>(~0ull), eof},
      {"huge counts", root_with(0xFFFFFFFF), eof},
      {"huge child count", root_with(0).le<u32>(0xFFFFFFFF), eof},
  };
  for (const auto& c : cases) {
    const auto loaded = load(c.file);
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_EQ(loaded.error().to_string(), c.error) << c.what;
  }
}

TEST(BinaryFormatTest, DeepNestingIsRefusedNotRecursedInto) {
  Bytes ok = Bytes().header();
  for (usize i = 0; i < kMaxObjectTreeDepth; ++i) ok.name("n").le<u32>(0).le<u32>(i + 1 < kMaxObjectTreeDepth ? 1 : 0);
  EXPECT_TRUE(load(ok));

  Bytes deep = Bytes().header();
  for (int i = 0; i < 100000; ++i) deep.name("n").le<u32>(0).le<u32>(1);
  const auto loaded = load(deep);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind(), VisitError::Kind::Io);
  EXPECT_EQ(loaded.error().to_string(), "io error: object tree is nested deeper than 512 levels");
}

// Fields of every small kind: a node holding only such fields is loaded packed.
std::vector<Field> small_fields() {
  return {
      {"", FieldKind(u8{7})},
      {"I8", FieldKind(i8{-7})},
      {"U16", FieldKind(u16{65535})},
      {"I16", FieldKind(i16{-300})},
      {"Flags", FieldKind(u32{0xDEADBEEF})},
      {"Layer", FieldKind(i32{-5})},
      {"Id", FieldKind(u64{1} << 63)},
      {"I64", FieldKind(i64{-1})},
      {"Weight", FieldKind(0.125f)},
      {"Double", FieldKind(-0.0)},
      {"Visible", FieldKind(true)},
      {"Hidden", FieldKind(false)},
      {"Position", FieldKind(glm::vec3(1.5f, -2.0f, 3.25f))},
      {"Rotation", FieldKind(glm::quat(0.5f, -0.5f, 0.5f, -0.5f))},
      {"V2", FieldKind(glm::vec2(0.5f, 8.0f))},
      {"V4", FieldKind(glm::vec4(1, 2, 3, 4))},
      {"D2", FieldKind(glm::dvec2(0.1, 0.2))},
      {"Tint", FieldKind(glm::u8vec4(255, 128, 64, 1))},
      {"S3", FieldKind(glm::i16vec3(-1, 2, -3))},
      {"L2", FieldKind(FieldVec<2, i64>(-1, 1))},
      {"B3", FieldKind(glm::i8vec3(-128, 0, 127))},
      {"Empty", FieldKind(std::string())},
      {"Name", FieldKind(std::string("Node12345"))},
      {"Sixteen!", FieldKind(std::string(16, 's'))},
      {"Utf8", FieldKind(std::string("\xE2\x82\xAC"))},
  };
}

void expect_fields(const FieldList& list, const std::vector<Field>& expected, const std::string& where) {
  ASSERT_EQ(list.size(), expected.size()) << where;
  for (usize i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list[i].name, expected[i].name.view()) << where << " " << i;
    EXPECT_EQ(list[i].kind, expected[i].kind) << where << " " << i << " " << list[i].kind.debug();
    EXPECT_EQ(list[i].kind.debug(), expected[i].kind.debug()) << where << " " << i;
  }
}

// A tree of `nodes` children of the root, each holding `fields`.
Visitor tree_of(usize nodes, const std::vector<Field>& fields) {
  Visitor writer;
  for (usize n = 0; n < nodes; ++n) {
    auto region = writer.enter_region("N" + std::to_string(n));
    for (const Field& field : fields) writer.current_node().fields.push_back(field);
  }
  return writer;
}

// Small trees and one large enough for mapped blocks: loaded packed, every node reads its fields
// as written; edited, saved and loaded again, the tree equals one built with the edits by hand,
// and every cut of a small file is refused.
TEST(BinaryFormatTest, SmallFieldsLoadPackedReadEditAndSaveAsWritten) {
  const std::vector<Field> fields = small_fields();
  for (const usize nodes : {usize{2}, usize{3}, usize{30000}}) {
    SCOPED_TRACE(testing::Message() << nodes << " nodes");
    const auto bytes = tree_of(nodes, fields).save_binary_to_vec().value();
    Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
    const VisitorNode& root = reader.node(reader.root_node_handle());
    ASSERT_EQ(root.children.size(), nodes);
    // All but the last record, whose fields end too near the end of the file for the quick reads.
    for (usize c = 0; c + 1 < nodes; ++c) ASSERT_TRUE(reader.node(root.children[c]).fields.packed()) << c;
    for (const VisitorNodeHandle child : root.children) {
      const VisitorNode& node = reader.node(child);
      expect_fields(node.fields, fields, node.name.str());
      EXPECT_FALSE(node.fields.packed());
      ASSERT_NE(node.find_field("Weight"), nullptr);
      EXPECT_EQ(*node.find_field("Weight")->kind.get_if<f32>(), 0.125f);
    }
    EXPECT_EQ(reader.save_binary_to_vec().value().size(), bytes.size());

    // Edits on lists still packed and on lists read already.
    Visitor again = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
    // Loaded, the children are in file order: the last written first.
    const VisitorChildList& loaded = again.node(again.root_node_handle()).children;
    const auto named = [&](usize n) -> VisitorNode& { return again.node(loaded[nodes - 1 - n]); };
    ASSERT_TRUE(named(nodes - 1).fields.packed());
    named(nodes - 1).fields[0].kind = FieldKind(glm::mat4(2.0f));
    named(nodes - 1).fields.push_back(Field("Added", FieldKind(std::string(40, 'x'))));
    named(0).fields[1].kind = FieldKind(i8{100});
    if (nodes >= 3) {
      ASSERT_TRUE(named(1).fields.packed());
      named(1).fields.push_back(Field("More", FieldKind(u8{1})));
    }
    Visitor by_hand;
    std::vector<std::vector<Field>> expected(nodes, fields);
    expected.back()[0].kind = FieldKind(glm::mat4(2.0f));
    expected.back().push_back(Field("Added", FieldKind(std::string(40, 'x'))));
    expected.front()[1].kind = FieldKind(i8{100});
    if (nodes >= 3) expected[1].push_back(Field("More", FieldKind(u8{1})));
    for (usize n = 0; n < nodes; ++n) {
      auto region = by_hand.enter_region("N" + std::to_string(n));
      for (const Field& field : expected[n]) by_hand.current_node().fields.push_back(field);
    }
    // A loaded tree writes its children in the reverse of their order, as the one by hand loaded.
    const auto saved = again.save_binary_to_vec().value();
    const auto by_hand_bytes = by_hand.save_binary_to_vec().value();
    EXPECT_EQ(saved, Visitor::load_from_memory(std::span<const u8>(by_hand_bytes)).value().save_binary_to_vec().value());
    const Visitor reloaded = Visitor::load_from_memory(std::span<const u8>(saved)).value();
    ASSERT_EQ(reloaded.node(reloaded.root_node_handle()).children.size(), nodes);
    for (const VisitorNodeHandle child : reloaded.node(reloaded.root_node_handle()).children) {
      const VisitorNode& node = reloaded.node(child);
      expect_fields(node.fields, expected[std::stoul(node.name.str().substr(1))], node.name.str());
    }

    if (nodes < 10) {
      for (usize cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<u8> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(Visitor::load_from_memory(std::span<const u8>(prefix))) << "cut at " << cut;
      }
    }
  }
}

// Lists moved out of a loaded tree, still packed, keep their fields after the tree is gone;
// copies read alike; the blocks are given back once the last list is gone.
TEST(BinaryFormatTest, PackedListsOutliveTheirTree) {
  const std::vector<Field> fields = small_fields();
  for (const usize nodes : {usize{4}, usize{30000}}) {
    SCOPED_TRACE(testing::Message() << nodes << " nodes");
    const auto bytes = tree_of(nodes, fields).save_binary_to_vec().value();
    const usize mapped_before = object_tree_mapped_bytes();
    std::vector<FieldList> lists;
    {
      Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
      for (const VisitorNodeHandle child : reader.node(reader.root_node_handle()).children) {
        lists.push_back(std::move(reader.node(child).fields));
      }
    }
    ASSERT_EQ(lists.size(), nodes);
    {
      ASSERT_TRUE(lists[nodes / 2].packed());
      const FieldList copy = lists[nodes / 2];
      EXPECT_FALSE(lists[nodes / 2].packed());
      expect_fields(copy, fields, "copy");
      FieldList swapped;
      swapped.swap(lists.front());
      ASSERT_TRUE(swapped.packed());
      lists.erase(lists.begin() + 1);
      for (usize i = 1; i < lists.size(); i += 2) expect_fields(lists[i], fields, std::to_string(i));
      lists.clear();
      // The last list of its blocks, packed until now.
      ASSERT_TRUE(swapped.packed());
      expect_fields(swapped, fields, "swapped");
    }
    EXPECT_EQ(object_tree_mapped_bytes(), mapped_before);
  }
}

// Long child lists are given their room once, at the count the file announces, beside the
// packed records: moved out of the tree they keep their handles after it is gone, grow like any
// list, and the last of them gives the blocks back. Leaves without fields make no records: the
// list's block is made for it alone.
TEST(BinaryFormatTest, LongChildListsOutliveTheirTree) {
  const std::vector<Field> fields = small_fields();
  for (const auto& [nodes, with_fields] : {std::pair{usize{1023}, true}, std::pair{usize{1024}, true},
                                           std::pair{usize{30000}, true}, std::pair{usize{200000}, false}}) {
    SCOPED_TRACE(testing::Message() << nodes << " nodes" << (with_fields ? "" : " without fields"));
    const auto bytes = tree_of(nodes, with_fields ? fields : std::vector<Field>{}).save_binary_to_vec().value();
    const usize mapped_before = object_tree_mapped_bytes();
    VisitorChildList kept;
    VisitorChildList copy;
    {
      Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
      VisitorChildList& children = reader.node(reader.root_node_handle()).children;
      ASSERT_EQ(children.size(), nodes);
      EXPECT_EQ(children.capacity(), nodes);
      EXPECT_EQ(reader.node(children.back()).name.str(), "N0");
      copy = children;
      kept = std::move(children);
      EXPECT_TRUE(children.empty());
      if (with_fields) expect_fields(reader.node(kept[nodes / 2]).fields, fields, "middle");
    }
    // Children are spawned before their parent, in file order.
    for (usize i = 0; i < nodes; ++i) ASSERT_EQ(kept[i], (VisitorNodeHandle{static_cast<u32>(i), 1})) << i;
    EXPECT_EQ(copy, kept);
    kept.push_back(VisitorNodeHandle{7, 1});
    ASSERT_EQ(kept.size(), nodes + 1);
    EXPECT_EQ(kept[nodes - 1], (VisitorNodeHandle{static_cast<u32>(nodes - 1), 1}));
    EXPECT_EQ(kept.back(), (VisitorNodeHandle{7, 1}));
    kept = VisitorChildList();
    copy = VisitorChildList();
    EXPECT_EQ(object_tree_mapped_bytes(), mapped_before);
  }
}

// A child count far above what the file holds gives the list room for no more than the file's
// bytes could hold; the read fails at the end of the input and gives back what it was lent.
TEST(BinaryFormatTest, AHostileChildCountFailsAndGivesBackItsRoom) {
  const usize mapped_before = object_tree_mapped_bytes();
  for (const usize leaves : {usize{10}, usize{3000}, usize{120000}}) {
    Bytes file = Bytes().header().name("__ROOT__").le<u32>(0).le<u32>(0xFFFFFFFFu);
    for (usize i = 0; i < leaves; ++i) file.name("n").le<u32>(0).le<u32>(0);
    const auto loaded = load(file);
    ASSERT_FALSE(loaded) << leaves;
    EXPECT_EQ(loaded.error().to_string(), "io error: failed to fill whole buffer") << leaves;
    EXPECT_EQ(object_tree_mapped_bytes(), mapped_before) << leaves;
  }
}

// Threads reading the same packed list at once all read its fields.
// Threads that start reading one freshly loaded tree at the same moment, in the same order, meet
// on the same packed lists: each list is unpacked by one of them and read alike by all, and
// the records' block is given back only once nobody reads it (under ASan a use after free).
TEST(BinaryFormatTest, APackedListReadByManyThreadsAtOnceReadsAlike) {
  const std::vector<Field> fields = small_fields();
  const auto bytes = tree_of(200, fields).save_binary_to_vec().value();
  constexpr usize kThreads = 4;
  for (int round = 0; round < 25; ++round) {
    const Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
    const VisitorChildList& children = reader.node(reader.root_node_handle()).children;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (usize t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (const VisitorNodeHandle child : children) {
          const FieldList& list = reader.node(child).fields;
          for (usize i = 0; i < fields.size(); ++i) {
            if (!(list[i].kind == fields[i].kind) || list[i].name != fields[i].name.view()) ++wrong[t];
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    for (usize t = 0; t < kThreads; ++t) ASSERT_EQ(wrong[t], 0) << "round " << round << ", thread " << t;
    for (const VisitorNodeHandle child : children) EXPECT_FALSE(reader.node(child).fields.packed());
  }
}

// Packed nodes beside nodes of another shape (one name or kind changed, two fields swapped, a
// field fewer or more): each reads its own names and kinds, in runs short and long, in trees
// small and large enough for several blocks of records.
TEST(BinaryFormatTest, PackedNodesOfOtherShapesBesideEachOtherReadTheirOwnFields) {
  const std::vector<Field> base = small_fields();
  std::vector<std::vector<Field>> shapes(6, base);
  shapes[1][5].name = FieldName("Layers");
  shapes[2][5].kind = FieldKind(u32{5});
  std::swap(shapes[3][2], shapes[3][3]);
  shapes[4].pop_back();
  shapes[5].push_back(Field("More", FieldKind(u8{1})));
  for (const usize nodes : {usize{12}, usize{30000}}) {
    SCOPED_TRACE(testing::Message() << nodes << " nodes");
    // Runs of 1 to 4 nodes of one shape, the shapes taken in turn.
    std::vector<usize> shape_of(nodes);
    for (usize n = 0, shape = 0; n < nodes; ++shape) {
      for (usize run = 1 + (shape * 7) % 4; run != 0 && n < nodes; --run) shape_of[n++] = shape % shapes.size();
    }
    Visitor writer;
    for (usize n = 0; n < nodes; ++n) {
      auto region = writer.enter_region("N" + std::to_string(n));
      for (const Field& field : shapes[shape_of[n]]) writer.current_node().fields.push_back(field);
    }
    const auto bytes = writer.save_binary_to_vec().value();
    const Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
    const VisitorChildList& children = reader.node(reader.root_node_handle()).children;
    ASSERT_EQ(children.size(), nodes);
    for (usize c = 0; c + 1 < nodes; ++c) ASSERT_TRUE(reader.node(children[c]).fields.packed()) << c;
    for (const VisitorNodeHandle child : children) {
      const VisitorNode& node = reader.node(child);
      const usize n = std::stoul(node.name.str().substr(1));
      expect_fields(node.fields, shapes[shape_of[n]], node.name.str());
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Entries of one list shaped alike, each with values, texts and a name of its own: every entry
// reads its own. One entry that differs only in what the shape leaves to its bytes (a rotation
// stored non-unit, a text or name not ASCII, a longer name, a child) reads as it would anywhere:
// as written, normalised, or refused when its bytes are no text.
TEST(BinaryFormatTest, EntriesShapedAlikeReadTheirOwnValues) {
  constexpr usize kEntries = 40;
  constexpr usize kOdd = 25;
  const auto name_of = [](usize n) {
    return "N" + std::string(4 - std::to_string(n).size(), '0') + std::to_string(n);
  };
  const auto fields_of = [](usize n) {
    std::vector<Field> fields = small_fields();
    const auto f = static_cast<f32>(n);
    fields[4].kind = FieldKind(static_cast<u32>(n * 2654435761u));
    fields[8].kind = FieldKind(f * 0.5f);
    fields[10].kind = FieldKind(n % 2 == 0);
    fields[12].kind = FieldKind(glm::vec3(f, -f, 0.25f * f));
    fields[13].kind = FieldKind(n % 3 == 0 ? glm::quat(1, 0, 0, 0) : glm::quat(0.5f, -0.5f, 0.5f, -0.5f));
    const std::string digits = std::to_string(100000 + n).substr(1);
    fields[22].kind = FieldKind("Node" + digits);
    return fields;
  };
  struct Case {
    const char* what;
    std::string name;  // of the odd entry
    std::string text;  // its "Name" field (9 bytes, as the others')
    glm::quat rotation{0.5f, -0.5f, 0.5f, -0.5f};
    glm::quat rotation_read{0.5f, -0.5f, 0.5f, -0.5f};
    bool child = false;
    std::string garble{};  // bytes of the file whose second byte is made 0xFF: no text then
  };
  const Case cases[] = {
      {.what = "alike", .name = "N0025", .text = "Node00025"},
      {.what = "rotation stored non-unit",
       .name = "N0025",
       .text = "Node00025",
       .rotation = glm::quat(0, 0, 0, 0),
       .rotation_read = glm::quat(1, 0, 0, 0)},
      {.what = "text not ASCII", .name = "N0025", .text = "Nod\xC3\xA9" "0025"},
      {.what = "name not ASCII", .name = "N\xC3\xA9" "25", .text = "Node00025"},
      {.what = "name longer than most", .name = "N0025-and-then-some", .text = "Node00025"},
      {.what = "a child", .name = "N0025", .text = "Node00025", .child = true},
      {.what = "text no UTF-8", .name = "N0025", .text = "NZde00025", .garble = "NZde00025"},
      {.what = "name no UTF-8", .name = "NZ025", .text = "Node00025", .garble = "NZ025"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visitor writer;
    std::vector<std::vector<Field>> expected(kEntries);
    {
      auto list = writer.enter_region("List");
      for (usize n = 0; n < kEntries; ++n) {
        auto entry = writer.enter_region(n == kOdd ? c.name : name_of(n));
        std::vector<Field> fields = fields_of(n);
        if (n == kOdd) {
          fields[13].kind = FieldKind(c.rotation);
          fields[22].kind = FieldKind(c.text);
          if (c.child) {
            auto child = writer.enter_region("Child");
            for (const Field& field : fields_of(1)) writer.current_node().fields.push_back(field);
          }
        }
        for (const Field& field : fields) writer.current_node().fields.push_back(field);
        if (n == kOdd) fields[13].kind = FieldKind(c.rotation_read);
        expected[n] = std::move(fields);
      }
    }
    auto bytes = writer.save_binary_to_vec().value();
    if (!c.garble.empty()) {
      const auto at = std::search(bytes.begin(), bytes.end(), c.garble.begin(), c.garble.end());
      ASSERT_NE(at, bytes.end());
      at[1] = 0xFF;
      EXPECT_FALSE(Visitor::load_from_memory(std::span<const u8>(bytes)));
      continue;
    }
    const Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
    const VisitorNode& list = reader.node(reader.node(reader.root_node_handle()).children.at(0));
    ASSERT_EQ(list.children.size(), kEntries);
    for (usize i = 0; i < kEntries; ++i) {
      // Children load in file order: the last written first.
      const usize n = kEntries - 1 - i;
      const VisitorNode& entry = reader.node(list.children[i]);
      EXPECT_EQ(entry.name.str(), n == kOdd ? c.name : name_of(n));
      EXPECT_EQ(entry.parent, reader.node(reader.root_node_handle()).children.at(0));
      expect_fields(entry.fields, expected[n], entry.name.str());
      ASSERT_EQ(entry.children.size(), n == kOdd && c.child ? 1u : 0u);
      if (!entry.children.empty()) {
        const VisitorNode& child = reader.node(entry.children[0]);
        EXPECT_EQ(child.name.str(), "Child");
        EXPECT_EQ(child.parent, list.children[i]);
        expect_fields(child.fields, fields_of(1), "child");
      }
    }
  }
}

// Entries of one list of ASCII fields (read whole against the entry before them), one of them
// with one field's name changed in its last byte: wherever in its records that byte stands, the
// entry reads its own names, and the entries after it theirs.
TEST(BinaryFormatTest, AnEntryOneNameByteOffReadsItsOwnNames) {
  constexpr usize kEntries = 12;
  constexpr usize kOdd = 6;
  std::vector<Field> base = small_fields();
  base.pop_back();  // a text not ASCII: such a node is read field by field
  base.emplace_back("Tail", FieldKind(u8{9}));  // a name in the records' last bytes
  for (usize f = 0; f < base.size(); ++f) {
    const std::string name = base[f].name.str();
    if (name.empty()) continue;
    SCOPED_TRACE(name);
    std::vector<Field> odd = base;
    odd[f].name = FieldName(name.substr(0, name.size() - 1) + (name.back() == 'Q' ? 'R' : 'Q'));
    Visitor writer;
    for (usize n = 0; n < kEntries; ++n) {
      auto region = writer.enter_region("N" + std::to_string(n));
      for (const Field& field : n == kOdd ? odd : base) writer.current_node().fields.push_back(field);
    }
    const auto bytes = writer.save_binary_to_vec().value();
    const Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
    const VisitorChildList& children = reader.node(reader.root_node_handle()).children;
    ASSERT_EQ(children.size(), kEntries);
    for (const VisitorNodeHandle child : children) {
      const VisitorNode& node = reader.node(child);
      expect_fields(node.fields, node.name.str() == "N" + std::to_string(kOdd) ? odd : base, node.name.str());
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// A node with one field of another sort (a long name or text, a matrix, a rotation stored
// non-unit) wherever it stands is read as Fields, with the same values.
TEST(BinaryFormatTest, NodesWithOtherFieldsReadAsFields) {
  const std::vector<Field> others = {
      {"LongFieldName", FieldKind(u32{1})},
      {"Long", FieldKind(std::string(17, 'l'))},
      {"M4", FieldKind(glm::mat4(3.0f))},
      {"Uuid", FieldKind(Uuid::parse("02C23A44-55FA-411A-BC39-EB7A5EADF15C").value())},
  };
  for (const Field& other : others) {
    for (const usize at : {usize{0}, usize{5}, small_fields().size()}) {
      std::vector<Field> fields = small_fields();
      fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), other);
      const auto bytes = tree_of(2, fields).save_binary_to_vec().value();
      const Visitor reader = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
      for (const VisitorNodeHandle child : reader.node(reader.root_node_handle()).children) {
        EXPECT_FALSE(reader.node(child).fields.packed());
        expect_fields(reader.node(child).fields, fields, other.name.str() + " at " + std::to_string(at));
      }
      EXPECT_EQ(reader.save_binary_to_vec().value().size(), bytes.size());
    }
  }
  // Stored non-unit, a rotation is normalised, with one warning.
  const auto log = Log::add_listener();
  const Bytes file = Bytes()
                         .header()
                         .name("__ROOT__").le<u32>(2)
                         .field("a", 5).le<u32>(3)
                         .field("q", 12).le(0.0f).le(0.0f).le(0.0f).le(0.0f)
                         .le<u32>(0);
  const Visitor reader = load(file).value();
  const auto q = *reader.node(reader.root_node_handle()).fields[1].kind.get_if<glm::quat>();
  EXPECT_EQ(glm::vec4(q.x, q.y, q.z, q.w), glm::vec4(0, 0, 0, 1));
  usize warnings = 0;
  while (auto message = log->try_recv()) warnings += message->level == LogLevel::Warning ? 1 : 0;
  EXPECT_EQ(warnings, 1u);
}

// A node announcing far more small fields than the file holds fails at the end of the input,
// and what was mapped for the load is given back.
TEST(BinaryFormatTest, AHostileFieldCountReservesNothing) {
  const usize mapped_before = object_tree_mapped_bytes();
  for (const u32 count : {4u, 1000u, 1024u, 0xFFFFFFFFu}) {
    Bytes file = Bytes().header().name("__ROOT__").le<u32>(0).le<u32>(1).name("N").le<u32>(count);
    for (int i = 0; i < 3; ++i) file.field("a", 5).le<u32>(7);
    const auto loaded = load(file);
    ASSERT_FALSE(loaded) << count;
    EXPECT_EQ(loaded.error().to_string(), "io error: failed to fill whole buffer") << count;
  }
  // Large: the packed blocks are mapped. The last node record of the file (the first child)
  // announces far more fields than it holds.
  auto bytes = tree_of(30000, small_fields()).save_binary_to_vec().value();
  const usize record = tree_of(2, small_fields()).save_binary_to_vec().value().size() -
                       tree_of(1, small_fields()).save_binary_to_vec().value().size();
  const u32 hostile = 0xFFFFFFF0u;
  std::memcpy(bytes.data() + bytes.size() - record + 4 + 2, &hostile, sizeof hostile);
  const auto loaded = Visitor::load_from_memory(std::span<const u8>(bytes));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().to_string(), "io error: failed to fill whole buffer");
  EXPECT_EQ(object_tree_mapped_bytes(), mapped_before);
}

}  // namespace visitor_binary_format_test
}  // namespace torvu
