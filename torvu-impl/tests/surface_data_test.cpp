/*
 * Pins how vertex data is described, checked, read and post-processed, with expected values worked
 * out by hand. The first cases take an attribute list through offset and hash computation and
 * through the errors for bad layouts. Later ones start from typed vertices: quad_data builds a
 * small surface, and the normal and tangent passes rewrite its buffer in place. The last two cover
 * half-float packing and blend shape storage, whose offsets are stored as half floats.
 */
#include "torvu-impl/surface_data.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace surface_data_test {

using namespace torvu;

// The offset goes in as zero, so the offsets a test later finds in dense_layout were computed by
// the buffer.
VertexAttribute attribute(VertexAttributeUsage usage, u8 size, u8 location) {
  return VertexAttribute{usage, VertexAttributeDataType::F32, size, 0, 0, location, false};
}

// The layout of the built-in primitives and imported static meshes.
TEST(VertexBuffer, StaticVertexLayout) {
  // The component counts add up to 3 + 2 + 3 + 4 + 2 = 14 floats, which gives the 56 bytes per
  // vertex expected below.
  const VertexAttribute layout[] = {
      attribute(VertexAttributeUsage::Position, 3, 0), attribute(VertexAttributeUsage::TexCoord0, 2, 1),
      attribute(VertexAttributeUsage::Normal, 3, 2), attribute(VertexAttributeUsage::Tangent, 4, 3),
      attribute(VertexAttributeUsage::TexCoord1, 2, 4)};
  const VertexBuffer buffer = VertexBuffer::with_layout(layout, 24, std::vector<u8>(24 * 56));
  EXPECT_EQ(buffer.vertex_size, 56);
  std::vector<u8> offsets;
  for (const VertexAttribute& a : buffer.dense_layout) offsets.push_back(a.offset);
  // Each offset is the sum of the sizes before it: 12, then 12 + 8 = 20, 20 + 12 = 32 and 32 + 16
  // = 48.
  EXPECT_EQ(offsets, (std::vector<u8>{0, 12, 20, 32, 48}));
  EXPECT_EQ(buffer.attribute(VertexAttributeUsage::TexCoord1)->offset, 48);
  EXPECT_FALSE(buffer.attribute(VertexAttributeUsage::Color).has_value());
  // The hash rule over the count and seven words per attribute, worked out by hand.
  EXPECT_EQ(buffer.layout_hash, 0x7fbebc3477336351ull);
  EXPECT_EQ(VertexBuffer::compute_layout_hash({}), 0u);
}

}  // namespace surface_data_test

