#pragma once

// The geometry of a mesh surface: a vertex buffer whose layout is a list of typed attributes
// (validated when made from descriptors), a triangle buffer, the blend shapes of imported
// models packed into a volume texture, and the shared resource data that holds them all, with
// the normal and tangent computations importers use. The rendering side extends these types
// with vertex views, the saved form and the surface file.
#include <array>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <glm/mat4x4.hpp>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/types.hpp"
#include "torvu-math/triangle_definition.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

template <class V>
struct RawMesh;

// What an attribute means; the index is what files store.
enum class VertexAttributeUsage : u8 {
  Position,
  Normal,
  Tangent,
  TexCoord0,
  TexCoord1,
  TexCoord2,
  TexCoord3,
  TexCoord4,
  TexCoord5,
  TexCoord6,
  TexCoord7,
  BoneWeight,
  BoneIndices,
  Color,
  Custom0,
  Custom1,
  Custom2,
  Custom3,
  Custom4,
  Custom5,
  Custom6,
  Custom7,
  Count,  // the number of usages, not a usage
};

inline constexpr usize kVertexAttributeUsageCount = static_cast<usize>(VertexAttributeUsage::Count);

// "Position", "Normal", ...; "Count" for the count.
std::string_view vertex_attribute_usage_name(VertexAttributeUsage usage);

TORVU_REFLECT_ENUM(VertexAttributeUsage, "torvu_impl::scene::mesh::buffer::VertexAttributeUsage", "torvu-impl",
                   "Position", "Normal", "Tangent", "TexCoord0", "TexCoord1", "TexCoord2", "TexCoord3", "TexCoord4",
                   "TexCoord5", "TexCoord6", "TexCoord7", "BoneWeight", "BoneIndices", "Color", "Custom0", "Custom1",
                   "Custom2", "Custom3", "Custom4", "Custom5", "Custom6", "Custom7", "Count")

enum class VertexAttributeDataType : u8 { F32, U32, U16, U8 };
TORVU_REFLECT_ENUM(VertexAttributeDataType, "torvu_impl::scene::mesh::buffer::VertexAttributeDataType", "torvu-impl",
                   "F32", "U32", "U16", "U8")

// Bytes of one component.
constexpr u8 vertex_data_type_size(VertexAttributeDataType type) {
  switch (type) {
    case VertexAttributeDataType::F32:
    case VertexAttributeDataType::U32:
      return 4;
    case VertexAttributeDataType::U16:
      return 2;
    case VertexAttributeDataType::U8:
      return 1;
  }
  return 0;
}

struct VertexAttribute {
  VertexAttributeUsage usage = VertexAttributeUsage::Position;
  VertexAttributeDataType data_type = VertexAttributeDataType::F32;
  u8 size = 0;     // components, 1 to 4
  u8 divisor = 0;  // 0: per vertex
  u8 offset = 0;   // bytes from the start of a vertex
  u8 shader_location = 0;
  bool normalized = false;

  u8 byte_size() const { return static_cast<u8>(size * vertex_data_type_size(data_type)); }
  friend bool operator==(const VertexAttribute&, const VertexAttribute&) = default;

  TORVU_REFLECT(VertexAttribute, "torvu_impl::scene::mesh::buffer::VertexAttribute", "torvu-impl",
                reflect_doc(" One attribute of a vertex layout."), TORVU_FIELD(usage), TORVU_FIELD(data_type),
                TORVU_FIELD(size), TORVU_FIELD(divisor), TORVU_FIELD(offset), TORVU_FIELD(shader_location),
                TORVU_FIELD(normalized))
};

// The layout hash and the lightmap's content hash are the engine's word hash.
using WordHasher = EngineHasher;

// One attribute as a caller describes it when making a buffer: an attribute without its offset.
struct VertexAttributeDescriptor {
  VertexAttributeUsage usage = VertexAttributeUsage::Position;
  VertexAttributeDataType data_type = VertexAttributeDataType::F32;
  u8 size = 0;     // components, 1 to 4
  u8 divisor = 0;  // 0: per vertex
  u8 shader_location = 0;
  bool normalized = false;
  friend bool operator==(const VertexAttributeDescriptor&, const VertexAttributeDescriptor&) = default;
};

