/*
 * Checks vertex and triangle buffers from their layout rules up to whole surfaces: attribute
 * reads, computed normals and tangents, half floats, blend shape storage, saved forms and geometry
 * transforms. Small helpers build quads with known normals and texture coordinates, and a
 * generated surface compares the pooled tangent pass with the serial one. The saving tests write a
 * surface to text, sometimes edit that text, and read it again, so they exercise the validation
 * that applies to loaded buffers. Much of the checking concerns failures: which error is reported,
 * and that a refused operation leaves the data as it was.
 */
#include "torvu-impl/scene/surface_data.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include <functional>

#include "scene/scene_test_support.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/scene/raw_mesh_builder.hpp"
#include "torvu-impl/scene/surface_tangents.hpp"

namespace surface_data_test {

using namespace torvu;

// The two zeros are the divisor and the offset. The offset is only a placeholder, as with_layout
// works out the real one from the attributes that come before.
VertexAttribute attribute(VertexAttributeUsage usage, u8 size, u8 location) {
  return VertexAttribute{usage, VertexAttributeDataType::F32, size, 0, 0, location, false};
}

// The layout of the built-in primitives and imported static meshes.
TEST(VertexBuffer, StaticVertexLayout) {
  // The sizes of 3, 2, 3, 4 and 2 floats take 12, 8, 12, 16 and 8 bytes. Their running sums are
  // the offsets 0, 12, 20, 32 and 48, and the total is the vertex size of 56.
  const VertexAttribute layout[] = {
      attribute(VertexAttributeUsage::Position, 3, 0), attribute(VertexAttributeUsage::TexCoord0, 2, 1),
      attribute(VertexAttributeUsage::Normal, 3, 2), attribute(VertexAttributeUsage::Tangent, 4, 3),
      attribute(VertexAttributeUsage::TexCoord1, 2, 4)};
  const VertexBuffer buffer = VertexBuffer::with_layout(layout, 24, std::vector<u8>(24 * 56));
  EXPECT_EQ(buffer.vertex_size, 56);
  std::vector<u8> offsets;
  for (const VertexAttribute& a : buffer.dense_layout) offsets.push_back(a.offset);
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

TEST(VertexBuffer, NewWithLayoutChecks) {
  // Two vertices of three floats need 2 * 12 = 24 bytes. In the rows with a bad attribute or a
  // duplicate, the byte count matches the layout, 32 being (3 + 5) * 4, so the size check cannot
  // be what refuses them. An empty layout has vertices of no bytes, which is why 7 of them go with
  // no data.
  const struct {
    std::vector<D> layout;
    u32 count;
    usize bytes;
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
      ASSERT_FALSE(buffer);
      EXPECT_EQ(buffer.error().to_string(), *c.error);
    } else {
      ASSERT_TRUE(buffer) << buffer.error().to_string();
      EXPECT_EQ(buffer->vertex_count, c.count);
    }
  }
  // More than 255 bytes per vertex cannot be described.
  std::vector<D> wide;
  // Sixteen attributes of 16 bytes make 256, one more than a u8 can hold. Usages and locations all
  // differ and there are no vertices, so neither the duplicate checks nor the data size can cause
  // the failure.
  for (u8 i = 0; i < 16; ++i) wide.push_back(D{static_cast<U>(i), F, 4, 0, i, false});
  EXPECT_FALSE(VertexBuffer::new_with_layout(wide, 0, {}));
}

TEST(VertexBuffer, StandardLayoutsAndAttributeReads) {
  const StaticVertex vertices[2] = {{{1, 2, 3}, {4, 5}, {0, 0, 1}, {1, 0, 0, 1}, {6, 7}}, {}};
  auto buffer = VertexBuffer::from_vertices<StaticVertex>(vertices);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->vertex_size, 56);
  // The same hash as the layout put together by hand above, so buffers made by either route count
  // as having the same layout.
  EXPECT_EQ(buffer->layout_hash, 0x7fbebc3477336351ull);
  EXPECT_EQ(*buffer->read_vec2(0, U::TexCoord1), glm::vec2(6, 7));
  EXPECT_EQ(*buffer->read_vec3(0, U::Position), glm::vec3(1, 2, 3));
  EXPECT_EQ(buffer->read_vec3(0, U::Color).error().to_string(), "No attribute with such usage: Color");
  // Reads past the vertices or past the attribute's vertex never touch memory outside.
  EXPECT_FALSE(buffer->read_vec3(2, U::Position));
  // TexCoord1 starts at byte 48, so a four-float read would end at 64, past the 56 bytes of the
  // vertex.
  EXPECT_FALSE(buffer->read_vec4(0, U::TexCoord1));