namespace surface_data_test {

using D = VertexAttributeDescriptor;
using U = VertexAttributeUsage;
constexpr auto F = VertexAttributeDataType::F32;

// Each failing row has one fault, so its message can come from one check alone. The row with size
// 5, for example, supplies (3 + 5) * 4 = 32 bytes, which keeps the data size right. An empty
// layout is valid with no bytes and still keeps its vertex count of 7.
TEST(VertexBuffer, NewWithLayoutChecks) {
  const struct {
    std::vector<D> layout;
    u32 count;
    usize bytes;
    // The exact message expected, or nullopt when the buffer must be accepted.
    std::optional<std::string> error;
  } cases[] = {
      {{D{U::Position, F, 3, 0, 0, false}}, 2, 24, std::nullopt},
      {{D{U::Position, F, 3, 0, 0, false}}, 2, 23, "Invalid data size. Expected 24, got 23."},
      {{D{U::Position, F, 0, 0, 0, false}}, 1, 0, "Invalid attribute size 0. Must be either 1, 2, 3 or 4"},
      {{D{U::Position, F, 3, 0, 0, false}, D{U::Normal, F, 5, 0, 1, false}}, 1, 32,
       "Invalid attribute size 5. Must be either 1, 2, 3 or 4"},
      {{D{U::Position, F, 3, 0, 0, false}, D{U::Position, F, 3, 0, 1, false}}, 1, 24,
       "A duplicate of a descriptor was found."},
      // The pair (first, second) is met before (first, third).
      {{D{U::Position, F, 3, 0, 0, false}, D{U::Normal, F, 3, 0, 0, false}, D{U::Position, F, 3, 0, 1, false}}, 1,
       36, "Duplicate shader locations were found 0."},
      {{}, 7, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    auto buffer = VertexBuffer::new_with_layout(c.layout, c.count, std::vector<u8>(c.bytes));
    if (c.error) {
      // Stops the test before error() is read from a result that holds a buffer.
      ASSERT_FALSE(buffer);
      EXPECT_EQ(buffer.error().to_string(), *c.error);
    } else {
      // The streamed text is evaluated only if the assertion fails, so error() is not called on a
      // success.
      ASSERT_TRUE(buffer) << buffer.error().to_string();
      EXPECT_EQ(buffer->vertex_count, c.count);
    }
  }
  // More than 255 bytes per vertex cannot be described.
  std::vector<D> wide;
  // Sixteen attributes of 16 bytes make 256, one more than a u8 can hold. Usages and locations all
  // differ and zero vertices match the empty data, so the width is the only reason left to refuse.
  for (u8 i = 0; i < 16; ++i) wide.push_back(D{static_cast<U>(i), F, 4, 0, i, false});
  EXPECT_FALSE(VertexBuffer::new_with_layout(wide, 0, {}));
}

TEST(VertexBuffer, StandardLayoutsAndAttributeReads) {
  const StaticVertex vertices[2] = {{{1, 2, 3}, {4, 5}, {0, 0, 1}, {1, 0, 0, 1}, {6, 7}}, {}};
  auto buffer = VertexBuffer::from_vertices<StaticVertex>(vertices);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->vertex_size, 56);
  // The same hash as the hand-written layout in StaticVertexLayout: the layout of StaticVertex has
  // to stay in step with that list.
  EXPECT_EQ(buffer->layout_hash, 0x7fbebc3477336351ull);
  EXPECT_EQ(*buffer->read_vec2(0, U::TexCoord1), glm::vec2(6, 7));
  EXPECT_EQ(*buffer->read_vec3(0, U::Position), glm::vec3(1, 2, 3));
  EXPECT_EQ(buffer->read_vec3(0, U::Color).error().to_string(), "No attribute with such usage: Color");
  // Reads past the vertices or past the attribute's vertex never touch memory outside.
  EXPECT_FALSE(buffer->read_vec3(2, U::Position));
  // Four floats from offset 48 would end at byte 64, past the 56 of the vertex. Vertex 1 follows
  // in memory, so a check against the end of the whole buffer would let this through.
  EXPECT_FALSE(buffer->read_vec4(0, U::TexCoord1));

  const AnimatedVertex skinned[1] = {};
  auto animated = VertexBuffer::from_vertices<AnimatedVertex>(skinned);
  ASSERT_TRUE(animated);
  EXPECT_EQ(animated->vertex_size, 68);
  // Four bytes remain from offset 64 to the end of the 68-byte vertex, enough for four U8 indices.
  EXPECT_EQ(animated->attribute(U::BoneIndices)->offset, 64);
  EXPECT_EQ(animated->attribute(U::BoneIndices)->data_type, VertexAttributeDataType::U8);
}

// Texture coordinates repeat every four vertices, so for a unit quad given in corner order they
// equal its x and y.
SurfaceData quad_data(std::vector<TriangleDefinition> triangles, std::vector<glm::vec3> positions) {
  std::vector<StaticVertex> vertices;
  const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (usize i = 0; i < positions.size(); ++i) {
    StaticVertex v;
    v.position = positions[i];
    v.tex_coord = uvs[i % 4];
    // Starting from zero means that a non-zero normal found later was written by
    // calculate_normals.
    v.normal = glm::vec3(0, 0, 0);
    vertices.push_back(v);
  }
  return SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{std::move(triangles), 0});
}

TEST(SurfaceData, NormalsAreFlatAndNeverNaN) {
  // A quad in the XY plane plus a degenerate triangle on vertex 4 and one naming a missing vertex.
  SurfaceData data = quad_data({{{0, 1, 2}}, {{0, 2, 3}}, {{4, 4, 4}}, {{0, 1, 9}}},
                               {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}});
  const u64 before = data.vertex_buffer.modifications_counter;
  ASSERT_TRUE(data.calculate_normals());
  // One step for the whole call, however many vertices it rewrites.
  EXPECT_EQ(data.vertex_buffer.modifications_counter, before + 1);
  // Both triangles give the same direction: for the first, (1,0,0) x (1,1,0) = (0,0,1). The
  // triangle naming vertex 9 must neither disturb vertices 0 and 1 nor make the call fail.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(*data.vertex_buffer.read_vec3(i, U::Normal), glm::vec3(0, 0, 1));
  // Normalizing the zero-length cross product would give NaN, which compares unequal to everything
  // and would fail here.
  EXPECT_EQ(*data.vertex_buffer.read_vec3(4, U::Normal), glm::vec3(0, 0, 0));

  SurfaceData positions_only(*VertexBuffer::new_with_layout(position_only_layout(), 3, std::vector<u8>(36)),
                             TriangleBuffer{{{{0, 1, 2}}}, 0});
  EXPECT_EQ(positions_only.calculate_normals().error().to_string(), "No attribute with such usage: Normal");
}