// Why a vertex buffer cannot be made from a layout and its bytes.
class ValidationError {
 public:
  enum class Kind : u8 {
    InvalidAttributeSize,
    InvalidDataSize,
    InvalidVertexSize,
    DuplicatedAttributeDescriptor,
    ConflictingShaderLocations,
  };

  static ValidationError invalid_attribute_size(usize size) { return {Kind::InvalidAttributeSize, size, 0}; }
  static ValidationError invalid_data_size(usize expected, usize actual) {
    return {Kind::InvalidDataSize, expected, actual};
  }
  static ValidationError invalid_vertex_size(usize expected, usize actual) {
    return {Kind::InvalidVertexSize, expected, actual};
  }
  static ValidationError duplicated_attribute_descriptor() { return {Kind::DuplicatedAttributeDescriptor, 0, 0}; }
  static ValidationError conflicting_shader_locations(usize location) {
    return {Kind::ConflictingShaderLocations, location, 0};
  }

  Kind kind = Kind::InvalidAttributeSize;
  usize first = 0;   // the size, the expected size or the location
  usize second = 0;  // the actual size

  friend bool operator==(const ValidationError&, const ValidationError&) = default;
  std::string to_string() const;
  // "InvalidDataSize { expected: 12, actual: 10 }" and the like.
  std::string debug() const;
};

// Why an attribute of a vertex cannot be read.
class VertexFetchError {
 public:
  enum class Kind : u8 { NoSuchAttribute, SizeMismatch, Io };

  static VertexFetchError no_such_attribute(VertexAttributeUsage usage) {
    return {Kind::NoSuchAttribute, usage, 0, 0, {}};
  }
  static VertexFetchError size_mismatch(u8 expected, u8 actual) {
    return {Kind::SizeMismatch, VertexAttributeUsage::Position, expected, actual, {}};
  }

  Kind kind = Kind::NoSuchAttribute;
  VertexAttributeUsage usage = VertexAttributeUsage::Position;
  u8 expected = 0;
  u8 actual = 0;
  std::string io_error;

  friend bool operator==(const VertexFetchError&, const VertexFetchError&) = default;
  std::string to_string() const;
  std::string debug() const;
};

// The bytes of a vertex buffer, vertex after vertex in the layout the GPU reads. It is used as
// the byte list it holds; only that list is reflected, as `bytes`, and saved.
struct BytesStorage {
  std::vector<u8> bytes;

  BytesStorage() = default;
  // A storage is its bytes: a list of them converts.
  BytesStorage(std::vector<u8> list) : bytes(std::move(list)) {}  // NOLINT(google-explicit-constructor)

  usize size() const { return bytes.size(); }
  bool empty() const { return bytes.empty(); }
  usize capacity() const { return bytes.capacity(); }
  u8* data() { return bytes.data(); }
  const u8* data() const { return bytes.data(); }
  u8& operator[](usize i) { return bytes[i]; }
  const u8& operator[](usize i) const { return bytes[i]; }
  auto begin() { return bytes.begin(); }
  auto end() { return bytes.end(); }
  auto begin() const { return bytes.begin(); }
  auto end() const { return bytes.end(); }
  void reserve(usize n) { bytes.reserve(n); }
  void clear() { bytes.clear(); }
  void pop_back() { bytes.pop_back(); }
  void assign(usize n, u8 value) { bytes.assign(n, value); }
  template <class It>
  auto insert(std::vector<u8>::const_iterator at, It first, It last) {
    return bytes.insert(at, first, last);
  }
  // Appends `more` after the bytes held.
  void extend_from_slice(std::span<const u8> more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

  friend bool operator==(const BytesStorage&, const BytesStorage&) = default;
  friend bool operator==(const BytesStorage& a, const std::vector<u8>& b) { return a.bytes == b; }

  TORVU_REFLECT(BytesStorage, "torvu_impl::scene::mesh::buffer::BytesStorage", "torvu-impl",
                reflect_doc(" Bytes storage of a vertex buffer."), TORVU_FIELD(bytes))
};

class VertexBuffer {
 public:
  // In vertex order (offsets increase).
  std::vector<VertexAttribute> dense_layout;
  // Slot k: the attribute whose usage has index k.
  std::array<std::optional<VertexAttribute>, kVertexAttributeUsageCount> sparse_layout{};
  u8 vertex_size = 0;
  u32 vertex_count = 0;
  BytesStorage data;  // vertex_count × vertex_size bytes
  u64 layout_hash = 0;
  u64 modifications_counter = 0;