  const AnimatedVertex skinned[1] = {};
  auto animated = VertexBuffer::from_vertices<AnimatedVertex>(skinned);
  ASSERT_TRUE(animated);
  EXPECT_EQ(animated->vertex_size, 68);
  // The bone indices are bytes, not floats: they start at 64 and fill the last 4 of the 68 bytes.
  EXPECT_EQ(animated->attribute(U::BoneIndices)->offset, 64);
  EXPECT_EQ(animated->attribute(U::BoneIndices)->data_type, VertexAttributeDataType::U8);
}

// Gives each position a corner of the unit square as its texture coordinate, starting over after
// four. Normals start at zero, so a test that needs real ones has to call calculate_normals first,
// and a normal that was never computed is easy to tell.
SurfaceData quad_data(std::vector<TriangleDefinition> triangles, std::vector<glm::vec3> positions) {
  std::vector<StaticVertex> vertices;
  const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (usize i = 0; i < positions.size(); ++i) {
    StaticVertex v;
    v.position = positions[i];
    v.tex_coord = uvs[i % 4];
    v.normal = glm::vec3(0, 0, 0);
    vertices.push_back(v);
  }
  return SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{std::move(triangles), 0});
}

TEST(SurfaceData, NormalsAreFlatAndNeverNaN) {
  // A quad in the XY plane plus a degenerate triangle on vertex 4 and one naming a missing vertex.
  SurfaceData data = quad_data({{{0, 1, 2}}, {{0, 2, 3}}, {{4, 4, 4}}, {{0, 1, 9}}},
                               {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}});
  // The counter is expected to rise by one for the whole pass, not once per vertex written.
  const u64 before = data.vertex_buffer.modifications_counter;
  ASSERT_TRUE(data.calculate_normals());
  EXPECT_EQ(data.vertex_buffer.modifications_counter, before + 1);
  // For triangle {0, 1, 2} the edges (1, 0, 0) and (1, 1, 0) have the cross product (0, 0, 1), and
  // {0, 2, 3} gives the same direction. The triangle naming vertex 9 must neither disturb this nor
  // make the call fail.
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(*data.vertex_buffer.read_vec3(i, U::Normal), glm::vec3(0, 0, 1));
  // The three equal corners give a zero cross product, and dividing that by its length would be
  // NaN. The normal has to stay zero instead.
  EXPECT_EQ(*data.vertex_buffer.read_vec3(4, U::Normal), glm::vec3(0, 0, 0));

  SurfaceData positions_only(*VertexBuffer::new_with_layout(position_only_layout(), 3, std::vector<u8>(36)),
                             TriangleBuffer{{{{0, 1, 2}}}, 0});
  EXPECT_EQ(positions_only.calculate_normals().error().to_string(), "No attribute with such usage: Normal");
}

TEST(SurfaceData, FromRawMeshTakesTheWeldedVerticesAndTrianglesAsTheyAre) {
  RawMeshBuilder<StaticVertex> builder(4, 6);
  StaticVertex a, b, c;
  a.position = {0, 0, 0};
  b.position = {1, 0, 0};
  c.position = {0, 1, 0};
  // Six inserts of three distinct vertices weld to indices 0, 1, 2, 2, 1, 0. That makes two
  // triangles over the same corners with opposite winding, and both must be kept.
  for (const StaticVertex& v : {a, b, c, c, b, a}) builder.insert(v);
  const SurfaceData data = SurfaceData::from_raw_mesh(std::move(builder).build());
  EXPECT_EQ(data.vertex_buffer.vertex_count, 3u);
  EXPECT_EQ(data.geometry_buffer.triangles,
            (std::vector<TriangleDefinition>{TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{2, 1, 0}}}));
  EXPECT_FALSE(data.blend_shapes_container.has_value());
  EXPECT_EQ(*data.vertex_buffer.read_vec3(1, U::Position), glm::vec3(1, 0, 0));
  const auto same = VertexBuffer::from_vertices<StaticVertex>(std::vector<StaticVertex>{a, b, c});
  EXPECT_EQ(data.vertex_buffer.layout_hash, same->layout_hash);
}

