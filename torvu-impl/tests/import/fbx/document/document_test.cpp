/*
 * Tests the FBX document reader on binary and text input, along with value conversions, error
 * texts and the limit on decoded size. Small builders assemble binary files byte by byte, so a
 * test can announce a wrong count, cut a record or damage a stream at a known place; text cases
 * are plain strings. The bytes go to FbxDocument::read(), and the test then walks the document's
 * nodes or compares the error text. The offsets used for damage are sums of header, record and
 * array field sizes, so a change to a builder's layout moves them.
 */
#include "torvu-impl/import/fbx/document/document.hpp"
#include "torvu-impl/import/fbx/scene/components.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "varlen-tools/fbx_writer.hpp"
#include "torvu-test/source_dir.hpp"

namespace fbx_document_test {

using namespace torvu;
using namespace torvu::fbx;

// ---- Binary files built by hand ----------------------------------------------------------------

template <class T>
void put(std::vector<u8>& out, T value) {
  // Copies the value in the host's byte order. The binary format is little-endian, so these files
  // read back correctly on machines of that order.
  u8 raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

// One property as it stands in the file, type code included. Holding finished bytes lets a test
// write codes and lengths that do not fit the data, such as a lone Z.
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
  // Code, 32-bit length, then the bytes. The length comes from the view, so zero bytes inside
  // survive when the caller passes the size, as kSample does with 20 bytes for its geometry name.
  Property p;
  p.bytes.push_back(static_cast<u8>(code));
  put(p.bytes, static_cast<u32>(value.size()));
  p.bytes.insert(p.bytes.end(), value.begin(), value.end());
  return p;
}

std::vector<u8> zlib(std::span<const u8> raw) {
  // compressBound() gives the worst-case size and compress() lowers length to what it used.
  // Without the final resize the stored length would count unused bytes.
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::vector<u8> stored(length);
  compress(stored.data(), &length, raw.data(), static_cast<uLong>(raw.size()));
  stored.resize(length);
  return stored;
}

// An array announcing `count` elements over the bytes of `values`, plainly (encoding 0) or as a
// zlib stream under any other encoding; `stored_length` overrides the length field.
template <class T>
Property array(char code, const std::vector<T>& values, u32 encoding, std::optional<u32> count = std::nullopt,
               std::optional<u32> stored_length = std::nullopt) {
  // Views the values as raw bytes, so the element type has to match the type code.
  const std::span<const u8> raw(reinterpret_cast<const u8*>(values.data()), values.size() * sizeof(T));
  const std::vector<u8> stored = encoding == 0 ? std::vector<u8>(raw.begin(), raw.end()) : zlib(raw);
  Property p;
  p.bytes.push_back(static_cast<u8>(code));
  // Code, count, encoding and length take 1 + 4 + 4 + 4 = 13 bytes, so the data starts at byte 13.
  // The length is that of the stored bytes, after compression if there is any. An override changes
  // the announced number and leaves the data as it is.
  put(p.bytes, count.value_or(static_cast<u32>(values.size())));
  put(p.bytes, encoding);
  put(p.bytes, stored_length.value_or(static_cast<u32>(stored.size())));
  p.bytes.insert(p.bytes.end(), stored.begin(), stored.end());
  return p;
}

// A tree of records in memory. It holds no offsets; encode() works them out from the position in
// the output.
struct Record {
  std::string name;
  std::vector<Property> properties;
  std::vector<Record> children;
};

// From version 7500 on, the fields of a record header have 64 bits instead of 32. put_offset() and
// put_null_record() both ask here, so their widths agree.
bool wide(i32 version) { return version >= 7500; }

void put_offset(std::vector<u8>& out, u64 value, i32 version) {
  if (wide(version)) {
    put(out, value);
  } else {
    put(out, static_cast<u32>(value));
  }
}

// A record header of zeros with an empty name: three fields and the name length, which is 3 × 4 +
// 1 = 13 bytes or 3 × 8 + 1 = 25.
void put_null_record(std::vector<u8>& out, i32 version) { out.insert(out.end(), wide(version) ? 25 : 13, 0); }

// Appends `record` at the end of `out` (whose size is the record's file offset).
void encode(std::vector<u8>& out, const Record& record, i32 version) {
  // Remembers where the end offset goes. Offsets count from the start of the file, so out must
  // already hold everything that precedes the record.
  const usize start = out.size();
  // Joined first, because the record header states their total size before they appear.
  std::vector<u8> properties;
  for (const Property& p : record.properties)
    properties.insert(properties.end(), p.bytes.begin(), p.bytes.end());
  put_offset(out, 0, version);  // end offset, patched below
  put_offset(out, record.properties.size(), version);
  put_offset(out, properties.size(), version);
  out.push_back(static_cast<u8>(record.name.size()));
  out.insert(out.end(), record.name.begin(), record.name.end());
  out.insert(out.end(), properties.begin(), properties.end());
  // Children go into the same buffer, which keeps their own end offsets absolute.
  for (const Record& child : record.children) encode(out, child, version);
  // The null record closes the list of children. A record without children gets none, since its
  // content already reaches the end offset.
  if (!record.children.empty()) put_null_record(out, version);
  const u64 end = out.size();
  // put_offset() appends, so the field is built in a buffer of its own, in the right width, and
  // then copied over the zero written at start.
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
  // The version takes four bytes from offset 23, which ends the header at 27. The first record
  // begins there, and the damage offsets in the tests count from it.
  std::memcpy(out.data() + 23, &version, sizeof(version));
  return out;
}

std::vector<u8> binary_file(const std::vector<Record>& records, i32 version) {
  std::vector<u8> out = header(version);
  for (const Record& record : records) encode(out, record, version);
  // Tests that count back from the end rely on this tail: 13 + 16 bytes in a 7400 file and 25 + 16
  // in a 7500 one.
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

// Turns numbers and strings alike into text, so they can be compared in one list. The stored type
// is not checked this way.
std::vector<std::string> texts(const FbxNode& n) {
  std::vector<std::string> out;
  for (const FbxAttribute a : n.attributes) out.push_back(a.as_string());
  return out;
}

// Finds the first match anywhere below the root, not just among its children. Where nodes share a
// name, such as the "a" nodes of arrays, the earliest one wins. value() throws when there is none.
const FbxNode& named(const FbxDocument& doc, std::string_view name) {
  return *doc.nodes.get_by_name(doc.root, name).value();
}

// A view without a copy, so the text has to outlive the result.
std::span<const u8> bytes_of(std::string_view text) {
  return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

// A small valid file with 32-bit and 64-bit scalars, a string with a zero byte inside, a
// compressed array and a plain one, nested three levels deep. The layout test reads it at several
// versions and the damage test breaks it byte by byte.
const std::vector<Record> kSample = {
    {"FBXHeaderExtension", {scalar<i32>('I', 1003)}, {{"Creator", {text('S', "hand")}, {}}}},
    {"Objects",
     {},
     {{"Geometry",
       {scalar<i64>('L', 42), text('S', std::string_view("Geometry::Cube\x00\x01Mesh", 20)),
        text('S', "Mesh")},
       {{"Vertices", {array<f32>('f', {1, 2, 3, 4, 5, 6}, 1)}, {}},
        {"PolygonVertexIndex", {array<i32>('i', {0, 1, -3}, 0)}, {}}}}}},
};

using varlen::tools::FbxProperty;
using varlen::tools::FbxRecord;
using varlen::tools::FbxWriteOptions;
using varlen::tools::write_fbx;

// ---- Binary reading ------------------------------------------------------------------------------

TEST(FbxBinary, HeaderVersionsAndRecordLayout) {
  // 26 bytes are one short of the header.
  const std::vector<u8> full_header = header(7400);
  const auto short_file = FbxDocument::read(std::span<const u8>(full_header).first(26));
  ASSERT_FALSE(short_file);
  EXPECT_EQ(short_file.error().to_string(), "FBX: Io error: failed to fill whole buffer");

  // A header with nothing after it, not even a null record, is a document with just the root. 7100
  // is accepted, while 7099 below is refused.
  const auto empty = FbxDocument::read(header(7100));
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(node(*empty, empty->root).name, "__ROOT__");
  EXPECT_EQ(empty->root, Handle<FbxNode>(0, 1));
  EXPECT_TRUE(node(*empty, empty->root).children.empty());

  const auto old = FbxDocument::read(header(7099));
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().to_string(), "FBX: Version is not supported: 7099");
  EXPECT_EQ(old.error().debug(), "UnsupportedVersion(7099)");

  // The writer's FBXVersion record: 28 bytes with 32-bit headers, 40 with 64-bit ones, and no
  // null record after it, since the content reaches the end offset.
  for (const auto& [version, size] : {std::pair{7400, 28u}, std::pair{7500, 40u}}) {
    // The 28 bytes are 3 × 4 for the header fields, 1 for the name length, 10 for the name
    // FBXVersion and 5 for the type code with its i32. With 3 × 8 for the fields they become 40.
    const std::vector<u8> file = write_fbx({FbxRecord{"FBXVersion", {FbxProperty{i32(version)}}, {}}},
                                           FbxWriteOptions{.version = version});
    u64 end = 0;
    // The end offset is the first field of the first record, at byte 27. Because end starts as
    // zero, copying 4 bytes leaves its upper half clear.
    std::memcpy(&end, file.data() + 27, version >= 7500 ? 8 : 4);
    EXPECT_EQ(end, 27 + size) << version;
    const auto doc = FbxDocument::read(file);
    ASSERT_TRUE(doc) << version << ": " << doc.error().to_string();
    EXPECT_EQ(texts(named(*doc, "FBXVersion")), std::vector<std::string>{std::to_string(version)});
  }

  // 32-bit records before 7500, 64-bit ones from it on.
  for (const i32 version : {7100, 7400, 7500, 7700}) {
    // The same records must give the same document in both layouts.
    const auto doc = FbxDocument::read(binary_file(kSample, version));
    ASSERT_TRUE(doc) << version << ": " << doc.error().to_string();
    EXPECT_EQ(child_names(*doc, doc->root), (std::vector<std::string>{"FBXHeaderExtension", "Objects"}))
        << version;
    const FbxNode& geometry = named(*doc, "Geometry");
    EXPECT_EQ(geometry.parent, doc->nodes.find(doc->root, "Objects").value());
    // The stored name ends at its zero byte.
    EXPECT_EQ(texts(geometry), (std::vector<std::string>{"42", "Geometry::Cube", "Mesh"}));
    // Array elements end up in a child node named "a", as in the text form. The first one found
    // belongs to Vertices, which stands before PolygonVertexIndex.
    EXPECT_EQ(texts(named(*doc, "a")), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  }
}

TEST(FbxBinary, PropertyCodesAndArrays) {
  const std::vector<f64> five = {1.5, -2, 3, 4, 5};
  const std::vector<Record> records = {
      {"Values",
       {scalar<u8>('C', 0x46), scalar<u8>('C', 0), scalar<u16>('Y', 0xFFFF), scalar<i32>('I', 100000),
        scalar<f32>('F', 1.5f), scalar<f64>('D', 2.25), scalar<i64>('L', -5000000000),
        text('S', std::string_view("Cube\x00\x01Model", 11)), text('R', std::string("\x00\xFF", 2)),
        Property{{'Z'}}, scalar<i32>('I', 5)},
       {}},
      {"Arrays",
       {// Any non-zero encoding is zlib; bytes past the count are not read.
        array<f64>('d', five, 2, 3),
        // Encoding 0 ignores the stored length.
        array<f64>('d', {7, 8, 9}, 0, std::nullopt, 1), array<u8>('b', {0, 2, 1}, 1), array<i64>('l', {}, 1)},
       {{"Nested", {}, {}}}},
  };
  const auto doc = FbxDocument::read(binary_file(records, 7400));
  ASSERT_TRUE(doc) << doc.error().to_string();
  using V = FbxAttribute::Value;
  // 'Z' is skipped as one property of one byte: the byte after it is the next code.
  const FbxNode& values = named(*doc, "Values");
  EXPECT_EQ(values.attributes.to_vector(),
            (std::vector<FbxAttribute>{V(true), V(false), V(i32(-1)), V(i32(100000)), V(1.5f), V(2.25),
                                       V(i64(-5000000000)), V(std::string("Cube")),
                                       V(std::vector<u8>{0x00, 0xFF}), V(i32(5))}));

  const FbxNode& arrays = named(*doc, "Arrays");
  // Array children come where their properties stand, before the nested records.
  EXPECT_EQ(child_names(*doc, doc->nodes.find(doc->root, "Arrays").value()),
            (std::vector<std::string>{"a", "a", "a", "a", "Nested"}));
  // Five doubles were stored but the count says three, so 4 and 5 are left out.
  EXPECT_EQ(node(*doc, arrays.children[0]).attributes.to_vector(),
            (std::vector<FbxAttribute>{V(1.5), V(-2.0), V(3.0)}));
  // The stored length claimed 1 byte; the 24 bytes read follow from the count of three.
  EXPECT_EQ(node(*doc, arrays.children[1]).attributes.to_vector(),
            (std::vector<FbxAttribute>{V(7.0), V(8.0), V(9.0)}));
  EXPECT_EQ(node(*doc, arrays.children[2]).attributes.to_vector(),
            (std::vector<FbxAttribute>{V(false), V(true), V(true)}));
  // An empty array still gets its node, with no attributes.
  EXPECT_TRUE(node(*doc, arrays.children[3]).attributes.empty());
  // The elements are held typed.
  EXPECT_NE(node(*doc, arrays.children[0]).attributes.array(), nullptr);

  // The scalar reader on its own.
  const u8 word[] = {0x5A, 0x00, 0x00, 0x00};
  BinaryReader reader{word, 0};
  EXPECT_EQ(read_attribute('i', reader).value(), FbxAttribute(V(i32(0x5A))));
  // The read above moved the position past the four bytes. Setting it back leaves data to read, so
  // the failure is due to the code alone: 90 is the character code of Z, which this function
  // refuses although the document reader skips it.
  reader.position = 0;
  EXPECT_EQ(read_attribute('Z', reader).error().to_string(), "FBX: Unknown or unsupported attribute type 90");
}

TEST(FbxBinary, AnEarlyNullRecordEndsTheDocumentAsSuccess) {
  // "Outer" announces more content, but its first nested record is a null record.
  std::vector<u8> file = header(7400);
  encode(file, {"First", {scalar<i32>('I', 1)}, {}}, 7400);
  const usize outer = file.size();
  encode(file, {"Outer", {}, {{"Inner", {}, {}}, {"Later", {}, {}}}}, 7400);
  // Zero the first nested record's end offset.
  const usize inner = outer + 13 + 5;
  // Inner now reads as a null record at a place where Outer has more content. That ends the whole
  // document and not just the children of Outer.
  std::memset(file.data() + inner, 0, 4);
  file.insert(file.end(), 13, 0);
  encode(file, {"AfterTheEnd", {}, {}}, 7400);
  const auto doc = FbxDocument::read(file);
  ASSERT_TRUE(doc) << doc.error().to_string();
  // First was complete and is kept. Outer was still open when the document ended, so it is not
  // listed, and the records behind it are not read.
  EXPECT_EQ(child_names(*doc, doc->root), std::vector<std::string>{"First"});
  EXPECT_FALSE(doc->nodes.find(doc->root, "AfterTheEnd"));
}

TEST(FbxBinary, BrokenRecordsAreErrors) {
  const i32 version = 7400;
  auto with_record = [&](const Record& record) { return binary_file({record}, version); };
  const std::vector<u8> plain = with_record({"Plain", {scalar<i32>('I', 1)}, {}});
  // Records nested past the limit: refused before the stack grows with them.
  std::vector<u8> deep = header(version);
  Record nested{"Deep", {}, {}};
  // Each pass puts the chain inside a new record, until it is a few levels deeper than
  // kMaxRecordDepth.
  for (usize i = 0; i < kMaxRecordDepth + 2; ++i) nested = Record{"Deep", {}, {nested}};
  encode(deep, nested, version);

  std::vector<u8> damaged_zlib = with_record({"Z", {array<f32>('f', {1, 2, 3, 4}, 1)}, {}});
  // 27 for the file header, 13 for the record header, 1 for the name, 1 for the type code and 12
  // for count, encoding and length put the start of the stream at byte 54.
  damaged_zlib[27 + 13 + 1 + 1 + 12] ^= 0xFF;  // the stream's header byte
  // A stream of exactly the array's size whose checksum is wrong.
  std::vector<u8> bad_checksum = with_record({"Z", {array<f32>('f', {1, 2, 3, 4}, 1)}, {}});
  u32 stream_length;
  // The length is the third field after the type code, 8 bytes past the start of the count. It
  // leads to the last byte of the stream, which belongs to the checksum that ends zlib data, so
  // the elements before it still inflate correctly.
  std::memcpy(&stream_length, bad_checksum.data() + 27 + 13 + 1 + 1 + 8, sizeof(stream_length));
  bad_checksum[27 + 13 + 1 + 1 + 12 + stream_length - 1] ^= 0xFF;
  std::vector<u8> bad_null = with_record({"Parent", {}, {{"Child", {}, {}}}});
  // Counted from the end: 16 footer bytes, 13 for the file's null record and 13 for that of
  // Parent. Byte 5 of the latter lies in the property count, so the end offset stays zero and the
  // record still counts as a null record, but one that announces 7 × 256 properties.
  bad_null[bad_null.size() - 13 - 16 - 13 + 5] = 7;

  struct Case {
    const char* name;
    std::vector<u8> file;
    std::string error;
  };
  // The first case stops at byte 33, six bytes into the record header. In the four billion case
  // the bytes 00 28 6B EE are the count, low byte first. The short stream holds three doubles but
  // announces five, and the plain array announces 3000 over 16 bytes of data.
  const Case cases[] = {
      {"record header cut", std::vector<u8>(plain.begin(), plain.begin() + 33),
       "FBX: Io error: failed to fill whole buffer"},
      {"more properties than the data holds",
       [&] {
         std::vector<u8> file = plain;
         // Byte 31 is 27 + 4, the low byte of the property count, so one property is announced as
         // 200.
         file[31] = 200;
         return file;
       }(),
       "FBX: Io error: failed to fill whole buffer"},
      {"name not UTF-8", with_record({"\xFF\xFE", {}, {}}),
       "FBX: A string has invalid content (non UTF8-compliant)"},
      {"string not UTF-8 before its zero",
       with_record({"S", {text('S', std::string_view("\xC3\x28\x00ok", 5))}, {}}),
       "FBX: A string has invalid content (non UTF8-compliant)"},
      {"array of four billion elements",
       with_record({"A", {Property{{'d', 0x00, 0x28, 0x6B, 0xEE, 1, 0, 0, 0, 0, 0, 0, 0}}}, {}}),
       "FBX: An error has occurred: an array of 4000000000 elements is too long"},
      {"short compressed stream", with_record({"A", {array<f64>('d', {1, 2, 3}, 1, 5)}, {}}),
       "FBX: Io error: failed to fill whole buffer"},
      {"plain array past the data", with_record({"A", {array<f64>('d', {1, 2}, 0, 3000)}, {}}),
       "FBX: Io error: failed to fill whole buffer"},
      {"damaged compressed array", damaged_zlib, "FBX: An error has occurred: incorrect header check"},
      {"compressed array with a wrong checksum", bad_checksum,
       "FBX: An error has occurred: incorrect data check"},
      {"records nested too deeply", deep,
       "FBX: An error has occurred: records are nested deeper than 128 levels"},
      {"null record with content", bad_null, "FBX: Corrupted null record of binary FBX"},
  };
  for (const Case& c : cases) {
    const auto doc = FbxDocument::read(c.file);
    ASSERT_FALSE(doc) << c.name;
    EXPECT_EQ(doc.error().to_string(), c.error) << c.name;
  }
  // A string that is fine up to its zero byte is fine.
  EXPECT_TRUE(FbxDocument::read(with_record({"S", {text('S', std::string_view("ok\x00\xFF", 4))}, {}})));
}

// Arrays inflated with a pool's help are those read alone, and a failing file fails as it does
// alone: the first broken array in file order wins, also over a broken record after it and over
// a larger broken array after it (which a helper starts first).
TEST(FbxBinary, ArraysInflatedOnAPoolReadAsAlone) {
  const i32 version = 7500;
  // The arrays take 1,200,000 and 400,000 bytes, and Big adds a third one of two elements, so one
  // read mixes large and tiny work. The values repeat with periods of 977 and 613, which makes
  // them compress well.
  std::vector<f64> large(150'000);
  std::vector<i32> counts(100'000);
  for (usize i = 0; i < large.size(); ++i) large[i] = f64(i % 977) * 0.25;
  for (usize i = 0; i < counts.size(); ++i) counts[i] = i32(i % 613) - 300;
  const Record big{
      "Big", {array<f64>('d', large, 1), array<i32>('i', counts, 1), array<f64>('d', {4, 5}, 1)}, {}};
  const std::vector<u8> good = binary_file({big, {"Plain", {array<f32>('f', {1, 2}, 0)}, {}}}, version);
  // The stream's first byte sits after the code, count, encoding and length.
  const auto damaged = [](Property p, usize from_end) {
    // With from_end 0 the flip hits the first byte of the stream and breaks the zlib header; with
    // 1 it hits the last byte, in the checksum. p is taken by value, so the caller's property
    // stays whole.
    p.bytes[from_end == 0 ? 13 : p.bytes.size() - from_end] ^= 0xFF;
    return p;
  };
  const Property bad_header = damaged(array<f64>('d', large, 1), 0);
  const Property bad_checksum = damaged(array<i32>('i', counts, 1), 1);
  // Cut inside the record after the arrays: past it stand the two null records and the footer.
  std::vector<u8> then_cut = binary_file(
      {{"A", {array<f64>('d', large, 1), bad_header}, {{"Child", {scalar<i32>('I', 1)}, {}}}}}, version);
  // Behind the child stand the null records of A and of the file, 25 bytes each, and the footer of
  // 16. The further 10 bytes cut into Child, whose record is 25 + 5 + 5 = 35 bytes long.
  then_cut.resize(then_cut.size() - 25 - 25 - 16 - 10);
  std::vector<u8> sound_then_cut = binary_file(
      {{"A", {array<f64>('d', large, 1), array<f64>('d', large, 1)}, {{"Child", {scalar<i32>('I', 1)}, {}}}}},
      version);
  sound_then_cut.resize(sound_then_cut.size() - 25 - 25 - 16 - 10);
  // The first array is the smaller one and fails at its end, in the checksum, while the second is
  // broken from its first byte. The error still has to be that of the first.
  std::vector<u8> both_broken = binary_file({{"A", {bad_checksum, bad_header}, {}}}, version);

  TaskPool pool(3);
  // The read without a pool is the reference for the others.
  const auto serial = FbxDocument::read(good);
  const auto helped = FbxDocument::read(good, kMaxDecodedBytes, &pool);
  ASSERT_TRUE(serial) << serial.error().to_string();
  ASSERT_TRUE(helped) << helped.error().to_string();
  // Copies the typed arrays out of a record's child nodes. array() is dereferenced unchecked, so
  // this suits records such as Big and Plain, whose children are arrays throughout.
  const auto values = [](const FbxDocument& doc, std::string_view record) {
    std::vector<FbxAttributes::Array> out;
    for (const auto child : doc.nodes.borrow(doc.find_child(doc.root, record)).children) {
      out.push_back(*doc.nodes.borrow(child).attributes.array());
    }
    return out;
  };
  EXPECT_EQ(values(*helped, "Big"), values(*serial, "Big"));
  // Compared with the source values as well, because two reads could agree and both be wrong.
  EXPECT_EQ(std::get<std::vector<f64>>(values(*helped, "Big")[0]), large);
  EXPECT_EQ(values(*helped, "Plain"), values(*serial, "Plain"));

  struct Case {
    const char* name;
    std::vector<u8> file;
    std::string error;
  };
  const Case cases[] = {
      {"sound arrays, then a cut record", sound_then_cut, "FBX: Io error: failed to fill whole buffer"},
      {"broken array, then a cut record", then_cut, "FBX: An error has occurred: incorrect header check"},
      {"wrong checksum, then a larger broken array", both_broken,
       "FBX: An error has occurred: incorrect data check"},
  };
  for (const Case& c : cases) {
    // A null pool means reading alone; both ways must give the same error text.
    for (TaskPool* helpers : {static_cast<TaskPool*>(nullptr), &pool}) {
      const auto doc = FbxDocument::read(c.file, kMaxDecodedBytes, helpers);
      ASSERT_FALSE(doc) << c.name;
      EXPECT_EQ(doc.error().to_string(), c.error) << c.name << (helpers ? " on the pool" : " alone");
    }
  }

  // Read from the only thread of the pool it hands its arrays to: the queued helper never runs
  // before the read ends, and the read does not wait for it.
  TaskPool one(1);
  // Carries the result from the pool's thread to the test's. An empty optional stands for a failed
  // read, so the assertion can be made on the test's own thread.
  std::promise<std::optional<std::vector<FbxAttributes::Array>>> read_on_pool;
  one.spawn_fn([&] {
    const auto doc = FbxDocument::read(good, kMaxDecodedBytes, &one);
    read_on_pool.set_value(doc ? std::optional(values(*doc, "Big")) : std::nullopt);
  });
  // Blocks until the read is done. If the read waited for its queued helper, the single thread
  // would be waiting for itself and the test would hang here.
  const auto on_pool = read_on_pool.get_future().get();
  ASSERT_TRUE(on_pool);
  EXPECT_EQ(*on_pool, values(*serial, "Big"));
}

// Every prefix of a valid file and every single-byte change of it reads or fails; none crashes.
TEST(FbxBinary, DamagedFilesNeverCrash) {
  const std::vector<u8> file = binary_file(kSample, 7500);
  // Stops before the full size, so each prefix lacks at least one byte.
  for (usize size = 0; size < file.size(); ++size) {
    (void)FbxDocument::read(std::span<const u8>(file.data(), size));
  }
  // Starts behind the signature, since a change inside it would send the file to the text reader.
  for (usize at = kBinaryMagic.size(); at < file.size(); ++at) {
    // Flips the lowest bit, the highest bit and then all eight. The results are discarded, because
    // getting through the loop is what is tested.
    for (const u8 flip : {u8(0x01), u8(0x80), u8(0xFF)}) {
      std::vector<u8> damaged = file;
      damaged[at] ^= flip;
      (void)FbxDocument::read(damaged);
    }
  }
}

// ---- Text reading ------------------------------------------------------------------------------

TEST(FbxText, LinesValuesAndNesting) {
  // Mixes the line forms the reader has to cope with: a comment at the start and one inside a
  // node, a blank line, a carriage return before a line end, a list that runs on to the next line
  // and a last line without a newline.
  const auto doc =
      FbxDocument::read(bytes_of("; FBX 7.4.0 project file\n"
                                 "\n"
                                 "Objects:  {\r\n"
                                 "\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",0,0,0\n"
                                 "\tQ: \"a,b\"\n"
                                 "\ta: 1,2,\n"
                                 "3,4\n"
                                 "   ; a comment inside\n"
                                 "}\n"
                                 "Connections: {\n"
                                 "\tC: \"OO\",12,34\n"
                                 "}"));
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_EQ(child_names(*doc, doc->root), (std::vector<std::string>{"Objects", "Connections"}));
  const FbxNode& p = named(*doc, "P");
  EXPECT_EQ(texts(p),
            (std::vector<std::string>{"Lcl Translation", "Lcl Translation", "", "A", "0", "0", "0"}));
  // Converts attributes 4, 5 and 6 on request; they are still held as text, as the next check
  // shows.
  EXPECT_EQ(p.get_vec3_at(4).value(), glm::vec3(0.0f));
  EXPECT_TRUE(p.attributes[4].is_text());
  // A comma inside quotes still separates.
  EXPECT_EQ(texts(named(*doc, "Q")), (std::vector<std::string>{"a", "b"}));
  // A line starting with a digit continues the current node.
  EXPECT_EQ(texts(named(*doc, "a")), (std::vector<std::string>{"1", "2", "3", "4"}));
  const auto connections = doc->nodes.find(doc->root, "Connections").value();
  EXPECT_EQ(child_names(*doc, connections), std::vector<std::string>{"C"});
  EXPECT_EQ(texts(named(*doc, "C")), (std::vector<std::string>{"OO", "12", "34"}));
  // The first match in pre-order: a parent before its children, earlier siblings first.
  EXPECT_EQ(doc->nodes.find(doc->root, "a").value(),
            node(*doc, doc->nodes.find(doc->root, "Objects").value()).children[2]);
  EXPECT_EQ(doc->nodes.find(doc->root, "Nothing").error(), "FBX DOM: Unable to find Nothing node");
}

TEST(FbxText, BracesAndValuesWithoutANodeAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // The first three cases use a node that is not there: the brace steps above the root, and a
  // value or an opening brace on the first line has nothing to belong to. They share the invalid
  // handle error. The last two show that names and values are both checked for UTF-8.
  const Case cases[] = {
      {"closing brace above the root", "A: 1\n}\n", "FBX: Internal handle is invalid."},
      {"value before any node", "1,2,3\n", "FBX: Internal handle is invalid."},
      {"brace before any node", "{\n", "FBX: Internal handle is invalid."},
      {"name not UTF-8", "\xFF\xFE: 1\n", "FBX: A string has invalid content (non UTF8-compliant)"},
      {"value not UTF-8", "A: \xC3\x28,\n", "FBX: A string has invalid content (non UTF8-compliant)"},
  };
  for (const Case& c : cases) {
    const auto doc = FbxDocument::read(bytes_of(c.text));
    ASSERT_FALSE(doc) << c.name;
    EXPECT_EQ(doc.error().to_string(), c.error) << c.name;
  }
  // Shorter than the binary signature: read as text.
  const auto tiny = FbxDocument::read(bytes_of("Kaydara: FBX"));
  // The text begins like the signature but is too short to match it, so it becomes an ordinary
  // node with one value.
  ASSERT_TRUE(tiny);
  EXPECT_EQ(texts(named(*tiny, "Kaydara")), std::vector<std::string>{"FBX"});
  EXPECT_TRUE(FbxDocument::read(bytes_of("")));
}

// ---- Attribute conversions and error texts ---------------------------------------------------------

template <class T>
std::string shown(const FbxTextResult<T>& result) {
  // The leading exclamation mark lets one table column hold both values and errors. 9 and 17
  // significant digits are enough to tell any two f32 or f64 numbers apart.
  if (!result) return "!" + result.error();
  if constexpr (std::is_same_v<T, f32>) return fmt::format("{:.9g}", *result);
  if constexpr (std::is_same_v<T, f64>) return fmt::format("{:.17g}", *result);
  return fmt::format("{}", *result);
}

TEST(FbxAttribute, ConversionsOnDemand) {
  using V = FbxAttribute::Value;
  // One attribute and what each conversion must give, written the way shown() prints it.
  struct Row {
    FbxAttribute attribute;
    const char* as_i32;
    const char* as_i64;
    const char* as_f32;
    const char* as_f64;
    const char* as_string;
  };
  const f64 nan = std::numeric_limits<f64>::quiet_NaN();
  // Floating values are cut towards zero, held at the integer limits when too large, and NaN gives
  // 0. From i64 to i32 the high bits are dropped instead: 4294967297 is 2^32 + 1 and becomes 1. A
  // string must be a whole integer for the integer conversions, so 12.5 and 1.5e2 fail there but
  // pass as floats, and 1e400 becomes infinity. The raw byte 0xFF is not valid UTF-8 and turns
  // into the replacement character.
  const Row rows[] = {
      {V(3.0e10), "2147483647", "30000000000", "3.0000001e+10", "30000000000", "30000000000"},
      {V(-3.0e10), "-2147483648", "-30000000000", "-3.0000001e+10", "-30000000000", "-30000000000"},
      {V(nan), "0", "0", "nan", "nan", "NaN"},
      {V(-2.75f), "-2", "-2", "-2.75", "-2.75", "-2.75"},
      {V(1.0f), "1", "1", "1", "1", "1"},
      {V(0.5), "0", "0", "0.5", "0.5", "0.5"},
      {V(1e20), "2147483647", "9223372036854775807", "1.00000002e+20", "1e+20", "100000000000000000000"},
      {V(std::numeric_limits<f64>::infinity()), "2147483647", "9223372036854775807", "inf", "inf", "inf"},
      {V(i64(4294967297)), "1", "4294967297", "4.2949673e+09", "4294967297", "4294967297"},
      {V(i32(-7)), "-7", "-7", "-7", "-7", "-7"},
      {V(true), "1", "1", "1", "1", "true"},
      {V(std::string("12.5")), "!Unable to convert string 12.5 to i32",
       "!Unable to convert string 12.5 to i64", "12.5", "12.5", "12.5"},
      {V(std::string("+5")), "5", "5", "5", "5", "+5"},
      {V(std::string("-")), "!Unable to convert string - to i32", "!Unable to convert string - to i64",
       "!Unable to convert string - to f32", "!Unable to convert string - to f64", "-"},
      {V(std::string("")), "!Unable to convert string  to i32", "!Unable to convert string  to i64",
       "!Unable to convert string  to f32", "!Unable to convert string  to f64", ""},
      {V(std::string(" 1")), "!Unable to convert string  1 to i32", "!Unable to convert string  1 to i64",
       "!Unable to convert string  1 to f32", "!Unable to convert string  1 to f64", " 1"},
      {V(std::string("1.5e2")), "!Unable to convert string 1.5e2 to i32",
       "!Unable to convert string 1.5e2 to i64", "150", "150", "1.5e2"},
      {V(std::string("Infinity")), "!Unable to convert string Infinity to i32",
       "!Unable to convert string Infinity to i64", "inf", "inf", "Infinity"},
      {V(std::string("nan")), "!Unable to convert string nan to i32", "!Unable to convert string nan to i64",
       "nan", "nan", "nan"},
      {V(std::string("99999999999")), "!Unable to convert string 99999999999 to i32", "99999999999",
       "9.9999998e+10", "99999999999", "99999999999"},
      {V(std::string("1e400")), "!Unable to convert string 1e400 to i32",
       "!Unable to convert string 1e400 to i64", "inf", "inf", "1e400"},
      {V(std::vector<u8>{'a', 0xFF, 'b'}), "!Unable to convert raw data to i32",
       "!Unable to convert raw data to i64", "!Unable to convert raw data to f32",
       "!Unable to convert raw data to f64",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const Row& row : rows) {
    const std::string label = row.attribute.as_string();
    EXPECT_EQ(shown(row.attribute.as_i32()), row.as_i32) << label;
    EXPECT_EQ(shown(row.attribute.as_i64()), row.as_i64) << label;
    EXPECT_EQ(shown(row.attribute.as_f32()), row.as_f32) << label;
    EXPECT_EQ(shown(row.attribute.as_f64()), row.as_f64) << label;
    EXPECT_EQ(row.attribute.as_string(), row.as_string) << label;
  }
  // Numbers are written in plain decimals without an exponent. Negative zero keeps its sign, and
  // the f32 prints as 123.456 and not with the longer digits of its double value.
  EXPECT_EQ(fbx_float_text(1.0e-7), "0.0000001");
  EXPECT_EQ(fbx_float_text(-0.0), "-0");
  EXPECT_EQ(fbx_float_text(123.456f), "123.456");

  FbxNode short_node;
  short_node.attributes.push_back(FbxAttribute::text("1"));
  EXPECT_EQ(short_node.get_attrib(3).error(), "Unable to get 3 attribute because index out of bounds.");
  // Attribute 0 exists, so the vector read gets past it and fails at 1.
  EXPECT_EQ(short_node.get_vec3_at(0).error(), "Unable to get 1 attribute because index out of bounds.");
}

// A compressed 'd' array that announces `count` elements: the zlib stream of that many zeros,
// made a block at a time so that the test itself stays small.
Property zeros_compressed(u32 count) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
  std::vector<u8> zeros(1 << 16, 0);
  std::vector<u8> stored;
  std::vector<u8> chunk(1 << 16);
  // Bytes still to feed. The product is taken in usize, so a large count does not overflow 32 bits
  // where usize is wider.
  usize left = usize(count) * 8;
  int flush = Z_NO_FLUSH;
  do {
    const usize take = std::min(left, zeros.size());
    left -= take;
    // The last block goes in with Z_FINISH, which writes the end of the stream and its checksum.
    // The outer loop runs at least once, so a count of 0 also gives a complete stream.
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = zeros.data();
    stream.avail_in = static_cast<uInt>(take);
    // deflate() may have more output than one chunk holds. A full chunk, with avail_out at 0,
    // means it has to be called again; a partly filled one means the input block is used up.
    do {
      stream.next_out = chunk.data();
      stream.avail_out = static_cast<uInt>(chunk.size());
      deflate(&stream, flush);
      stored.insert(stored.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  Property p;
  // The same layout as array() writes, with encoding 1 and the true count and length.
  p.bytes.push_back('d');
  put(p.bytes, count);
  put(p.bytes, u32{1});
  put(p.bytes, static_cast<u32>(stored.size()));
  p.bytes.insert(p.bytes.end(), stored.begin(), stored.end());
  return p;
}

TEST(FbxBudget, DocumentsThatDecodeToMoreThanTheBudgetAreRefusedBeforeTheyExpand) {
  // 128 Ki doubles in about a kilobyte would be a mebibyte: refused before anything is inflated.
  const std::vector<u8> file = binary_file({{"Vertices", {zeros_compressed(1u << 17)}, {}}}, 7400);
  EXPECT_LT(file.size(), 4096u);
  // 131,072 × 8 = 1,048,576 bytes, so the array alone takes the whole budget of 1 << 20 and leaves
  // nothing for the document's nodes.
  const auto huge = FbxDocument::read(file, 1u << 20);
  ASSERT_FALSE(huge);
  EXPECT_EQ(
      huge.error().to_string(),
      "FBX: An error has occurred: the document needs more than the 1048576 bytes an FBX import may decode");
  EXPECT_EQ(kMaxDecodedBytes, usize(512) << 20);

  // Arrays within the element limit add up; so do text values.
  const std::vector<u8> many =
      binary_file({{"A", {zeros_compressed(1000), zeros_compressed(1000)}, {}}}, 7400);
  // Two arrays of 8000 bytes need 16,000, and the extra 4096 leave room for the nodes. The next
  // budget is 8000 + 4096 = 12,096, so the first array fits and the second goes over.
  EXPECT_TRUE(FbxDocument::read(many, 1000 * 8 * 2 + 4096));
  const auto over = FbxDocument::read(many, 1000 * 8 + 4096);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind(), FbxError::Kind::Custom);
  std::string text = "Values: *4000 {\na: 0";
  for (int i = 1; i < 4000; ++i) text += ",0";
  text += "\n}\n";
  // A text value is charged as a whole FbxAttribute and not by its single character. The 4000
  // values fit into a budget of 4200 attributes but not into one of 3000.
  EXPECT_TRUE(FbxDocument::read(bytes_of(text), 4200 * sizeof(FbxAttribute)));
  EXPECT_FALSE(FbxDocument::read(bytes_of(text), 3000 * sizeof(FbxAttribute)));
}

TEST(FbxError, DisplayTexts) {
  using K = FbxError::Kind;
  // An error has two forms: to_string() gives a sentence with the prefix "FBX: ", and debug()
  // gives the kind's name with its payload, if it has one.
  struct Row {
    FbxError error;
    const char* display;
    const char* debug;
  };
  // The Custom row has quotes and a line end in its text: to_string() passes them on unchanged,
  // while debug() quotes the text and escapes them. The payload of FileLoadError stands without
  // added quotes in both forms, unlike those of Io and Custom.
  const Row rows[] = {
      {FbxError::io("failed to fill whole buffer"), "FBX: Io error: failed to fill whole buffer",
       "Io(\"failed to fill whole buffer\")"},
      {FbxError::unknown_attribute_type(90), "FBX: Unknown or unsupported attribute type 90",
       "UnknownAttributeType(90)"},
      {FbxError(K::InvalidNullRecord), "FBX: Corrupted null record of binary FBX", "InvalidNullRecord"},
      {FbxError(K::InvalidString), "FBX: A string has invalid content (non UTF8-compliant)", "InvalidString"},
      {FbxError::custom("no \"a\"\n"), "FBX: An error has occurred: no \"a\"\n",
       "Custom(\"no \\\"a\\\"\\n\")"},
      {FbxError::unsupported_version(6100), "FBX: Version is not supported: 6100",
       "UnsupportedVersion(6100)"},
      {FbxError(K::InvalidPoolHandle), "FBX: Internal handle is invalid.", "InvalidPoolHandle"},
      {FbxError(K::UnexpectedType), "FBX: Internal invalid cast.", "UnexpectedType"},
      {FbxError(K::IndexOutOfBounds), "FBX: Index is out-of-bounds.", "IndexOutOfBounds"},
      {FbxError(K::UnableToFindBone), "FBX: Vertex references non existing bone.", "UnableToFindBone"},
      {FbxError(K::UnableToRemapModelToNode), "FBX: There is no corresponding scene node for a FBX model.",
       "UnableToRemapModelToNode"},
      {FbxError(K::InvalidMapping), "FBX: Unknown or unsupported mapping.", "InvalidMapping"},
      {FbxError(K::InvalidReference), "FBX: Unknown or unsupported reference.", "InvalidReference"},
      {FbxError::file_load_error("Io(No such file or directory (os error 2))"),
       "FBX: File load error Io(No such file or directory (os error 2))",
       "FileLoadError(Io(No such file or directory (os error 2)))"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.error.to_string(), row.display);
    EXPECT_EQ(row.error.debug(), row.debug);
  }
}

}  // namespace fbx_document_test

namespace fbx_document_test {

// What the fuzz target does, over its seeds: each reads, and the binary 7500 one with compressed
// arrays reads into a scene of its objects.
TEST(FbxFuzzSeeds, EverySeedReads) {
  const std::filesystem::path seeds = torvu::test::source_dir() / "fuzz/seeds/fbx";
  usize read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first argument keep this line from being parsed as a
    // function declaration.
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto document = FbxDocument::read(bytes);
    ASSERT_TRUE(document) << entry.path() << ": " << document.error().to_string();
    // Goes past the record structure: the objects also have to become components, at least one for
    // each seed.
    const auto scene = FbxScene::from_document(*document);
    ASSERT_TRUE(scene) << entry.path() << ": " << scene.error().to_string();
    EXPECT_GT(scene->components.alive_count(), 0u) << entry.path();
    ++read;
  }
  // A folder without files would skip the loop and pass; this count prevents that.
  EXPECT_GE(read, 2u);
}

}  // namespace fbx_document_test

namespace fbx_document_test {

// A typed array converts in one pass exactly as its elements do one by one.
TEST(FbxAttribute, TypedArraysConvertAsTheirElements) {
  // The values are those where a shortcut over the array could differ from the single conversions:
  // doubles beyond the range of i32, fractions, NaN, and a 64-bit integer that loses its high
  // bits, so 4294967297 has to give 1 here too.
  const FbxAttributes lists[] = {
      FbxAttributes(FbxAttributes::Array(std::vector<f64>{1.5, -3.0e10, 3.0e10, std::nan(""), -2.75})),
      FbxAttributes(FbxAttributes::Array(std::vector<i64>{4294967297, -1})),
      FbxAttributes(FbxAttributes::Array(std::vector<u8>{0, 7})),
      FbxAttributes(FbxAttributes::Array(std::vector<f32>{0.5f, 1e20f})),
  };
  for (const FbxAttributes& list : lists) {
    std::vector<f32> floats;
    std::vector<i32> ints;
    ASSERT_TRUE(list.numbers_as(floats));
    ASSERT_TRUE(list.numbers_as(ints));
    for (usize i = 0; i < list.size(); ++i) {
      EXPECT_EQ(ints[i], list[i].as_i32().value()) << i;
      const f32 one = list[i].as_f32().value();
      // NaN is not equal to itself, so two NaN results are accepted through isnan().
      EXPECT_TRUE(floats[i] == one || (std::isnan(floats[i]) && std::isnan(one))) << i;
    }
  }
  std::vector<f32> none;
  // A list of separate attributes is not a typed array, so numbers_as() returns false even though
  // the text "1" could be converted. A caller that gets false has to convert element by element.
  EXPECT_FALSE(FbxAttributes(std::vector<FbxAttribute>{FbxAttribute::text("1")}).numbers_as(none));
}

}  // namespace fbx_document_test
