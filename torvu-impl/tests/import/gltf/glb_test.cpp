/*
 * Checks read_glb on containers assembled in memory. One test reads the JSON and BIN chunks back
 * and shows that unknown chunks and trailing bytes are tolerated. The other damages a valid file,
 * or orders its chunks wrongly, and expects a Container error with an exact message for each case.
 */
#include "torvu-impl/import/gltf/glb.hpp"

#include <gtest/gtest.h>

#include "gltf_test_support.hpp"

namespace glb_test {

using namespace torvu;
using namespace torvu::gltf;
using gltf_test::ByteWriter;
using gltf_test::GlbChunk;
using gltf_test::make_glb_chunks;

constexpr u32 kJson = 0x4E4F534A;
constexpr u32 kBin = 0x004E4942;

// Four bytes long, because a chunk length that is not a multiple of 4 is refused; the two padding
// spaces stay in the JSON that is read back.
std::vector<u8> json_bytes() { return {'{', '}', ' ', ' '}; }

TEST(Glb, ReadsJsonAndBinChunksAndSkipsUnknownOnes) {
  const auto file =
      make_glb_chunks({{kJson, json_bytes()}, {kBin, {1, 2, 3, 4}}, {0x12345678, {9, 9, 9, 9}}});
  const auto chunks = read_glb(file);
  ASSERT_TRUE(chunks) << chunks.error().to_string();
  EXPECT_EQ(std::string(chunks->json.begin(), chunks->json.end()), "{}  ");
  ASSERT_TRUE(chunks->bin);
  EXPECT_EQ(std::vector<u8>(chunks->bin->begin(), chunks->bin->end()), (std::vector<u8>{1, 2, 3, 4}));

  // Bytes after the declared length are not part of the container.
  auto longer = make_glb_chunks({{kJson, json_bytes()}});
  // The header still declares 24 bytes while the file now has 27.
  longer.resize(longer.size() + 3, 0xFF);
  EXPECT_TRUE(read_glb(longer));
  EXPECT_FALSE(read_glb(make_glb_chunks({{kJson, json_bytes()}}))->bin);
}

TEST(Glb, RefusesBrokenContainers) {
  // The layout behind the offsets below: a 12-byte header with the version at 4 and the length at
  // 8, the JSON chunk at 12 and the BIN chunk at 24, each with 8 bytes of header and 4 of data, 36
  // in all.
  const std::vector<u8> valid = make_glb_chunks({{kJson, json_bytes()}, {kBin, {1, 2, 3, 4}}});
  auto with_u32 = [&](usize at, u32 value) {
    std::vector<u8> out = valid;
    if (out.size() < at + 4) return out;
    // Writes the value lowest byte first, as the container stores it.
    for (usize i = 0; i < 4; ++i) out[at + i] = static_cast<u8>(value >> (8 * i));
    return out;
  };
  // Cuts the file but keeps the declared length of 36, so a cut past the header is reported as a
  // length mismatch. To reach the chunk header check, the length itself is lowered to 28, which
  // leaves 4 bytes after offset 24 where 8 are needed.
  auto truncated = [&](usize size) { return std::vector<u8>(valid.begin(), valid.begin() + size); };
  struct Case {
    const char* name;
    std::vector<u8> file;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "GLB: unexpected end of header"},
      {"header cut", truncated(11), "GLB: unexpected end of header"},
      {"version 1", with_u32(4, 1), "GLB: unsupported version 1"},
      {"length of the header only", with_u32(8, 12), "GLB: declared length 12 is too small"},
      {"length beyond the file", with_u32(8, static_cast<u32>(valid.size() + 4)),
       "GLB: declared length 40 exceeds the 36 bytes of the file"},
      {"chunk beyond the length", with_u32(12, 100),
       "GLB: chunk 0x4e4f534a of 100 bytes does not fit the declared length"},
      {"chunk header cut", truncated(28), "GLB: declared length 36 exceeds the 28 bytes of the file"},
      {"chunk header cut within the length", with_u32(8, 28), "GLB: unexpected end of chunk header"},
      {"unaligned chunk", make_glb_chunks({{kJson, {'{', '}', ' '}}}),
       "GLB: length of chunk 0x4e4f534a is not a multiple of 4"},
      {"BIN first", make_glb_chunks({{kBin, {0, 0, 0, 0}}, {kJson, json_bytes()}}),
       "GLB: the first chunk must be JSON, found 0x004e4942"},
      {"empty JSON", make_glb_chunks({{kJson, {}}}), "GLB: the JSON chunk is empty"},
      {"two JSON chunks", make_glb_chunks({{kJson, json_bytes()}, {kJson, json_bytes()}}),
       "GLB: a second JSON chunk"},
      {"two BIN chunks", make_glb_chunks({{kJson, json_bytes()}, {kBin, {}}, {kBin, {}}}),
       "GLB: a second BIN chunk"},
      {"BIN after another chunk", make_glb_chunks({{kJson, json_bytes()}, {7, {}}, {kBin, {}}}),
       "GLB: the BIN chunk must be the second chunk"},
  };
  for (const Case& c : cases) {
    const auto result = read_glb(c.file);
    // Stops the test on an unexpected success, since error() may be read only from a failed
    // result.
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, DocumentError::Kind::Container) << c.name;
    EXPECT_EQ(result.error().message, c.message) << c.name;
  }
}

}  // namespace glb_test