TEST(SurfaceData, TangentsFollowTheTextureCoordinates) {
  // u grows along x and v along y, so with normals along +z the tangent is +x and the handedness
  // in w is +1. The normals must be computed before the tangents, because quad_data leaves them at
  // zero.
  SurfaceData data = quad_data({{{0, 1, 2}}, {{0, 2, 3}}}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  ASSERT_TRUE(data.calculate_normals());
  ASSERT_TRUE(data.calculate_tangents());
  for (u32 i = 0; i < 4; ++i) {
    const glm::vec4 t = *data.vertex_buffer.read_vec4(i, U::Tangent);
    EXPECT_NEAR(t.x, 1.0f, 1e-6);
    EXPECT_NEAR(t.y, 0.0f, 1e-6);
    EXPECT_EQ(t.w, 1.0f);
  }
  // All texture coordinates equal: no direction, but no NaN either.
  SurfaceData flat = quad_data({{{0, 1, 2}}}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  // Moves every corner to one point in texture space. The texture-space area becomes zero, and a
  // tangent computed by dividing by it would not be finite.
  for (u32 i = 0; i < 3; ++i) {
    const f32 zero[2] = {0, 0};
    ASSERT_TRUE(flat.vertex_buffer.write_f32s(i, U::TexCoord0, zero));
  }
  ASSERT_TRUE(flat.calculate_normals());
  ASSERT_TRUE(flat.calculate_tangents());
  const glm::vec4 t = *flat.vertex_buffer.read_vec4(0, U::Tangent);
  EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z) && std::isfinite(t.w));

  // A buffer lacking an attribute the tangents need fails naming it, and writes nothing.
  SurfaceData positions_only(*VertexBuffer::new_with_layout(position_only_layout(), 3, std::vector<u8>(36)),
                             TriangleBuffer{{{{0, 1, 2}}}, 0});
  EXPECT_EQ(positions_only.calculate_tangents().error().to_string(), "No attribute with such usage: TexCoord0");
  const VertexAttributeDescriptor no_tangent[] = {{U::Position, VertexAttributeDataType::F32, 3, 0, 0, false},
                                                  {U::TexCoord0, VertexAttributeDataType::F32, 2, 0, 1, false},
                                                  {U::Normal, VertexAttributeDataType::F32, 3, 0, 2, false}};
  // Three vertices of 3 + 2 + 3 floats take 3 * 32 = 96 bytes, and each row of corners is one such
  // vertex.
  std::vector<u8> bytes(96);
  const f32 corners[3][8] = {{0, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 1, 0, 0, 1}};
  std::memcpy(bytes.data(), corners, sizeof(corners));
  SurfaceData untangented(*VertexBuffer::new_with_layout(no_tangent, 3, bytes), TriangleBuffer{{{{0, 1, 2}}}, 0});
  EXPECT_EQ(untangented.calculate_tangents().error().to_string(), "No attribute with such usage: Tangent");
  // Only the attribute to be written is absent here, so position, texture coordinate and normal
  // can all be read. The bytes must still be untouched when the error comes back.
  EXPECT_EQ(untangented.vertex_buffer.data, bytes);
}

// A large surface of scattered triangles: some name a vertex that does not exist, some have no
// area in texture space, a few have two corners at one place (warned about); normals of any
// length, a few NaN.
SurfaceData scattered_surface() {
  std::vector<StaticVertex> vertices(20000);
  u32 state = 12345;
  // A fixed seed makes repeated calls build the same surface, which the comparison of serial and
  // pooled results depends on. The arithmetic is unsigned, so overflow wraps in a defined way.
  const auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (usize i = 0; i < vertices.size(); ++i) {
    StaticVertex& v = vertices[i];
    v.position = glm::vec3(f32(next() % 1000) * 0.01f, f32(next() % 1000) * 0.01f, f32(next() % 7));
    // Every fifth vertex shares one texture coordinate, so a triangle with all three corners among
    // them has no area in texture space.
    v.tex_coord = i % 5 == 0 ? glm::vec2(0.5f) : glm::vec2(f32(next() % 512) / 512.0f, f32(next() % 512) / 512.0f);
    v.normal = glm::vec3(0.0f, f32(1 + next() % 3), 1.0f);
    // Hits vertices 7, 5006, 10005 and 15004.
    if (i % 4999 == 7) v.normal.x = std::numeric_limits<f32>::quiet_NaN();
  }
  std::vector<TriangleDefinition> triangles;
  for (u32 t = 0; t < 60000; ++t) {
    TriangleDefinition triangle{{next() % 20000, next() % 20000, next() % 20000}};
    // Repeats a corner in seven triangles, the first being number 3 and the last 59841.
    if (t % 9973 == 3) triangle[1] = triangle[0];
    // The last valid index is 19999, so 20000 + t is out of range for every t. This happens in
    // eight triangles, from t = 5 to t = 55438.
    if (t % 7919 == 5) triangle[2] = 20000 + t;
    triangles.push_back(triangle);
  }
  return SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{std::move(triangles), 0});
}

