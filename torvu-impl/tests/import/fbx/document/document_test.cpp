#include "torvu-impl/import/fbx/document/document.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace fbx_document_test {

using namespace torvu;
using namespace torvu::fbx;

// ---- Binary files built by hand ----------------------------------------------------------------

template <class T>
void put(std::vector<u8>& out, T value) {
  u8 raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

struct Property {
  std::vector<u8> bytes;
};

template <class T>
Property scalar(char code, T value) {
  Property p;
  p.bytes.push_back(static_cast<u8>(code));
  put(p.bytes, value);
  return p;
}

Property text(char code, std::string_view value) {
  Property p;
  p.bytes.push_back(static_cast<u8>(code));
  put(p.bytes, static_cast<u32>(value.size()));
  p.bytes.insert(p.bytes.end(), value.begin(), value.end());
  return p;
}

// An array of f32 or i32 (code 'f' or 'i'), stored plainly or zlib-compressed.
template <class T>
Property array(char code, const std::vector<T>& values, bool compressed) {
  std::vector<u8> raw(values.size() * sizeof(T));
  if (!raw.empty()) std::memcpy(raw.data(), values.data(), raw.size());
  std::vector<u8> stored = raw;
  if (compressed) {
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    stored.resize(length);
    compress(stored.data(), &length, raw.data(), static_cast<uLong>(raw.size()));
    stored.resize(length);
  }
  Property p;
  p.bytes.push_back(static_cast<u8>(code));
  put(p.bytes, static_cast<u32>(values.size()));
  put(p.bytes, static_cast<u32>(compressed ? 1 : 0));
  put(p.bytes, static_cast<u32>(stored.size()));
  p.bytes.insert(p.bytes.end(), stored.begin(), stored.end());
  return p;
}

struct Record {
  std::string name;
  std::vector<Property> properties;
  std::vector<Record> children;
};

bool wide(i32 version) { return version >= 7500; }

void put_offset(std::vector<u8>& out, u64 value, i32 version) {
  if (wide(version)) {
    put(out, value);
  } else {
    put(out, static_cast<u32>(value));
  }
}

void put_null_record(std::vector<u8>& out, i32 version) { out.insert(out.end(), wide(version) ? 25 : 13, 0); }

// Appends `record` at the end of `out` (whose size is the record's file offset).
void encode(std::vector<u8>& out, const Record& record, i32 version) {
  const usize start = out.size();
  std::vector<u8> properties;
  for (const Property& p : record.properties)
    properties.insert(properties.end(), p.bytes.begin(), p.bytes.end());
  put_offset(out, 0, version);  // end offset, patched below
  put_offset(out, record.properties.size(), version);
  put_offset(out, properties.size(), version);
  out.push_back(static_cast<u8>(record.name.size()));
  out.insert(out.end(), record.name.begin(), record.name.end());
  out.insert(out.end(), properties.begin(), properties.end());
  for (const Record& child : record.children) encode(out, child, version);
  if (!record.children.empty()) put_null_record(out, version);
  const u64 end = out.size();
  std::vector<u8> patch;
  put_offset(patch, end, version);
  std::copy(patch.begin(), patch.end(), out.begin() + static_cast<std::ptrdiff_t>(start));
}

std::vector<u8> header(i32 version) {
  std::vector<u8> out(kBinaryHeaderSize, 0);
  std::memcpy(out.data(), kBinaryMagic.data(), kBinaryMagic.size());
  out[18] = 0x20;
  out[19] = 0x20;
  out[21] = 0x1A;
  std::memcpy(out.data() + 23, &version, sizeof(version));
  return out;
}

std::vector<u8> binary_file(const std::vector<Record>& records, i32 version) {
  std::vector<u8> out = header(version);
  for (const Record& record : records) encode(out, record, version);
  put_null_record(out, version);
  out.insert(out.end(), 16, 0xFA);  // footer
  return out;
}

// ---- Helpers over documents ---------------------------------------------------------------------

const FbxNode& node(const FbxDocument& doc, Handle<FbxNode> handle) { return doc.nodes.borrow(handle); }

std::vector<std::string> child_names(const FbxDocument& doc, Handle<FbxNode> handle) {
  std::vector<std::string> names;
  for (const auto child : node(doc, handle).children) names.push_back(node(doc, child).name);
  return names;
}

std::vector<std::string> texts(const FbxNode& n) {
  std::vector<std::string> out;
  for (const FbxAttribute& a : n.attributes) out.push_back(a.as_string().value_or("?"));
  return out;
}

std::span<const u8> bytes_of(std::string_view text) {
  return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

const std::vector<Record> kSample = {
    {"FBXHeaderExtension", {scalar<i32>('I', 1003)}, {{"Creator", {text('S', "hand")}, {}}}},
    {"Objects",
     {},
     {{"Geometry",
       {scalar<i64>('L', 42), text('S', std::string_view("Geometry::Cube\x00\x01Mesh", 20)),
        text('S', "Mesh")},
       {{"Vertices", {array<f32>('f', {1, 2, 3, 4, 5, 6}, true)}, {}},
        {"PolygonVertexIndex", {array<i32>('i', {0, 1, -3}, false)}, {}}}}}},
};

// ---- Binary reading ------------------------------------------------------------------------------

TEST(FbxBinary, HeaderAndVersions) {
  const std::vector<u8> full_header = header(7400);
  const auto short_file = FbxDocument::read(std::span<const u8>(full_header).first(26));
  ASSERT_FALSE(short_file);
  EXPECT_EQ(short_file.error().to_string(), "FBX: Io error: failed to fill whole buffer");

  const auto empty = FbxDocument::read(header(7100));
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(node(*empty, empty->root).name, "__ROOT__");
  EXPECT_TRUE(node(*empty, empty->root).children.empty());
  EXPECT_EQ(empty->nodes.alive_count(), 1u);

  const auto old = FbxDocument::read(header(7099));
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().to_string(), "FBX: Version is not supported: 7099");

  // 32-bit records before 7500, 64-bit ones from it on.
  for (const i32 version : {7100, 7400, 7500, 7700}) {
    const auto doc = FbxDocument::read(binary_file(kSample, version));
    ASSERT_TRUE(doc) << version << ": " << doc.error().to_string();
    EXPECT_EQ(child_names(*doc, doc->root), (std::vector<std::string>{"FBXHeaderExtension", "Objects"}))
        << version;
    const auto objects = doc->find_child(doc->root, "Objects");
    const auto geometry = doc->find_child(objects, "Geometry");
    EXPECT_EQ(node(*doc, geometry).parent, objects);
    EXPECT_EQ(texts(node(*doc, geometry)),
              (std::vector<std::string>{"42", std::string("Geometry::Cube\x00\x01Mesh", 20), "Mesh"}));
    EXPECT_EQ(child_names(*doc, geometry), (std::vector<std::string>{"Vertices", "PolygonVertexIndex"}));
  }
}

TEST(FbxBinary, AttributeTypesAndArrays) {
  const std::vector<Record> records = {
      {"Values",
       {scalar<u8>('C', 1), scalar<i16>('Y', -7), scalar<i32>('I', 100000), scalar<f32>('F', 1.5f),
        scalar<f64>('D', 2.25), scalar<i64>('L', -5000000000), text('S', "text"),
        text('R', std::string("\x00\xFF", 2)), array<f32>('f', {1.5f, -2.0f}, false),
        array<i32>('i', {7, 8, 9}, true), array<i32>('i', {}, true)},
       {}}};
  const auto doc = FbxDocument::read(binary_file(records, 7400));
  ASSERT_TRUE(doc) << doc.error().to_string();
  const FbxNode& values = node(*doc, doc->find_child(doc->root, "Values"));
  ASSERT_EQ(values.attributes.size(), 8u);
  using V = FbxAttribute::Value;
  EXPECT_EQ(values.attributes[0].value(), V(true));
  EXPECT_EQ(values.attributes[1].value(), V(i32(-7)));
  EXPECT_EQ(values.attributes[2].value(), V(i32(100000)));
  EXPECT_EQ(values.attributes[3].value(), V(1.5f));
  EXPECT_EQ(values.attributes[4].value(), V(2.25));
  EXPECT_EQ(values.attributes[5].value(), V(i64(-5000000000)));
  EXPECT_EQ(values.attributes[6].value(), V(std::string("text")));
  EXPECT_EQ(values.attributes[7].value(), V(std::vector<u8>{0x00, 0xFF}));
  // Each array becomes a child "a" holding its elements.
  ASSERT_EQ(values.children.size(), 3u);
  const FbxNode& floats = node(*doc, values.children[0]);
  EXPECT_EQ(floats.name, "a");
  EXPECT_EQ(floats.attributes, (std::vector<FbxAttribute>{V(1.5f), V(-2.0f)}));
  EXPECT_EQ(node(*doc, values.children[1]).attributes,
            (std::vector<FbxAttribute>{V(i32(7)), V(i32(8)), V(i32(9))}));
  EXPECT_TRUE(node(*doc, values.children[2]).attributes.empty());
}

TEST(FbxBinary, BrokenRecordsAreErrors) {
  const i32 version = 7400;
  auto with_record = [&](const Record& record) { return binary_file({record}, version); };
  auto patched = [&](std::vector<u8> file, usize at, u32 value) {
    std::memcpy(file.data() + at, &value, sizeof(value));
    return file;
  };
  const std::vector<u8> plain = with_record({"Plain", {scalar<i32>('I', 1)}, {}});
  // Record at 27: end offset (27), property count (31), property length (35), name length (39).
  std::vector<u8> deep = header(version);
  Record nested{"Deep", {}, {}};
  for (usize i = 0; i < kMaxRecordDepth + 2; ++i) nested = Record{"Deep", {}, {nested}};
  encode(deep, nested, version);

  std::vector<u8> damaged_zlib = with_record({"Z", {array<f32>('f', {1, 2, 3, 4}, true)}, {}});
  damaged_zlib[damaged_zlib.size() - 16 - 13 - 6] ^= 0xFF;

  struct Case {
    const char* name;
    std::vector<u8> file;
    FbxError::Kind kind;
  };
  const Case cases[] = {
      {"record header cut", std::vector<u8>(plain.begin(), plain.begin() + 33), FbxError::Kind::Io},
      {"end beyond the file", patched(plain, 27, 100000), FbxError::Kind::Io},
      {"end before the content", patched(plain, 27, 30), FbxError::Kind::Custom},
      {"properties beyond the record", patched(plain, 35, 500), FbxError::Kind::Custom},
      {"more properties than the list holds", patched(plain, 31, 3), FbxError::Kind::Io},
      {"unknown attribute type", with_record({"Odd", {scalar<u8>('Z', 1)}, {}}),
       FbxError::Kind::UnknownAttributeType},
      {"name not UTF-8", with_record({"\xFF\xFE", {}, {}}), FbxError::Kind::InvalidString},
      {"string not UTF-8", with_record({"S", {text('S', "\xC3\x28")}, {}}), FbxError::Kind::InvalidString},
      {"array length mismatch",
       with_record({"A", {Property{{'f', 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}}}, {}}),
       FbxError::Kind::Custom},
      {"unknown array encoding",
       with_record({"A", {Property{{'i', 1, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}}}, {}}),
       FbxError::Kind::Custom},
      {"array too long",
       with_record({"A", {Property{{'d', 0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0, 0, 0, 0, 0}}}, {}}),
       FbxError::Kind::Custom},
      {"damaged compressed array", damaged_zlib, FbxError::Kind::Custom},
      {"records nested too deeply", deep, FbxError::Kind::Custom},
  };
  for (const Case& c : cases) {
    const auto doc = FbxDocument::read(c.file);
    ASSERT_FALSE(doc) << c.name;
    EXPECT_EQ(doc.error().kind(), c.kind) << c.name << ": " << doc.error().to_string();
  }

  // A null record with content is corrupted.
  std::vector<u8> null_record = header(version);
  null_record.insert(null_record.end(), 13, 0);
  null_record[27 + 12] = 3;
  const auto corrupted = FbxDocument::read(null_record);
  ASSERT_FALSE(corrupted);
  EXPECT_EQ(corrupted.error().to_string(), "FBX: Corrupted null record of binary FBX");
  EXPECT_EQ(FbxDocument::read(with_record({"Odd", {scalar<u8>('Z', 1)}, {}})).error().to_string(),
            "FBX: Unknown or unsupported attribute type 90");
}

// Every prefix of a valid file and every single-byte change of it reads or fails; none crashes.
TEST(FbxBinary, DamagedFilesNeverCrash) {
  const std::vector<u8> file = binary_file(kSample, 7500);
  for (usize size = 0; size < file.size(); ++size) {
    (void)FbxDocument::read(std::span<const u8>(file.data(), size));
  }
  for (usize at = kBinaryMagic.size(); at < file.size(); ++at) {
    for (const u8 flip : {u8(0x01), u8(0x80), u8(0xFF)}) {
      std::vector<u8> damaged = file;
      damaged[at] ^= flip;
      (void)FbxDocument::read(damaged);
    }
  }
}

// ---- ASCII reading --------------------------------------------------------------------------------

TEST(FbxAscii, NodesValuesAndNesting) {
  const auto doc =
      FbxDocument::read(bytes_of("; FBX 7.4.0 project file\n"
                                 "\n"
                                 "Objects:  {\r\n"
                                 "\tGeometry: 42, \"Geometry::Cube\", \"Mesh\" {\n"
                                 "\t\tVertices: *6 {\n"
                                 "\t\t\ta: 1,2,3,\n"
                                 "\t\t\t4,5,6\n"
                                 "\t\t}\n"
                                 "   ; a comment inside\n"
                                 "\t\tName: \"a b\",c\n"
                                 "\t\tNegative: 1,\n"
                                 "-2.5,-3\n"
                                 "\t}\n"
                                 "}\n"
                                 "Takes: {\n"
                                 "}"));
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_EQ(child_names(*doc, doc->root), (std::vector<std::string>{"Objects", "Takes"}));
  const auto geometry = doc->find_child(doc->find_child(doc->root, "Objects"), "Geometry");
  EXPECT_EQ(texts(node(*doc, geometry)), (std::vector<std::string>{"42", "Geometry::Cube", "Mesh"}));
  EXPECT_EQ(child_names(*doc, geometry), (std::vector<std::string>{"Vertices", "Name", "Negative"}));
  const auto vertices = doc->find_child(geometry, "Vertices");
  EXPECT_EQ(texts(node(*doc, vertices)), (std::vector<std::string>{"*6"}));
  EXPECT_EQ(texts(node(*doc, doc->find_child(vertices, "a"))),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  // Quotes keep the blank; without them it would be dropped.
  EXPECT_EQ(texts(node(*doc, doc->find_child(geometry, "Name"))), (std::vector<std::string>{"a b", "c"}));
  // A line starting with a number continues the current node's values.
  const FbxNode& negative = node(*doc, doc->find_child(geometry, "Negative"));
  EXPECT_EQ(texts(negative), (std::vector<std::string>{"1", "-2.5", "-3"}));
  EXPECT_TRUE(negative.children.empty());
  EXPECT_EQ(negative.attributes[1].as_f64().value(), -2.5);
  EXPECT_TRUE(negative.attributes[0].is_text());
}

TEST(FbxAscii, RefusedTexts) {
  struct Case {
    const char* name;
    std::string text;
    FbxError::Kind kind;
  };
  const Case cases[] = {
      {"closing brace without opening", "A: 1\n}\n", FbxError::Kind::InvalidPoolHandle},
      {"value before any node", "1,2,3\n", FbxError::Kind::InvalidPoolHandle},
      {"brace before any node", "{\n", FbxError::Kind::InvalidPoolHandle},
      {"name not UTF-8", "\xFF\xFE: 1\n", FbxError::Kind::InvalidString},
      {"value not UTF-8", "A: \xC3\x28,\n", FbxError::Kind::InvalidString},
  };
  for (const Case& c : cases) {
    const auto doc = FbxDocument::read(bytes_of(c.text));
    ASSERT_FALSE(doc) << c.name;
    EXPECT_EQ(doc.error().kind(), c.kind) << c.name;
  }
  EXPECT_EQ(FbxDocument::read(bytes_of("}")).error().to_string(), "FBX: Internal handle is invalid.");
  // Shorter than the binary signature: read as ASCII.
  const auto tiny = FbxDocument::read(bytes_of("Kaydara"));
  EXPECT_FALSE(tiny);
  EXPECT_TRUE(FbxDocument::read(bytes_of("")));
  EXPECT_TRUE(FbxDocument::read(bytes_of("A:")));
}

// ---- Attribute conversions and error texts ---------------------------------------------------------

TEST(FbxAttribute, ConversionsOnDemand) {
  EXPECT_EQ(FbxAttribute::text("12").as_i32().value(), 12);
  EXPECT_EQ(FbxAttribute::text("-5000000000").as_i64().value(), -5000000000);
  EXPECT_EQ(FbxAttribute::text("1.5e2").as_i32().value(), 150);
  EXPECT_EQ(FbxAttribute::text("0.25").as_f32().value(), 0.25f);
  EXPECT_EQ(FbxAttribute::text("T").as_bool().value(), true);
  EXPECT_EQ(FbxAttribute(FbxAttribute::Value(2.7)).as_i32().value(), 2);
  EXPECT_EQ(FbxAttribute(FbxAttribute::Value(i64(7))).as_f64().value(), 7.0);
  EXPECT_EQ(FbxAttribute(FbxAttribute::Value(i32(0))).as_bool().value(), false);
  EXPECT_EQ(FbxAttribute(FbxAttribute::Value(i32(3))).as_string().value(), "3");
  EXPECT_FALSE(FbxAttribute::text("abc").as_i32());
  EXPECT_FALSE(FbxAttribute::text("12abc").as_i64());
  EXPECT_FALSE(FbxAttribute(FbxAttribute::Value(1e20)).as_i32());
  EXPECT_EQ(FbxAttribute(FbxAttribute::Value(std::vector<u8>{1})).as_i32().error().kind(),
            FbxError::Kind::UnexpectedType);
}

// A compressed 'd' array that announces `count` elements: the zlib stream of that many zeros,
// made a block at a time so that the test itself stays small.
Property zeros_compressed(u32 count) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
  std::vector<u8> zeros(1 << 16, 0);
  std::vector<u8> stored;
  std::vector<u8> chunk(1 << 16);
  usize left = usize(count) * 8;
  int flush = Z_NO_FLUSH;
  do {
    const usize take = std::min(left, zeros.size());
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = zeros.data();
    stream.avail_in = static_cast<uInt>(take);
    do {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      deflate(&stream, flush);
      stored.insert(stored.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  Property p;
  p.bytes.push_back('d');
  put(p.bytes, count);
  put(p.bytes, u32{1});
  put(p.bytes, static_cast<u32>(stored.size()));
  p.bytes.insert(p.bytes.end(), stored.begin(), stored.end());
  return p;
}

TEST(FbxBudget, DocumentsThatDecodeToMoreThanTheBudgetAreRefusedBeforeTheyExpand) {
  const std::string refused = "FBX: An error has occurred: the document needs more than the 536870912 bytes an FBX "
                              "import may decode";
  // 16 Mi doubles in 130 KB would be 640 MB of attributes: refused before anything is inflated.
  const std::vector<u8> file = binary_file({{"Vertices", {zeros_compressed(1u << 24)}, {}}}, 7400);
  EXPECT_LT(file.size(), 200u * 1024);
  const auto huge = FbxDocument::read(file);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().to_string(), refused);

  // Many arrays within the element limit add up; so do text values.
  const std::vector<u8> many = binary_file({{"A", {zeros_compressed(1000), zeros_compressed(1000)}, {}}}, 7400);
  EXPECT_TRUE(FbxDocument::read(many, 1000 * sizeof(FbxAttribute) * 3));
  const auto over = FbxDocument::read(many, 1000 * sizeof(FbxAttribute) * 2);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), FbxError::Kind::Custom);
  std::string text = "Values: *4000 {\na: 0";
  for (int i = 1; i < 4000; ++i) text += ",0";
  text += "\n}\n";
  EXPECT_TRUE(FbxDocument::read(bytes_of(text), 4200 * sizeof(FbxAttribute)));
  EXPECT_FALSE(FbxDocument::read(bytes_of(text), 3000 * sizeof(FbxAttribute)));
}

TEST(FbxError, DisplayTexts) {
  using K = FbxError::Kind;
  const std::pair<FbxError, const char*> cases[] = {
      {FbxError::io("failed to fill whole buffer"), "FBX: Io error: failed to fill whole buffer"},
      {FbxError::unknown_attribute_type(90), "FBX: Unknown or unsupported attribute type 90"},
      {FbxError(K::InvalidNullRecord), "FBX: Corrupted null record of binary FBX"},
      {FbxError(K::InvalidString), "FBX: A string has invalid content (non UTF8-compliant)"},
      {FbxError::custom("boom"), "FBX: An error has occurred: boom"},
      {FbxError::unsupported_version(6100), "FBX: Version is not supported: 6100"},
      {FbxError(K::InvalidPoolHandle), "FBX: Internal handle is invalid."},
      {FbxError(K::UnexpectedType), "FBX: Internal invalid cast."},
      {FbxError(K::IndexOutOfBounds), "FBX: Index is out-of-bounds."},
      {FbxError(K::UnableToFindBone), "FBX: Vertex references non existing bone."},
      {FbxError(K::UnableToRemapModelToNode), "FBX: There is no corresponding scene node for a FBX model."},
      {FbxError(K::InvalidMapping), "FBX: Unknown or unsupported mapping."},
      {FbxError(K::InvalidReference), "FBX: Unknown or unsupported reference."},
      {FbxError::file_load_error("Io(NotFound)"), "FBX: File load error Io(NotFound)."},
  };
  for (const auto& [error, display] : cases) EXPECT_EQ(error.to_string(), display);
}

}  // namespace fbx_document_test
