/*
 * Checks how the accessor readers turn raw glTF buffer bytes into numbers, vectors, matrices and
 * quaternions, and which input they refuse. Tests pack bytes with a ByteWriter, describe them in
 * accessor JSON, and hand both to make, which parses the JSON and pairs the document with the
 * bytes. Byte offsets in the JSON must follow the order in which the writer was filled, so
 * inserting data means moving the offsets after it. The index and key time checks also run on
 * plain vectors, without a document.
 */
#include "torvu-impl/import/gltf/accessor.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>

#include "gltf_test_support.hpp"

namespace gltf_accessor_test {

using namespace torvu;
using namespace torvu::gltf;
// Names the scene graph also has.
using gltf_test::ByteWriter;
using torvu::gltf::Animation;
using torvu::gltf::Mesh;
using torvu::gltf::Node;
using torvu::gltf::Scene;

// A document of one buffer of `bytes` with one view over all of it (index 0), more views
// given as JSON, and the given accessors.
struct Fixture {
  Document doc;
  // Kept apart from the document because the readers take both, so a test can pair an unchanged
  // document with shorter or absent bytes.
  BufferData buffers;
};

// extra_views is pasted straight after view 0, so when it isn't empty it must begin with a comma.
// The accessors go inside the array brackets as they are, separated by commas.
Fixture make(const std::vector<u8>& bytes, const std::string& accessors,
             const std::string& extra_views = "") {
  // Doubled braces are literal JSON braces to fmt. Argument 0, the byte count, is used twice, so
  // the buffer and view 0 have the same length.
  const std::string json = fmt::format(R"({{"asset": {{"version": "2.0"}}, "buffers": [{{"byteLength": {0}}}],
                      "bufferViews": [{{"buffer": 0, "byteLength": {0}}}{1}], "accessors": [{2}]}})",
                                       bytes.size(), extra_views, accessors);
  auto doc = read_gltf_json(json);
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a parse
  // failure the test carries on with an empty document.
  EXPECT_TRUE(doc) << doc.error().to_string() << "\n" << json;
  return Fixture{doc ? std::move(*doc) : Document{}, BufferData{bytes}};
}

TEST(GltfAccessor, ConvertsEveryComponentType) {
  ByteWriter w;
  w.put<i8>({-128, -127, 127, 0});
  w.u8s({0, 128, 255, 1});
  w.put<i16>({-32768, -32767, 32767, 0});
  w.u16s({0, 32768, 65535, 1});
  w.u32s({0, 7, 4000000000u, 1});
  w.f32s({-1.5f, 0.0f, 2.5f, 1e30f});
  // Start of each four-value block above: 4 bytes each for i8 and u8, 8 each for i16 and u16, then
  // 16 for u32, which puts the floats at 40.
  const usize offsets[] = {0, 4, 8, 16, 24, 40};
  struct Case {
    int component;
    bool normalized;
    std::vector<f32> expected;
  };
  // Signed normalised values divide by the positive maximum and clamp: -128 / 127 is about -1.008
  // and must read as -1, the same as -127. Unsigned ones divide by 255 or 65535. The floats are
  // compared exactly, and 4000000000 has an exact f32 form.
  const Case cases[] = {
      {5120, false, {-128, -127, 127, 0}},
      {5120, true, {-1.0f, -1.0f, 1.0f, 0.0f}},
      {5121, false, {0, 128, 255, 1}},
      {5121, true, {0.0f, 128.0f / 255.0f, 1.0f, 1.0f / 255.0f}},
      {5122, false, {-32768, -32767, 32767, 0}},
      {5122, true, {-1.0f, -1.0f, 1.0f, 0.0f}},
      {5123, false, {0, 32768, 65535, 1}},
      {5123, true, {0.0f, 32768.0f / 65535.0f, 1.0f, 1.0f / 65535.0f}},
      {5125, false, {0, 7, 4000000000.0f, 1}},
      {5126, false, {-1.5f, 0.0f, 2.5f, 1e30f}},
  };
  // Must stay in the same order as offsets, since a position found here is used as an index there.
  const int types[] = {5120, 5121, 5122, 5123, 5125, 5126};
  for (const Case& c : cases) {
    const usize slot = static_cast<usize>(std::find(std::begin(types), std::end(types), c.component) - types);
    Fixture f = make(w.bytes, fmt::format(R"({{"bufferView": 0, "byteOffset": {}, "componentType": {},
                                              "normalized": {}, "count": 4, "type": "SCALAR"}})",
                                          offsets[slot], c.component, c.normalized));
    const auto values = read_accessor_f32(f.doc, 0, f.buffers);
    // Stops the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(values) << c.component << " " << values.error().to_string();
    EXPECT_EQ(*values, c.expected) << c.component << (c.normalized ? " normalised" : "");
  }
  // Only unsigned, not normalised integers read as integers; they are widened unchanged.
  Fixture f = make(
      w.bytes, R"({"bufferView": 0, "byteOffset": 24, "componentType": 5125, "count": 4, "type": "SCALAR"},
                              {"bufferView": 0, "componentType": 5120, "count": 4, "type": "SCALAR"})");
  EXPECT_EQ(*read_accessor_u32(f.doc, 0, f.buffers), (std::vector<u32>{0, 7, 4000000000u, 1}));
  // Accessor 1 holds signed bytes, which the integer reader refuses even though accessor_f32 reads
  // them.
  EXPECT_EQ(read_accessor_u32(f.doc, 1, f.buffers).error().kind, AccessorError::Kind::WrongFormat);
}