// With a pool's threads working out directions and tangents, every tangent has the serial
// pass's bits and the warnings come in the same order, on pools of one and three threads.
TEST(SurfaceData, TangentsSharedOutOverAPoolAreTheSerialOnes) {
  SurfaceData serial = scattered_surface();
  const auto serial_warnings = scene_testing::warnings_during([&] { ASSERT_TRUE(serial.calculate_tangents()); });
  // Without any warnings the comparison of their order below would prove nothing.
  ASSERT_FALSE(serial_warnings.empty());
  TaskPool one(1);
  TaskPool three(3);
  // The cast gives the list a single element type, as a bare nullptr next to TaskPool pointers
  // would stop it from being deduced. The null entry runs the same function with no pool.
  for (TaskPool* pool : {static_cast<TaskPool*>(nullptr), &one, &three}) {
    SCOPED_TRACE(pool == nullptr ? 0 : pool->thread_count());
    // Built afresh each round, because calculate_tangents writes its results into the surface it
    // is given.
    SurfaceData shared = scattered_surface();
    const auto warnings = scene_testing::warnings_during([&] { ASSERT_TRUE(calculate_tangents(shared, pool)); });
    EXPECT_EQ(warnings, serial_warnings);
    // Compares bytes, not floats: a NaN never equals itself, and 0 equals -0, so a float
    // comparison could both fail on equal bits and miss differing ones.
    EXPECT_TRUE(shared.vertex_buffer.data.bytes == serial.vertex_buffer.data.bytes);
    EXPECT_EQ(shared.vertex_buffer.modifications_counter, serial.vertex_buffer.modifications_counter);
  }
  // A buffer the direct reads cannot serve takes the checked serial pass and its error.
  SurfaceData positions_only(*VertexBuffer::new_with_layout(position_only_layout(), 3, std::vector<u8>(36)),
                             TriangleBuffer{std::vector<TriangleDefinition>(20000, TriangleDefinition{{0, 1, 2}}), 0});
  EXPECT_EQ(calculate_tangents(positions_only, &three).error().to_string(), "No attribute with such usage: TexCoord0");
}

TEST(HalfFloat, Conversions) {
  // Covers the edges of the half format: 65504 is its largest finite value, 1e6 overflows to
  // infinity, 5.9604645e-8 is the smallest subnormal and 1e-9 rounds to zero. The sign of -0 has
  // to survive.
  const struct {
    f32 value;
    u16 bits;
  } cases[] = {{0.0f, 0x0000}, {-0.0f, 0x8000}, {1.0f, 0x3C00},  {-2.0f, 0xC000},      {0.5f, 0x3800},
               {65504.0f, 0x7BFF}, {1e6f, 0x7C00}, {5.9604645e-8f, 0x0001}, {1e-9f, 0x0000}, {0.1f, 0x2E66}};
  for (const auto& c : cases) {
    EXPECT_EQ(f32_to_f16(c.value), c.bits) << c.value;
    // The overflowing and the vanishing value cannot be recovered, so they are left out of the way
    // back. For the rest, 11 significant bits keep the relative error below about 0.0005, within
    // the tolerance of 0.001; for zero the tolerance is zero too.
    if (c.bits != 0x7C00 && c.value != 1e-9f) {
      EXPECT_NEAR(f16_to_f32(c.bits), c.value, std::fabs(c.value) * 1e-3f);
    }
  }
  EXPECT_EQ(f32_to_f16(std::numeric_limits<f32>::quiet_NaN()) & 0x7C00, 0x7C00);
  // An all-ones exponent with an empty mantissa would be infinity, so at least one mantissa bit
  // must be set.
  EXPECT_NE(f32_to_f16(std::numeric_limits<f32>::quiet_NaN()) & 0x03FF, 0);
}