  // A buffer over `data` with attributes of the given usages, sizes and locations laid out one
  // after the other (offsets computed); the layout hash is computed too.
  static VertexBuffer with_layout(std::span<const VertexAttribute> attributes, u32 vertex_count,
                                  BytesStorage data);
  // A buffer of `vertex_count` vertices laid out as the descriptors say, checked: no usage or
  // shader location twice, 1 to 4 components each, at most 255 bytes per vertex and exactly
  // `vertex_count` vertices of bytes. The bytes are dropped on failure.
  static std::expected<VertexBuffer, ValidationError> new_with_layout(
      std::span<const VertexAttributeDescriptor> descriptors, u32 vertex_count, BytesStorage data);
  // The same from typed vertices (`V::layout()`); a layout that does not add up to the type's size
  // is `InvalidVertexSize`.
  template <class V>
  static std::expected<VertexBuffer, ValidationError> from_vertices(std::span<const V> vertices);

  // `count` f32 values of the attribute of `usage` in vertex `index`, read at the attribute's
  // offset. No such attribute: `NoSuchAttribute`; values that would reach past the vertex or the
  // data: `SizeMismatch`.
  std::expected<void, VertexFetchError> read_f32s(u32 index, VertexAttributeUsage usage, std::span<f32> out) const;
  std::expected<void, VertexFetchError> write_f32s(u32 index, VertexAttributeUsage usage, std::span<const f32> values);
  std::expected<glm::vec2, VertexFetchError> read_vec2(u32 index, VertexAttributeUsage usage) const;
  std::expected<glm::vec3, VertexFetchError> read_vec3(u32 index, VertexAttributeUsage usage) const;
  std::expected<glm::vec4, VertexFetchError> read_vec4(u32 index, VertexAttributeUsage usage) const;

  const std::optional<VertexAttribute>& attribute(VertexAttributeUsage usage) const {
    return sparse_layout[static_cast<usize>(usage)];
  }

  // Appends one vertex of exactly `vertex_size` bytes; another length is `InvalidVertexSize` and
  // changes nothing.
  std::expected<void, ValidationError> push_vertex_bytes(std::span<const u8> vertex);
  template <class V>
  std::expected<void, ValidationError> push_vertex(const V& vertex) {
    return push_vertex_bytes(std::span<const u8>(reinterpret_cast<const u8*>(&vertex), sizeof(V)));
  }

  // The checks of `new_with_layout` for a buffer that was not made by it (read from a file): the
  // dense layout rebuilt from its descriptors must give the same offsets, vertex size and sparse
  // slots, no attribute may have the `Count` usage, and the bytes must be vertex_count x
  // vertex_size.
  std::expected<void, ValidationError> validate() const;

  // "DenseLayout", "SparseLayout", "VertexSize", "VertexCount", "Data", then the optional
  // "LayoutHash" and "ModificationsCounter". Reading checks the result with `validate`.
  VisitResult visit(std::string_view name, Visitor& visitor);
  // The number of attributes, then usage, data type, size, divisor, offset, shader location and
  // normalized of each, in dense order.
  static u64 compute_layout_hash(std::span<const VertexAttribute> dense_layout);