TEST(GltfAccessor, StridesAndPaddedMatrixColumns) {
  // Two VEC2 floats per 12-byte element; the last four bytes of each are another stream.
  ByteWriter w;
  w.f32s({1, 2, 99, 3, 4, 99, 5, 6});
  // Elements start at bytes 0, 12 and 24. The last one ends at 24 + 8 = 32, exactly the view's
  // length, so a reader asking for three full strides (36 bytes) would wrongly refuse it.
  Fixture strided = make(w.bytes, R"({"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC2"})",
                         R"(, {"buffer": 0, "byteLength": 32, "byteStride": 12})");
  EXPECT_EQ(*read_tex_coords(strided.doc, 0, strided.buffers),
            (std::vector<glm::vec2>{{1, 2}, {3, 4}, {5, 6}}));

  // MAT2 of bytes: each 2-byte column padded to 4; the last element needs no trailing padding.
  ByteWriter m2;
  // Each matrix takes 8 bytes, so the second starts at 8 and its last column covers bytes 12 and
  // 13, ending the 14-byte buffer.
  m2.u8s({1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 7, 8});
  Fixture mat2 = make(m2.bytes, R"({"bufferView": 0, "componentType": 5121, "count": 2, "type": "MAT2"})");
  EXPECT_EQ(*read_accessor_f32(mat2.doc, 0, mat2.buffers), (std::vector<f32>{1, 2, 3, 4, 5, 6, 7, 8}));
  // MAT3 of shorts: 6-byte columns padded to 8.
  ByteWriter m3;
  // Columns start at bytes 0, 8 and 16, and the last ends at 16 + 6 = 22, the buffer's full size.
  // The zeros are padding and must not show up in the result.
  m3.u16s({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9});
  Fixture mat3 = make(m3.bytes, R"({"bufferView": 0, "componentType": 5123, "count": 1, "type": "MAT3"})");
  EXPECT_EQ(*read_accessor_f32(mat3.doc, 0, mat3.buffers), (std::vector<f32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // MAT4 floats become column-major matrices.
  ByteWriter m4;
  for (int i = 0; i < 16; ++i) m4.f32s({static_cast<f32>(i)});
  Fixture mat4 = make(m4.bytes, R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "MAT4"})");
  const auto matrices = read_matrices(mat4.doc, 0, mat4.buffers);
  ASSERT_TRUE(matrices);
  // glm indexes columns first, so [3] is the fourth column, filled by floats 12 to 15.
  EXPECT_EQ((*matrices)[0][3], glm::vec4(12, 13, 14, 15));
}

TEST(GltfAccessor, SparseSubstitution) {
  ByteWriter w;
  w.f32s({1, 1, 1, 2, 2, 2, 3, 3, 3});  // 0..35: base values
  w.u16s({0, 2});                       // 36..39: indices
  w.f32s({7, 7, 7, 9, 9, 9});           // 40..63: values
  const std::string views = R"(, {"buffer": 0, "byteOffset": 36, "byteLength": 4},
                                 {"buffer": 0, "byteOffset": 40, "byteLength": 24})";
  // Shared by both accessors below: view 1 supplies the element numbers to replace and view 2 the
  // new values.
  const std::string sparse = R"("sparse": {"count": 2, "indices": {"bufferView": 1, "componentType": 5123},
                                           "values": {"bufferView": 2}})";
  Fixture f = make(w.bytes,
                   R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", )" + sparse +
                       "}," + R"({"componentType": 5126, "count": 4, "type": "VEC3", )" + sparse + "}",
                   views);
  // Indices 0 and 2 are replaced, while element 1 keeps its base value 2, 2, 2.
  EXPECT_EQ(*read_positions(f.doc, 0, f.buffers), (std::vector<glm::vec3>{{7, 7, 7}, {2, 2, 2}, {9, 9, 9}}));
  // Without a view the base is zeros.
  EXPECT_EQ(*read_offsets(f.doc, 1, f.buffers),
            (std::vector<glm::vec3>{{7, 7, 7}, {0, 0, 0}, {9, 9, 9}, {0, 0, 0}}));

  // Indices that repeat, fall back, or reach past the count are refused.
  for (std::initializer_list<u16> indices : {std::initializer_list<u16>{2, 2}, {2, 0}, {0, 3}}) {
    ByteWriter bad = w;
    // Keeps the 36 bytes of base values and drops the old indices and values. The new ones then
    // land at 36 and 40 again, so the same views still fit.
    bad.bytes.resize(36);
    bad.u16s(indices).f32s({7, 7, 7, 9, 9, 9});
    Fixture g = make(
        bad.bytes, R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", )" + sparse + "}",
        views);
    const auto read = read_positions(g.doc, 0, g.buffers);
    ASSERT_FALSE(read);
    // For 0, 3 the index equals the count of 3, the first value past the end.
    EXPECT_EQ(read.error().kind, AccessorError::Kind::InvalidSparse);
  }
}