TEST(BlendShapesContainer, PacksOneLayerPerShape) {
  // A row holds 512 vertices at most here, so 1000 vertices take 2 rows and the width times 3 is
  // 1536. Three vertices fit one row of 9. The depth is the number of shapes.
  const BlendShapeStorageSize big = blend_shape_storage_size(1000, 2);
  EXPECT_EQ((std::array<u32, 3>{big.width * 3, big.height, big.depth}), (std::array<u32, 3>{1536, 2, 2}));
  const BlendShapeStorageSize small = blend_shape_storage_size(3, 4);
  EXPECT_EQ((std::array<u32, 3>{small.width * 3, small.height, small.depth}), (std::array<u32, 3>{9, 1, 4}));

  InputBlendShapeData shape;
  shape.shape_name = "Smile";
  shape.initial_weight = 50.0f;
  shape.position_offsets[1] = {f32_to_f16(1.0f), 0, 0};
  shape.position_offsets[7] = {f32_to_f16(1.0f), 0, 0};  // past the vertices: dropped
  const BlendShapesContainer container = BlendShapesContainer::from_lists(3, std::span(&shape, 1));
  ASSERT_EQ(container.blend_shapes.size(), 1u);
  EXPECT_EQ(container.blend_shapes[0], (BlendShape{50.0f, "Smile"}));
  ASSERT_TRUE(container.blend_shape_storage);
  EXPECT_TRUE(container.blend_shape_storage->is_ok());
}

}  // namespace surface_data_test

// ---- Appends, saved forms, checks of read buffers and the geometry transform ------------------

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-core/visitor/visitor.hpp"

namespace surface_data_test {

// The normal and tangent are easy to follow through a transform, and w = -1 shows whether the
// handedness is kept. The triangles use indices up to 3, so fewer than four vertices would give a
// surface that is refused on reading.
SurfaceData quad_surface(u32 vertices = 4) {
  std::vector<StaticVertex> v(vertices);
  for (u32 i = 0; i < vertices; ++i) {
    v[i].position = glm::vec3(f32(i), 0.0f, 0.0f);
    v[i].normal = {1, 0, 0};
    v[i].tangent = {0, 1, 0, -1};
  }
  return SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(v), TriangleBuffer{{{{0, 1, 2}}, {{0, 2, 3}}}, 0});
}

// Takes a mutable reference because the same visit call serves for reading and writing. The region
// name has to match the one in read_surface.
std::string surface_text(SurfaceData& data) {
  Visitor writer;
  EXPECT_TRUE(data.visit("SurfaceData", writer).has_value());
  return writer.save_ascii_to_string();
}

// Hands on a parse error or a visit error alike. The surface is local, so one that was only partly
// read when the visit failed never reaches the caller.
std::expected<SurfaceData, VisitError> read_surface(const std::string& text) {
  auto reader = Visitor::load_from_memory(text);
  if (!reader) return std::unexpected(reader.error());
  SurfaceData data;
  if (auto r = data.visit("SurfaceData", *reader); !r) return std::unexpected(r.error());
  return data;
}

TEST(VertexBuffer, AppendsKeepTheVertexSize) {
  VertexBuffer buffer = *VertexBuffer::new_with_layout(StaticVertex::layout(), 0, {});
  // One byte short of the 56 a StaticVertex takes. The append is refused as a whole and the vertex
  // count stays at zero.
  const std::vector<u8> short_vertex(55, 0);
  const auto refused = buffer.push_vertex_bytes(short_vertex);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), ValidationError::invalid_vertex_size(56, 55));
  EXPECT_EQ(buffer.vertex_count, 0u);
  ASSERT_TRUE(buffer.push_vertex(StaticVertex{}).has_value());
  EXPECT_EQ(buffer.vertex_count, 1u);
  EXPECT_EQ(buffer.data.size(), 56u);

  TriangleBuffer triangles;
  const TriangleDefinition pair[] = {{{0, 1, 2}}, {{2, 1, 3}}};
  ASSERT_TRUE(triangles.push_triangles_with_offset(10, pair));
  EXPECT_EQ(triangles.triangles[0], (TriangleDefinition{{10, 11, 12}}));
  EXPECT_EQ(triangles.triangles[1], (TriangleDefinition{{12, 11, 13}}));
  // 0xFFFFFFFE + 2 does not fit in 32 bits and would wrap round to vertex 0. The call must fail
  // without adding either triangle, so the size remains 2.
  EXPECT_FALSE(triangles.push_triangles_with_offset(0xFFFFFFFEu, pair));
  EXPECT_EQ(triangles.triangles.size(), 2u);
}