TEST(SurfaceData, TangentsFollowTheTextureCoordinates) {
  SurfaceData data = quad_data({{{0, 1, 2}}, {{0, 2, 3}}}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  ASSERT_TRUE(data.calculate_normals());
  // Run after the normals, because quad_data leaves those at zero.
  ASSERT_TRUE(data.calculate_tangents());
  for (u32 i = 0; i < 4; ++i) {
    // U grows along x, so the tangent is +X. Normal x tangent is (0,1,0), the way V grows, which
    // fits a w of +1.
    const glm::vec4 t = *data.vertex_buffer.read_vec4(i, U::Tangent);
    EXPECT_NEAR(t.x, 1.0f, 1e-6);
    EXPECT_NEAR(t.y, 0.0f, 1e-6);
    EXPECT_EQ(t.w, 1.0f);
  }
  // All texture coordinates equal: no direction, but no NaN either.
  SurfaceData flat = quad_data({{{0, 1, 2}}}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  for (u32 i = 0; i < 3; ++i) {
    const f32 zero[2] = {0, 0};
    ASSERT_TRUE(flat.vertex_buffer.write_f32s(i, U::TexCoord0, zero));
  }
  ASSERT_TRUE(flat.calculate_normals());
  ASSERT_TRUE(flat.calculate_tangents());
  const glm::vec4 t = *flat.vertex_buffer.read_vec4(0, U::Tangent);
  // Equal coordinates span no texture area, and dividing by that zero would give infinity or NaN;
  // isfinite rejects both. The direction itself is left open.
  EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z) && std::isfinite(t.w));
}

// The rows cover both zeros, the largest finite half (65504), overflow to infinity (1e6), the
// smallest subnormal (2^-24) and underflow to zero (1e-9). As an example of the encoding, 1.0 has
// the biased exponent 15, and 15 << 10 is 0x3C00.
TEST(HalfFloat, Conversions) {
  const struct {
    f32 value;
    u16 bits;
  } cases[] = {{0.0f, 0x0000}, {-0.0f, 0x8000}, {1.0f, 0x3C00},  {-2.0f, 0xC000},      {0.5f, 0x3800},
               {65504.0f, 0x7BFF}, {1e6f, 0x7C00}, {5.9604645e-8f, 0x0001}, {1e-9f, 0x0000}, {0.1f, 0x2E66}};
  for (const auto& c : cases) {
    EXPECT_EQ(f32_to_f16(c.value), c.bits) << c.value;
    // These two rows lose their value on the way and cannot be converted back. For the zeros the
    // tolerance is 0, so they must return exactly.
    if (c.bits != 0x7C00 && c.value != 1e-9f) {
      EXPECT_NEAR(f16_to_f32(c.bits), c.value, std::fabs(c.value) * 1e-3f);
    }
  }
  EXPECT_EQ(f32_to_f16(std::numeric_limits<f32>::quiet_NaN()) & 0x7C00, 0x7C00);
  // A full exponent alone would also describe infinity; a non-zero mantissa is what makes it NaN.
  EXPECT_NE(f32_to_f16(std::numeric_limits<f32>::quiet_NaN()) & 0x03FF, 0);
}

TEST(BlendShapesContainer, PacksOneLayerPerShape) {
  // Rows are 512 vertices wide here, so 1000 vertices need two of them; depth is the number of
  // shapes.
  const BlendShapeStorageSize big = blend_shape_storage_size(1000, 2);
  EXPECT_EQ((std::array<u32, 3>{big.width * 3, big.height, big.depth}), (std::array<u32, 3>{1536, 2, 2}));
  const BlendShapeStorageSize small = blend_shape_storage_size(3, 4);
  EXPECT_EQ((std::array<u32, 3>{small.width * 3, small.height, small.depth}), (std::array<u32, 3>{9, 1, 4}));

  InputBlendShapeData shape;
  shape.shape_name = "Smile";
  shape.initial_weight = 50.0f;
  // The key is a vertex index, and with three vertices only 0 to 2 are kept.
  shape.position_offsets[1] = {f32_to_f16(1.0f), 0, 0};
  shape.position_offsets[7] = {f32_to_f16(1.0f), 0, 0};  // past the vertices: dropped
  const BlendShapesContainer container = BlendShapesContainer::from_lists(3, std::span(&shape, 1));
  ASSERT_EQ(container.blend_shapes.size(), 1u);
  EXPECT_EQ(container.blend_shapes[0], (BlendShape{50.0f, "Smile"}));
  ASSERT_TRUE(container.blend_shape_storage);
  EXPECT_TRUE(container.blend_shape_storage->is_ok());
}

}  // namespace surface_data_test