TEST(GltfAccessor, ChecksAgainstTheBytesLoaded) {
  ByteWriter w;
  w.f32s({1, 2, 3, 4, 5, 6});
  // The second accessor has no view, so no buffer length limits its count. It still parses; the
  // refusal comes when it is read.
  Fixture f = make(w.bytes, R"({"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3"},
                              {"componentType": 5126, "count": 100000000, "type": "VEC3"})");
  // Shows that the unedited data reads, so the failures below come from the changes made.
  ASSERT_TRUE(read_positions(f.doc, 0, f.buffers));

  // A buffer that arrived shorter than declared, or not at all.
  BufferData shorter{std::vector<u8>(w.bytes.begin(), w.bytes.end() - 1)};
  // One byte short: two VEC3 of floats need 24 bytes and 23 are there, although the document still
  // declares 24.
  EXPECT_EQ(read_positions(f.doc, 0, shorter).error().kind, AccessorError::Kind::OutOfBounds);
  EXPECT_EQ(read_positions(f.doc, 0, BufferData{}).error().kind, AccessorError::Kind::MissingBuffer);
  // Documents put together by hand are checked the same way.
  Document edited = f.doc;
  // Three elements need 36 bytes, more than the 24 in the view.
  edited.accessors[0].count = 3;
  EXPECT_EQ(read_positions(edited, 0, f.buffers).error().kind, AccessorError::Kind::OutOfBounds);
  // The count is still 3 here. Offset plus size no longer fits in usize, and the answer must still
  // be OutOfBounds.
  edited.accessors[0].byte_offset = std::numeric_limits<usize>::max();
  EXPECT_EQ(read_positions(edited, 0, f.buffers).error().kind, AccessorError::Kind::OutOfBounds);
  // An accessor without data cannot make the reader allocate without bound.
  EXPECT_EQ(read_offsets(f.doc, 1, f.buffers).error().kind, AccessorError::Kind::TooLarge);
  EXPECT_EQ(read_positions(f.doc, 9, f.buffers).error().kind, AccessorError::Kind::NoSuchAccessor);
}