TEST(SurfaceDataVisit, DefaultGoldenAndRoundTripsInBothEncodings) {
  SurfaceData empty;
  const std::string text = surface_text(empty);
  // The dense list holds only the attributes in use, while the sparse array has a slot for each of
  // the 22 usages, numbered 0 to 21, and writes the empty ones too.
  EXPECT_NE(text.find("DenseLayout[Length<u32:0>]"), std::string::npos) << text;
  EXPECT_NE(text.find("SparseLayout[Length<u32:22>]"), std::string::npos);
  EXPECT_NE(text.find("Item21[IsSome<u8:0>]"), std::string::npos);
  EXPECT_NE(text.find("VertexSize<u8:0>VertexCount<u32:0>"), std::string::npos);
  EXPECT_NE(text.find("LayoutHash<u64:0>ModificationsCounter<u64:0>"), std::string::npos);
  EXPECT_TRUE(read_surface(text).has_value());

  SurfaceData quad = quad_surface();
  // A value other than the default, so a counter that was not saved or not read back would be
  // noticed.
  quad.vertex_buffer.modifications_counter = 5;
  Visitor writer;
  ASSERT_TRUE(quad.visit("SurfaceData", writer).has_value());
  for (const bool binary : {false, true}) {
    auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*writer.save_binary_to_vec()))
                         : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader.has_value());
    SurfaceData read;
    ASSERT_TRUE(read.visit("SurfaceData", *reader).has_value()) << binary;
    EXPECT_EQ(read.vertex_buffer.dense_layout, quad.vertex_buffer.dense_layout);
    EXPECT_EQ(read.vertex_buffer.sparse_layout, quad.vertex_buffer.sparse_layout);
    EXPECT_EQ(read.vertex_buffer.data, quad.vertex_buffer.data);
    EXPECT_EQ(read.vertex_buffer.layout_hash, quad.vertex_buffer.layout_hash);
    EXPECT_EQ(read.vertex_buffer.modifications_counter, 5u);
    EXPECT_EQ(read.geometry_buffer.triangles, quad.geometry_buffer.triangles);
  }
}

// Two vertices of one position each, saved as the buffers were saved before their bytes had a
// storage of their own: the bytes a u8 pod array right in the vertex buffer's region.
constexpr std::string_view kSavedPositions = R"saved(QXTN:0;
__ROOT__[]
{
	SurfaceData[]
	{
		VertexBuffer[VertexSize<u8:12>VertexCount<u32:2>Data<podarray:0; 1; AACAPwAAAEAAAEBAAACAwAAAAD8AAMBA>LayoutHash<u64:15856614920836537318>ModificationsCounter<u64:0>]
		{
			DenseLayout[Length<u32:1>]
			{
				Item0[Size<u8:3>Divisor<u8:0>Offset<u8:0>ShaderLocation<u8:0>Normalized<bool:false>]
				{
					Usage[Id<u32:0>]{}
					DataType[Id<u32:0>]{}
				}
			}
			SparseLayout[Length<u32:22>]
			{
				Item0[IsSome<u8:1>]
				{
					Data[Size<u8:3>Divisor<u8:0>Offset<u8:0>ShaderLocation<u8:0>Normalized<bool:false>]
					{
						Usage[Id<u32:0>]{}
						DataType[Id<u32:0>]{}
					}
				}
				Item1[IsSome<u8:0>]{}
				Item2[IsSome<u8:0>]{}
				Item3[IsSome<u8:0>]{}
				Item4[IsSome<u8:0>]{}
				Item5[IsSome<u8:0>]{}
				Item6[IsSome<u8:0>]{}
				Item7[IsSome<u8:0>]{}
				Item8[IsSome<u8:0>]{}
				Item9[IsSome<u8:0>]{}
				Item10[IsSome<u8:0>]{}
				Item11[IsSome<u8:0>]{}
				Item12[IsSome<u8:0>]{}
				Item13[IsSome<u8:0>]{}
				Item14[IsSome<u8:0>]{}
				Item15[IsSome<u8:0>]{}
				Item16[IsSome<u8:0>]{}
				Item17[IsSome<u8:0>]{}
				Item18[IsSome<u8:0>]{}
				Item19[IsSome<u8:0>]{}
				Item20[IsSome<u8:0>]{}
				Item21[IsSome<u8:0>]{}
			}
		}
		GeometryBuffer[Data<data:AAAAAAEAAAABAAAA>]{}
	}
}
)saved";