  TORVU_REFLECT(VertexBuffer, "torvu_impl::scene::mesh::buffer::VertexBuffer", "torvu-impl",
                TORVU_FIELD(dense_layout), TORVU_FIELD(sparse_layout), TORVU_FIELD(vertex_size),
                TORVU_FIELD(vertex_count), TORVU_FIELD(data), TORVU_FIELD(layout_hash),
                TORVU_FIELD(modifications_counter))
};

// The vertex of static meshes: 56 bytes, five attributes at shader locations 0 to 4.
struct StaticVertex {
  glm::vec3 position{0.0f};
  glm::vec2 tex_coord{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec4 tangent{0.0f};
  glm::vec2 second_tex_coord{0.0f};

  static std::span<const VertexAttributeDescriptor> layout();
  friend bool operator==(const StaticVertex&, const StaticVertex&) = default;
};
static_assert(sizeof(StaticVertex) == 56);

// The vertex of skinned meshes: 68 bytes, six attributes at shader locations 0 to 5.
struct AnimatedVertex {
  glm::vec3 position{0.0f};
  glm::vec2 tex_coord{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec4 tangent{0.0f};
  glm::vec4 bone_weights{0.0f};
  std::array<u8, 4> bone_indices{};

  static std::span<const VertexAttributeDescriptor> layout();
  friend bool operator==(const AnimatedVertex&, const AnimatedVertex&) = default;
};
static_assert(sizeof(AnimatedVertex) == 68);

// The vertex of geometry that is only a shape (collision, outlines): 12 bytes, the position.
std::span<const VertexAttributeDescriptor> position_only_layout();

template <class V>
std::expected<VertexBuffer, ValidationError> VertexBuffer::from_vertices(std::span<const V> vertices) {
  usize size = 0;
  for (const VertexAttributeDescriptor& d : V::layout()) size += d.size * vertex_data_type_size(d.data_type);
  if (size != sizeof(V)) return std::unexpected(ValidationError::invalid_vertex_size(size, sizeof(V)));
  const auto* bytes = reinterpret_cast<const u8*>(vertices.data());
  return new_with_layout(V::layout(), static_cast<u32>(vertices.size()),
                         std::vector<u8>(bytes, bytes + vertices.size_bytes()));
}

struct TriangleBuffer {
  std::vector<TriangleDefinition> triangles;
  u64 modifications_counter = 0;

  // Appends each triangle with `offset` added to its indices; a sum past 32 bits refuses the
  // whole push (false) and appends nothing.
  bool push_triangles_with_offset(u32 offset, std::span<const TriangleDefinition> list);
  // One binary-blob field "Data", 12 bytes per triangle; a trailing partial triangle is dropped.
  // The counter is not saved.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(TriangleBuffer, "torvu_impl::scene::mesh::buffer::TriangleBuffer", "torvu-impl",
                TORVU_FIELD(triangles), TORVU_FIELD(modifications_counter))
};

// IEEE 754 binary16 bits of an f32, rounded to nearest even; too large values become infinity
// and NaN stays NaN.
u16 f32_to_f16(f32 value);
f32 f16_to_f32(u16 bits);

// A target shape for blending.
struct BlendShape {
  f32 weight = 100.0f;  // percent
  std::string name;

  friend bool operator==(const BlendShape&, const BlendShape&) = default;

  // Region `name` with "Weight" and "Name".
  VisitResult visit(std::string_view region_name, Visitor& visitor);

  TORVU_REFLECT(BlendShape, "torvu_impl::scene::mesh::surface::BlendShape", "torvu-impl",
                reflect_doc(" A target shape for blending."),
                TORVU_FIELD(weight).min(0.0).max(100.0).step(1.0).doc(" Weight of the shape."),
                TORVU_FIELD(name).read_only().doc(" A name of the shape."))
};

// Per-vertex offsets of one shape, as half floats; vertices not in a map have no offset.
using HalfVec3 = std::array<u16, 3>;
using BlendShapeOffsets = std::map<u32, HalfVec3>;

// One shape as an importer describes it.
struct InputBlendShapeData {
  std::string shape_name;
  f32 initial_weight = 0.0f;
  BlendShapeOffsets position_offsets;
  BlendShapeOffsets normal_offsets;
  BlendShapeOffsets tangent_offsets;
};

// The blend shapes of a surface: their names and weights, and a volume texture (RGB16F) holding
// every shape's position, normal and tangent offsets, three texels per vertex, one layer per
// shape.
struct BlendShapesContainer {
  std::vector<BlendShape> blend_shapes;
  std::optional<UntypedResource> blend_shape_storage;

  // Rows of at most 512 vertices; offsets of vertices at or beyond `vertex_count` are dropped.
  static BlendShapesContainer from_lists(u32 vertex_count, std::span<const InputBlendShapeData> shapes);