TEST(GltfAccessor, TypedReadsCheckTheFormat) {
  ByteWriter w;
  // The accessors below overlap on purpose, giving the same bytes different formats so that one
  // buffer serves both accepted and refused reads.
  w.u8s({0, 1, 2, 255, 255, 0, 0, 0});  // 0: joints or unorm weights
  w.u16s({0, 256, 65535, 1});           // 8: 16-bit joints, tex coords or indices
  w.u32s({5, 70000});                   // 16: 32-bit indices
  const std::string accessors = R"(
      {"bufferView": 0, "componentType": 5121, "count": 2, "type": "VEC4"},
      {"bufferView": 0, "componentType": 5121, "normalized": true, "count": 2, "type": "VEC4"},
      {"bufferView": 0, "byteOffset": 8, "componentType": 5123, "count": 1, "type": "VEC4"},
      {"bufferView": 0, "byteOffset": 8, "componentType": 5123, "normalized": true, "count": 2, "type": "VEC2"},
      {"bufferView": 0, "byteOffset": 8, "componentType": 5123, "count": 4, "type": "SCALAR"},
      {"bufferView": 0, "byteOffset": 16, "componentType": 5125, "count": 2, "type": "SCALAR"},
      {"bufferView": 0, "componentType": 5121, "count": 2, "type": "SCALAR"})";
  Fixture f = make(w.bytes, accessors);
  // Joints stored as bytes are widened to u16 without scaling.
  EXPECT_EQ(*read_joints(f.doc, 0, f.buffers),
            (std::vector<std::array<u16, 4>>{{0, 1, 2, 255}, {255, 0, 0, 0}}));
  EXPECT_EQ(*read_joints(f.doc, 2, f.buffers), (std::vector<std::array<u16, 4>>{{0, 256, 65535, 1}}));
  EXPECT_EQ((*read_weights(f.doc, 1, f.buffers))[1], glm::vec4(1, 0, 0, 0));
  // The second pair is 65535 and 1, scaled by 65535.
  EXPECT_EQ((*read_tex_coords(f.doc, 3, f.buffers))[1], glm::vec2(1.0f, 1.0f / 65535.0f));
  EXPECT_EQ(*read_indices(f.doc, 4, f.buffers), (std::vector<u32>{0, 256, 65535, 1}));
  // 70000 doesn't fit in 16 bits, so a reader that narrowed the indices would fail here.
  EXPECT_EQ(*read_indices(f.doc, 5, f.buffers), (std::vector<u32>{5, 70000}));
  EXPECT_EQ(*read_indices(f.doc, 6, f.buffers), (std::vector<u32>{0, 1}));

  struct Refused {
    const char* name;
    bool refused;
  };
  // Each entry is true when the reader returned an error; the kind of error isn't compared.
  // Accessors 0, 3 and 4 are read successfully above by a matching reader, so the refusals here
  // come from the format asked for.
  const Refused cases[] = {
      {"joints normalised", !read_joints(f.doc, 1, f.buffers)},
      {"weights of plain bytes", !read_weights(f.doc, 0, f.buffers)},
      {"positions of bytes", !read_positions(f.doc, 0, f.buffers)},
      {"indices of vectors", !read_indices(f.doc, 0, f.buffers)},
      {"tangents of VEC2", !read_tangents(f.doc, 3, f.buffers)},
      {"matrices of scalars", !read_matrices(f.doc, 4, f.buffers)},
      {"key times of integers", !read_key_times(f.doc, 4, f.buffers)},
      {"rotations of plain bytes", !read_rotations(f.doc, 0, f.buffers)},
  };
  for (const Refused& c : cases) EXPECT_TRUE(c.refused) << c.name;
}