// The older form of the bytes: a region "Data" of single u8 fields, as a byte list is visited.
std::string with_listed_bytes(std::string text, const std::vector<u8>& bytes) {
  // Has the visitor write the bytes as a plain list, cuts the resulting Data region out of that
  // text and puts it in place of the pod array field. The visit needs a mutable vector, hence the
  // copy.
  Visitor list_writer;
  std::vector<u8> copy = bytes;
  EXPECT_TRUE(torvu::visit("Data", copy, list_writer).has_value());
  const std::string listed = list_writer.save_ascii_to_string();
  // The "Data" region with everything it holds, up to its matching brace.
  const usize begin = listed.find("Data[");
  usize end = listed.find('{', begin);
  // The scan starts on the opening brace, so depth goes to 1 at once and returns to 0 at its
  // partner. The break leaves end on that closing brace, which the + 1 in the insert below
  // includes.
  for (int depth = 0; end < listed.size(); ++end) {
    if (listed[end] == '{') ++depth;
    if (listed[end] == '}' && --depth == 0) break;
  }
  const usize field = text.find("Data<podarray:");
  text.erase(field, text.find('>', field) + 1 - field);
  // Looked up only after the erase, since that moves everything behind the field. The region goes
  // in as the first child of VertexBuffer.
  const usize children = text.find('{', text.find("VertexBuffer["));
  text.insert(children + 1, listed.substr(begin, end + 1 - begin));
  return text;
}

TEST(SurfaceDataVisit, SavedBuffersLoadAndSaveBackByteForByte) {
  const VertexAttribute position = attribute(VertexAttributeUsage::Position, 3, 0);
  std::vector<u8> bytes(24);
  const f32 coordinates[] = {1.0f, 2.0f, 3.0f, -4.0f, 0.5f, 6.0f};
  std::memcpy(bytes.data(), coordinates, sizeof coordinates);
  // There are only two vertices, so the triangle repeats index 1; an index of 2 would be refused
  // when the text is read.
  SurfaceData made(VertexBuffer::with_layout(std::span(&position, 1), 2, bytes), TriangleBuffer{{{{0, 1, 1}}}, 0});
  EXPECT_EQ(surface_text(made), kSavedPositions);

  const std::string older = with_listed_bytes(std::string(kSavedPositions), bytes);
  ASSERT_EQ(older.find("podarray"), std::string::npos);
  for (const std::string& text : {std::string(kSavedPositions), older}) {
    auto read = read_surface(text);
    ASSERT_TRUE(read.has_value()) << read.error().to_string() << "\n" << text;
    EXPECT_EQ(read->vertex_buffer.data, bytes);
    EXPECT_EQ(*read->vertex_buffer.read_vec3(1, VertexAttributeUsage::Position), glm::vec3(-4.0f, 0.5f, 6.0f));
    // Both forms are written back as the pod array, so loading and saving turns the listed form
    // into the compact one.
    EXPECT_EQ(surface_text(*read), kSavedPositions) << "saved back as it was saved";
  }
}