  TORVU_REFLECT(BlendShapesContainer, "torvu_impl::scene::mesh::surface::BlendShapesContainer", "torvu-impl",
                TORVU_FIELD(blend_shapes), TORVU_FIELD(blend_shape_storage))
};

// The width, height and depth in vertices of the packed storage (the texture is three texels
// per vertex wide).
struct BlendShapeStorageSize {
  u32 width = 0;
  u32 height = 0;
  u32 depth = 0;
};
BlendShapeStorageSize blend_shape_storage_size(u32 vertex_count, usize shapes);
// What the packed storage of that many shapes takes: three RGB16F texels per vertex and shape.
u64 blend_shape_storage_bytes(u32 vertex_count, usize shapes);
// More than any real model's blend shapes take; importers refuse surfaces that would need more.
inline constexpr u64 kMaxBlendShapeStorageBytes = u64(256) << 20;

// A run of a surface's triangles that may be left out on its own: one of the many separate
// bodies some surfaces are made of (a cloud's puffs), with the ball around its vertices in the
// surface's space.
struct SurfaceBall {
  glm::vec3 centre{0.0f};
  f32 radius = 0.0f;
};
struct SurfaceCluster {
  u32 first_triangle = 0;
  u32 triangle_count = 0;
  SurfaceBall ball;
  // A ball about the same centre that the cluster's front faces cover from any eye outside it (a
  // closed convex body holds its inscribed ball): drawn opaque, it hides what lies behind it in
  // every view. 0 for none.
  f32 solid_radius = 0.0f;
};

class SurfaceData final : public ResourceDataOf<SurfaceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("8a23a414-e66d-4e12-9628-92c6ab49c2f0");

  SurfaceData() = default;
  SurfaceData(VertexBuffer vertices, TriangleBuffer triangles)
      : vertex_buffer(std::move(vertices)), geometry_buffer(std::move(triangles)) {}
  // A welded mesh's vertices in the static layout and its triangles; no blend shapes.
  static SurfaceData from_raw_mesh(RawMesh<StaticVertex> mesh);

  VertexBuffer vertex_buffer;
  TriangleBuffer geometry_buffer;
  std::optional<BlendShapesContainer> blend_shapes_container;
  // Set by the builder of the geometry, in triangle order, for views that see only some of it
  // to draw the clusters they meet; none draws the surface whole. Not saved, and dropped when
  // the geometry is transformed.
  std::vector<SurfaceCluster> clusters;
  // With clusters, a ball in the surface's space that opaque geometry drawn beside the surface in
  // every pass fills (the solid core a cloud's puffs sit on): a view's eye outside it does not
  // draw the clusters it hides.
  std::optional<SurfaceBall> cluster_occluder;

  // Flat normals: each triangle in order writes its plane's unit normal into its three vertices.
  // Triangles of zero area and triangles naming vertices that do not exist are passed over, so
  // no normal becomes NaN.
  std::expected<void, VertexFetchError> calculate_normals();
  // Tangents with handedness from positions, normals and the first texture coordinates.
  // Triangles without area in positions or texture coordinates add nothing; a vertex left
  // without a tangent direction gets one perpendicular to its normal, so none becomes NaN.
  std::expected<void, VertexFetchError> calculate_tangents();
  // Positions as points, normals and tangents by the inverse transpose (zero for a singular
  // matrix), not normalised. The attributes are checked first: a missing one is reported and
  // nothing is changed. The vertex counter advances in every case.
  std::expected<void, VertexFetchError> transform_geometry(const glm::mat4& transform);

  // "VertexBuffer" and "GeometryBuffer"; blend shapes are not saved. A read surface is checked:
  // a vertex buffer that breaks its layout, or triangles naming vertices that do not exist, fail
  // the read.
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // Writes a `.surface` file: the text form with the value under "SurfaceData".
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }

  TORVU_REFLECT(
      SurfaceData, "torvu_impl::scene::mesh::surface::SurfaceData", "torvu-impl",
      reflect_doc(" Data source of a surface. Each surface can share same data source, this is used in "
                  "instancing technique to render multiple instances of same model at different places."),
      TORVU_FIELD(vertex_buffer), TORVU_FIELD(geometry_buffer), TORVU_FIELD(blend_shapes_container))
};

using SurfaceResource = Resource<SurfaceData>;

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(SurfaceData)
TORVU_REFLECT_TABLE_ELSEWHERE(VertexAttribute)
TORVU_REFLECT_TABLE_ELSEWHERE(VertexBuffer)
TORVU_REFLECT_TABLE_ELSEWHERE(TriangleBuffer)
TORVU_REFLECT_TABLE_ELSEWHERE(BlendShape)
TORVU_REFLECT_TABLE_ELSEWHERE(BlendShapesContainer)
TORVU_REFLECT_TABLE_ELSEWHERE(BytesStorage)
TORVU_REFLECT_TABLE_ELSEWHERE(TriangleDefinition)

}  // namespace torvu