TEST(GltfAccessor, VertexIndicesBelowTheVertexCount) {
  const std::vector<u32> indices{0, 1, 2, 2, 3, 0};
  // The largest index is 3, so four vertices are just enough and three are one too few.
  EXPECT_TRUE(check_indices(indices, 4));
  const auto refused = check_indices(indices, 3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, AccessorError::Kind::IndexOutOfRange);
  EXPECT_EQ(refused.error().accessor, 4u);
  EXPECT_EQ(refused.error().to_string(), "accessor 4: vertex index 3 is not below the vertex count 3");
}

TEST(GltfAccessor, AnimationKeysAndValues) {
  ByteWriter w;
  w.f32s({0.0f, 0.5f, 1.0f});              // 0: times
  w.f32s({0, 0, 0.7071068f, 0.7071068f});  // 12: one rotation, x y z w
  w.put<i16>({0, 0, 32767, 0});            // 28: one normalised rotation
  // Two of these four bytes are read, as the accessor's count is 2; the zeros are left over.
  w.put<i8>({127, -128, 0, 0});            // 36: weights
  Fixture f = make(w.bytes, R"(
      {"bufferView": 0, "componentType": 5126, "count": 3, "type": "SCALAR"},
      {"bufferView": 0, "byteOffset": 12, "componentType": 5126, "count": 1, "type": "VEC4"},
      {"bufferView": 0, "byteOffset": 28, "componentType": 5122, "normalized": true, "count": 1, "type": "VEC4"},
      {"bufferView": 0, "byteOffset": 36, "componentType": 5120, "normalized": true, "count": 2, "type": "SCALAR"})");
  EXPECT_EQ(*read_key_times(f.doc, 0, f.buffers), (std::vector<f32>{0.0f, 0.5f, 1.0f}));
  const auto rotation = read_rotations(f.doc, 1, f.buffers);
  ASSERT_TRUE(rotation);
  EXPECT_EQ((*rotation)[0].z, 0.7071068f);
  EXPECT_EQ((*rotation)[0].w, 0.7071068f);
  // glm's quaternion constructor takes w first, so this is z = 1. The stored order is x, y, z, w,
  // with 32767 in third place.
  EXPECT_EQ((*read_rotations(f.doc, 2, f.buffers))[0], glm::quat(0.0f, 0.0f, 0.0f, 1.0f));
  // -128 clamps to -1 here as well.
  EXPECT_EQ(*read_weight_values(f.doc, 3, f.buffers), (std::vector<f32>{1.0f, -1.0f}));

  struct Case {
    const char* name;
    std::vector<f32> times;
    bool ok;
  };
  // Times must be finite, not negative, strictly increasing and at most kMaxAnimationKeys long. An
  // empty list passes, and so does a first key at 0.
  const Case cases[] = {
      {"empty", {}, true},
      {"increasing", {0.0f, 0.1f, 5.0f}, true},
      {"equal times", {0.0f, 1.0f, 1.0f}, false},
      {"decreasing", {0.0f, 2.0f, 1.0f}, false},
      {"negative", {-1.0f, 0.0f}, false},
      {"NaN", {0.0f, std::numeric_limits<f32>::quiet_NaN()}, false},
      {"infinite", {0.0f, std::numeric_limits<f32>::infinity()}, false},
      {"too many", std::vector<f32>(kMaxAnimationKeys + 1, 0.0f), false},
  };
  // Taken by copy because the table is const and one case has its times rewritten.
  for (Case c : cases) {
    if (std::string_view(c.name) == "too many") {
      // Replaces the zeros with 0, 1, 2 and so on. Left equal, they would be refused for their
      // order and the length limit would go untested.
      for (usize i = 0; i < c.times.size(); ++i) c.times[i] = static_cast<f32>(i);
    }
    EXPECT_EQ(check_key_times(c.times).has_value(), c.ok) << c.name;
  }
  // Reading refuses equal times too.
  ByteWriter same;
  same.f32s({0.0f, 0.0f});
  Fixture g = make(same.bytes, R"({"bufferView": 0, "componentType": 5126, "count": 2, "type": "SCALAR"})");
  EXPECT_EQ(read_key_times(g.doc, 0, g.buffers).error().kind, AccessorError::Kind::InvalidKeyTimes);
}

}  // namespace gltf_accessor_test