// Buffers read from files are held to the checks of buffers built in code, so later reads and
// uploads never step outside their bytes.
TEST(SurfaceDataVisit, ReadBuffersAreValidated) {
  SurfaceData quad = quad_surface();
  const std::string good = surface_text(quad);
  struct Case {
    const char* what;
    std::string from, to;
    std::string error;  // a part of the error text; empty: loads
  };
  // Five vertices of 56 bytes would need 280 bytes where 224 are stored, and a size of 60
  // disagrees with the 56 the attributes add up to. Id 22 is the number of usages, not a usage,
  // and gets another error than 23, which is unknown altogether. The last row hides the layout
  // hash under another name and must still load.
  const Case cases[] = {
      {"vertex count past the bytes", "VertexCount<u32:4>", "VertexCount<u32:5>",
       "Invalid data size. Expected 280, got 224."},
      {"vertex size", "VertexSize<u8:56>", "VertexSize<u8:60>", "Invalid vertex size"},
      {"attribute past the vertex", "Offset<u8:48>", "Offset<u8:250>", "Invalid vertex size"},
      {"the count usage", "Usage[Id<u32:4>]", "Usage[Id<u32:22>]", "Invalid vertex buffer"},
      {"unknown usage", "Usage[Id<u32:4>]", "Usage[Id<u32:23>]", "Unknown ID for type `VertexAttributeUsage`: `23`"},
      {"unknown data type", "DataType[Id<u32:0>]", "DataType[Id<u32:4>]",
       "Unknown ID for type `VertexAttributeDataType`: `4`"},
      {"sparse array too long", "SparseLayout[Length<u32:22>]", "SparseLayout[Length<u32:23>]",
       "Not enough space in static array, got 23, needed 22!"},
      {"no hash or counter", "LayoutHash<u64:", "Unused<u64:", ""},
  };
  for (const Case& c : cases) {
    std::string text = good;
    // Only the first match is changed. The assertion below keeps a case from passing or failing
    // for the wrong reason if the saved format no longer contains the text it edits.
    const usize at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    const auto read = read_surface(text);
    if (c.error.empty()) {
      EXPECT_TRUE(read.has_value()) << c.what;
      continue;
    }
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_NE(read.error().to_string().find(c.error), std::string::npos) << c.what << ": " << read.error().to_string();
  }

  // Triangles naming vertices that do not exist.
  SurfaceData bad = quad_surface();
  // With four vertices the highest valid index is 3. Writing such a surface succeeds, as
  // surface_text expects; it is the reading that refuses it.
  bad.geometry_buffer.triangles.push_back(TriangleDefinition{{0, 1, 4}});
  const auto read = read_surface(surface_text(bad));
  ASSERT_FALSE(read.has_value());
  EXPECT_NE(read.error().to_string().find("Triangle index 4 is out of bounds of 4 vertices"), std::string::npos);
}

TEST(SurfaceData, TransformGeometry) {
  SurfaceData moved = quad_surface();
  ASSERT_TRUE(moved.transform_geometry(glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, 0))).has_value());
  EXPECT_EQ(*moved.vertex_buffer.read_vec3(1, VertexAttributeUsage::Position), glm::vec3(1, 5, 0));
  // A translation moves positions only; the direction of the normal must not pick up the offset.
  EXPECT_EQ(*moved.vertex_buffer.read_vec3(1, VertexAttributeUsage::Normal), glm::vec3(1, 0, 0));

  SurfaceData scaled = quad_surface();
  ASSERT_TRUE(scaled.transform_geometry(glm::scale(glm::mat4(1.0f), glm::vec3(2, 1, 1))).has_value());
  // Normals go through the inverse transpose, so doubling x halves the normal's x. The result is
  // not brought back to unit length, or it would be 1 here.
  EXPECT_EQ(*scaled.vertex_buffer.read_vec3(0, VertexAttributeUsage::Normal), glm::vec3(0.5f, 0, 0));

  SurfaceData flat = quad_surface();
  ASSERT_TRUE(flat.transform_geometry(glm::mat4(0.0f)).has_value());
  // A zero matrix has no inverse, yet the call succeeds and gives zeros, not NaN. The w component
  // is carried over unchanged, because it holds the handedness and not a direction.
  EXPECT_EQ(*flat.vertex_buffer.read_vec4(0, VertexAttributeUsage::Tangent), glm::vec4(0, 0, 0, -1));
}

// A transform that cannot finish reports the missing attribute before any vertex has changed.
TEST(SurfaceData, FailingTransformChangesNothing) {
  const glm::vec3 positions[] = {{1, 2, 3}, {4, 5, 6}};
  std::vector<u8> bytes(sizeof(positions));
  std::memcpy(bytes.data(), positions, sizeof(positions));
  SurfaceData data(*VertexBuffer::new_with_layout(position_only_layout(), 2, bytes), TriangleBuffer{});
  // Had positions been written before the normals were looked up, the x values would now be 11 and
  // 14 and the byte comparison below would catch it.
  const auto result = data.transform_geometry(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), VertexFetchError::no_such_attribute(VertexAttributeUsage::Normal));
  EXPECT_EQ(data.vertex_buffer.data, bytes);
  EXPECT_EQ(data.vertex_buffer.modifications_counter, 1u);
}

}  // namespace surface_data_test
