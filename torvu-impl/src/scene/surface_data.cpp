/*
 * Builds and checks vertex buffers, reads and writes their attributes as floats, and derives
 * normals, tangents and blend-shape textures. A buffer keeps its layout twice, in order and
 * indexed by usage, next to one block of raw bytes, where an attribute sits at vertex index times
 * vertex size plus its offset. Tangents need normals and texture coordinates in place first:
 * triangle directions are summed per vertex, then each vertex is finished, serially or in pool
 * jobs that add in the same order. The passes raise `modifications_counter` themselves; the
 * single-attribute writers do not.
 */
#include "torvu-impl/scene/surface_data.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/pool_jobs.hpp"
#include "torvu-impl/scene/raw_mesh_builder.hpp"
#include "torvu-impl/scene/surface_tangents.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

SurfaceData SurfaceData::from_raw_mesh(RawMesh<StaticVertex> mesh) {
  auto vertices = VertexBuffer::from_vertices<StaticVertex>(mesh.vertices);
  // The static layout is valid by construction: a failure is a broken invariant.
  if (!vertices) panic(vertices.error().debug());
  return SurfaceData(std::move(*vertices), TriangleBuffer{std::move(mesh.triangles), 0});
}

u64 VertexBuffer::compute_layout_hash(std::span<const VertexAttribute> dense_layout) {
  // The hash covers the layout with its final offsets and none of the vertex data, so it has to be
  // taken once the dense layout is complete, as both builders do.
  WordHasher hasher;
  hasher.write_word(dense_layout.size());
  for (const VertexAttribute& a : dense_layout) {
    hasher.write_word(static_cast<u64>(a.usage));
    hasher.write_word(static_cast<u64>(a.data_type));
    hasher.write_word(a.size);
    hasher.write_word(a.divisor);
    hasher.write_word(a.offset);
    hasher.write_word(a.shader_location);
    hasher.write_word(a.normalized ? 1 : 0);
  }
  return hasher.finish();
}

VertexBuffer VertexBuffer::with_layout(std::span<const VertexAttribute> attributes, u32 vertex_count,
                                       BytesStorage data) {
  // Nothing is checked here, unlike in `new_with_layout`. The caller must pass usages that have a
  // slot in the sparse layout, a total size that fits in a u8, and data that matches
  // `vertex_count`.
  VertexBuffer buffer;
  u32 offset = 0;
  for (VertexAttribute attribute : attributes) {
    // The incoming offset is overwritten: attributes are packed in the given order without
    // padding. Three floats followed by two get offsets 0 and 12, and a vertex size of 20.
    attribute.offset = static_cast<u8>(offset);
    offset += attribute.byte_size();
    buffer.dense_layout.push_back(attribute);
    buffer.sparse_layout[static_cast<usize>(attribute.usage)] = attribute;
  }
  buffer.vertex_size = static_cast<u8>(offset);
  buffer.vertex_count = vertex_count;
  buffer.data = std::move(data);
  buffer.layout_hash = compute_layout_hash(buffer.dense_layout);
  return buffer;
}

}  // namespace torvu

// ---- Layout validation, attribute access and the standard layouts ------------------------------

namespace torvu {

namespace surface_data_cpp {

// The reflected case names are the usages' names.
constexpr auto kUsageNames = torvu_reflect_info(ReflectTag<VertexAttributeUsage>{}).case_names;
// The names include the one of `Count` itself, hence the extra entry. A usage added without its
// name fails to compile here.
static_assert(kUsageNames.size() == kVertexAttributeUsageCount + 1);

// Fills in what the standard layouts share: a divisor of 0, so the attribute advances per vertex
// and not per instance, and no normalisation.
constexpr VertexAttributeDescriptor descriptor(VertexAttributeUsage usage, VertexAttributeDataType type, u8 size,
                                               u8 location) {
  return VertexAttributeDescriptor{usage, type, size, 0, location, false};
}

// Packed, these give offsets 0, 12, 20, 32 and 48 and a vertex of 56 bytes. The order has to stay
// that of the fields in `StaticVertex`, whose array is turned into a buffer with this layout.
constexpr VertexAttributeDescriptor kStaticLayout[] = {
    descriptor(VertexAttributeUsage::Position, VertexAttributeDataType::F32, 3, 0),
    descriptor(VertexAttributeUsage::TexCoord0, VertexAttributeDataType::F32, 2, 1),
    descriptor(VertexAttributeUsage::Normal, VertexAttributeDataType::F32, 3, 2),
    descriptor(VertexAttributeUsage::Tangent, VertexAttributeDataType::F32, 4, 3),
    descriptor(VertexAttributeUsage::TexCoord1, VertexAttributeDataType::F32, 2, 4),
};

// Matches the static layout up to the tangent at offset 32. The weights then sit at 48 and the
// four bone index bytes at 64, which makes 68 bytes a vertex.
constexpr VertexAttributeDescriptor kAnimatedLayout[] = {
    descriptor(VertexAttributeUsage::Position, VertexAttributeDataType::F32, 3, 0),
    descriptor(VertexAttributeUsage::TexCoord0, VertexAttributeDataType::F32, 2, 1),
    descriptor(VertexAttributeUsage::Normal, VertexAttributeDataType::F32, 3, 2),
    descriptor(VertexAttributeUsage::Tangent, VertexAttributeDataType::F32, 4, 3),
    descriptor(VertexAttributeUsage::BoneWeight, VertexAttributeDataType::F32, 4, 4),
    descriptor(VertexAttributeUsage::BoneIndices, VertexAttributeDataType::U8, 4, 5),
};

constexpr VertexAttributeDescriptor kPositionLayout[] = {
    descriptor(VertexAttributeUsage::Position, VertexAttributeDataType::F32, 3, 0),
};

// Longest vertex the u8 sizes and offsets can describe.
constexpr usize kMaxVertexSize = 255;

[[gnu::always_inline]] inline bool finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace surface_data_cpp

std::string_view vertex_attribute_usage_name(VertexAttributeUsage usage) {
  const auto index = static_cast<usize>(usage);
  // A value past the named cases gives "?", so error texts can print a usage that was never valid.
  return index < surface_data_cpp::kUsageNames.size() ? surface_data_cpp::kUsageNames[index] : "?";
}

std::string ValidationError::to_string() const {
  // `first` and `second` change meaning with the kind: expected and actual for the size errors,
  // the offending size or shader location otherwise. Only a kind outside the listed cases reaches
  // the empty return.
  switch (kind) {
    case Kind::InvalidAttributeSize:
      return fmt::format("Invalid attribute size {}. Must be either 1, 2, 3 or 4", first);
    case Kind::InvalidDataSize:
      return fmt::format("Invalid data size. Expected {}, got {}.", first, second);
    case Kind::InvalidVertexSize:
      return fmt::format("Invalid vertex size. Expected {}, got {}.", first, second);
    case Kind::DuplicatedAttributeDescriptor:
      return "A duplicate of a descriptor was found.";
    case Kind::ConflictingShaderLocations:
      return fmt::format("Duplicate shader locations were found {}.", first);
  }
  return {};
}

std::string ValidationError::debug() const {
  switch (kind) {
    case Kind::InvalidAttributeSize:
      return fmt::format("InvalidAttributeSize({})", first);
    case Kind::InvalidDataSize:
      return fmt::format("InvalidDataSize {{ expected: {}, actual: {} }}", first, second);
    case Kind::InvalidVertexSize:
      return fmt::format("InvalidVertexSize {{ expected: {}, actual: {} }}", first, second);
    case Kind::DuplicatedAttributeDescriptor:
      return "DuplicatedAttributeDescriptor";
    case Kind::ConflictingShaderLocations:
      return fmt::format("ConflictingShaderLocations({})", first);
  }
  return {};
}

std::string VertexFetchError::to_string() const {
  switch (kind) {
    case Kind::NoSuchAttribute:
      return fmt::format("No attribute with such usage: {}", vertex_attribute_usage_name(usage));
    case Kind::SizeMismatch:
      return fmt::format("Size mismatch. Expected {}, got {}", expected, actual);
    case Kind::Io:
      return fmt::format("An i/o error has occurred {}", io_error);
  }
  return {};
}

std::string VertexFetchError::debug() const {
  switch (kind) {
    case Kind::NoSuchAttribute:
      return fmt::format("NoSuchAttribute({})", vertex_attribute_usage_name(usage));
    case Kind::SizeMismatch:
      return fmt::format("SizeMismatch {{ expected: {}, actual: {} }}", expected, actual);
    case Kind::Io:
      return fmt::format("Io({})", io_error);
  }
  return {};
}

std::expected<VertexBuffer, ValidationError> VertexBuffer::new_with_layout(
    std::span<const VertexAttributeDescriptor> descriptors, u32 vertex_count, BytesStorage data) {
  // Compares each descriptor with every other one, so the earliest one involved in a clash decides
  // the error. Within a pair the usage is tested before the shader location, which means that two
  // identical descriptors are reported as a duplicate.
  for (usize i = 0; i < descriptors.size(); ++i) {
    for (usize j = 0; j < descriptors.size(); ++j) {
      if (i == j) continue;
      if (descriptors[i].usage == descriptors[j].usage) {
        return std::unexpected(ValidationError::duplicated_attribute_descriptor());
      }
      if (descriptors[i].shader_location == descriptors[j].shader_location) {
        return std::unexpected(ValidationError::conflicting_shader_locations(descriptors[i].shader_location));
      }
    }
  }
  VertexBuffer buffer;
  usize offset = 0;
  for (const VertexAttributeDescriptor& d : descriptors) {
    if (d.size < 1 || d.size > 4) return std::unexpected(ValidationError::invalid_attribute_size(d.size));
    // `Count` is no usage: it has no slot in the sparse layout.
    if (d.usage >= VertexAttributeUsage::Count) return std::unexpected(ValidationError::duplicated_attribute_descriptor());
    const usize bytes = usize(d.size) * vertex_data_type_size(d.data_type);
    // Tested before the offset is narrowed to a u8, where it would otherwise wrap. At offset 240
    // another four floats would end at 256, one byte too many, and the layout is refused.
    if (offset + bytes > surface_data_cpp::kMaxVertexSize) {
      return std::unexpected(ValidationError::invalid_vertex_size(surface_data_cpp::kMaxVertexSize, offset + bytes));
    }
    const VertexAttribute attribute{d.usage, d.data_type, d.size, d.divisor, static_cast<u8>(offset), d.shader_location,
                                    d.normalized};
    buffer.dense_layout.push_back(attribute);
    buffer.sparse_layout[static_cast<usize>(d.usage)] = attribute;
    offset += bytes;
  }
  buffer.vertex_size = static_cast<u8>(offset);
  // Widened before multiplying, so a large vertex count does not overflow 32 bits. With no
  // descriptors the expected size is 0, and any vertex count is accepted as long as the data is
  // empty.
  const usize expected = usize(vertex_count) * offset;
  if (data.size() != expected) return std::unexpected(ValidationError::invalid_data_size(expected, data.size()));
  buffer.vertex_count = vertex_count;
  buffer.data = std::move(data);
  // Taken last, from the finished dense layout, so that equal layouts get equal hashes.
  buffer.layout_hash = compute_layout_hash(buffer.dense_layout);
  return buffer;
}

namespace surface_data_cpp {

// The byte where `floats` f32s of `usage` start in vertex `index`, after the checks every accessor
// makes; inlined, so that a loop over a whole buffer pays for no call.
[[gnu::always_inline]] inline std::expected<usize, VertexFetchError> f32s_start(const VertexBuffer& buffer, u32 index,
                                                         VertexAttributeUsage usage, usize floats) {
  // The range test comes first because `Count` and anything above it have no slot to look up.
  if (usage >= VertexAttributeUsage::Count || !buffer.attribute(usage)) {
    return std::unexpected(VertexFetchError::no_such_attribute(usage));
  }
  const usize offset = buffer.attribute(usage)->offset;
  const usize bytes = floats * sizeof(f32);
  // In a static vertex buffer, the normal of vertex 2 starts at 2 * 56 + 20 = 132.
  const usize start = usize(index) * buffer.vertex_size + offset;
  // The limit is the end of the vertex, not of the attribute, and the data type is not looked at.
  // The caller must ask for no more floats than the attribute holds, and only where it stores
  // f32s.
  if (offset + bytes > buffer.vertex_size || index >= buffer.vertex_count || start + bytes > buffer.data.size()) {
    // An index past the last vertex is reported this way as well. The reported end is capped at
    // 255 because the error holds it in a u8.
    return std::unexpected(VertexFetchError::size_mismatch(buffer.vertex_size,
                                                           static_cast<u8>(std::min<usize>(offset + bytes, 255))));
  }
  return start;
}

template <class T>
[[gnu::always_inline]] inline std::expected<T, VertexFetchError> read_f32_value(const VertexBuffer& buffer, u32 index, VertexAttributeUsage usage) {
  // Only types made up of whole floats can be read, since the check below counts in floats.
  static_assert(sizeof(T) % sizeof(f32) == 0);
  const auto start = f32s_start(buffer, index, usage, sizeof(T) / sizeof(f32));
  if (!start) return std::unexpected(start.error());
  T value;
  // Copied bytewise because the packed layout promises no alignment for `T`.
  std::memcpy(&value, buffer.data.data() + *start, sizeof(T));
  return value;
}

}  // namespace surface_data_cpp

std::expected<void, VertexFetchError> VertexBuffer::read_f32s(u32 index, VertexAttributeUsage usage,
                                                              std::span<f32> out) const {
  // The length of `out` sets how many floats are read, and `out` is left untouched on failure.
  const auto start = surface_data_cpp::f32s_start(*this, index, usage, out.size());
  if (!start) return std::unexpected(start.error());
  std::memcpy(out.data(), data.data() + *start, out.size_bytes());
  return {};
}

std::expected<void, VertexFetchError> VertexBuffer::write_f32s(u32 index, VertexAttributeUsage usage,
                                                               std::span<const f32> values) {
  // The write does not raise `modifications_counter`; a caller that changes vertices this way has
  // to do so itself, as the normal and tangent passes do.
  const auto start = surface_data_cpp::f32s_start(*this, index, usage, values.size());
  if (!start) return std::unexpected(start.error());
  std::memcpy(data.data() + *start, values.data(), values.size_bytes());
  return {};
}

std::expected<glm::vec2, VertexFetchError> VertexBuffer::read_vec2(u32 index, VertexAttributeUsage usage) const {
  return surface_data_cpp::read_f32_value<glm::vec2>(*this, index, usage);
}

std::expected<glm::vec3, VertexFetchError> VertexBuffer::read_vec3(u32 index, VertexAttributeUsage usage) const {
  return surface_data_cpp::read_f32_value<glm::vec3>(*this, index, usage);
}

std::expected<glm::vec4, VertexFetchError> VertexBuffer::read_vec4(u32 index, VertexAttributeUsage usage) const {
  return surface_data_cpp::read_f32_value<glm::vec4>(*this, index, usage);
}

std::span<const VertexAttributeDescriptor> StaticVertex::layout() { return surface_data_cpp::kStaticLayout; }
std::span<const VertexAttributeDescriptor> AnimatedVertex::layout() { return surface_data_cpp::kAnimatedLayout; }
std::span<const VertexAttributeDescriptor> position_only_layout() { return surface_data_cpp::kPositionLayout; }

// ---- Half floats ---------------------------------------------------------------------------------

u16 f32_to_f16(f32 value) {
  const u32 bits = std::bit_cast<u32>(value);
  // Moves the sign from bit 31 to bit 15. It is kept on each path below, so negative zero
  // survives.
  const u32 sign = (bits >> 16) & 0x8000u;
  const u32 exponent = (bits >> 23) & 0xFFu;
  u32 mantissa = bits & 0x7FFFFFu;
  // Infinity stays infinity. For a NaN, bit 0x200 is forced on, because a payload held only in the
  // 13 dropped bits would otherwise leave a zero mantissa, which means infinity.
  if (exponent == 0xFF) return static_cast<u16>(sign | 0x7C00u | (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u));
  // Swaps the f32 exponent bias of 127 for the half's 15: 1.0 has exponent 127, which becomes 15
  // and ends up as 0x3C00.
  const i32 half_exponent = static_cast<i32>(exponent) - 127 + 15;
  // Magnitudes from 65536 up do not fit and become infinity: 65536 has exponent 143, which gives
  // 31.
  if (half_exponent >= 0x1F) return static_cast<u16>(sign | 0x7C00u);
  if (half_exponent <= 0) {
    // Subnormal half (or zero): shift the implicit bit in and round to nearest even.
    if (half_exponent < -10) return static_cast<u16>(sign);
    // Magnitudes below 2^-25 have already returned as signed zero. The bit a normal f32 leaves
    // implicit has to be written out here, since a subnormal half has none.
    mantissa |= 0x800000u;
    // The smaller the exponent, the further the mantissa moves down. For 2^-15 the half exponent
    // is 0 and the shift 14, so 0x800000 becomes 0x200, and 512 * 2^-24 is 2^-15 again.
    const u32 shift = static_cast<u32>(14 - half_exponent);
    u32 half_mantissa = mantissa >> shift;
    const u32 remainder = mantissa & ((1u << shift) - 1);
    const u32 halfway = 1u << (shift - 1);
    // A tie goes to the even neighbour: exactly 2^-25 lies halfway between 0 and the smallest half
    // and becomes 0. Rounding 0x3FF up gives 0x400, which is the encoding of the smallest normal
    // half.
    if (remainder > halfway || (remainder == halfway && (half_mantissa & 1u))) ++half_mantissa;
    return static_cast<u16>(sign | half_mantissa);
  }
  u32 half = sign | (static_cast<u32>(half_exponent) << 10) | (mantissa >> 13);
  // These are the 13 bits a half cannot hold, with 0x1000 as their midpoint. 65520 is a tie above
  // the odd 0x7BFF, so it rounds up to 0x7C00, infinity.
  const u32 remainder = mantissa & 0x1FFFu;
  // A carry out of the mantissa moves into the exponent, up to infinity: that is the right result.
  if (remainder > 0x1000u || (remainder == 0x1000u && (half & 1u))) ++half;
  return static_cast<u16>(half);
}

f32 f16_to_f32(u16 bits) {
  const u32 sign = (u32(bits) & 0x8000u) << 16;
  const u32 exponent = (bits >> 10) & 0x1Fu;
  u32 mantissa = bits & 0x3FFu;
  // The payload moves up with the exponent, so infinity stays infinity and a NaN stays a NaN.
  if (exponent == 0x1F) return std::bit_cast<f32>(sign | 0x7F800000u | (mantissa << 13));
  if (exponent == 0) {
    if (mantissa == 0) return std::bit_cast<f32>(sign);
    // Subnormal: normalise.
    i32 e = -1;
    // The mantissa is known to be nonzero, so the loop ends. It shifts until the leading bit
    // reaches the implicit position, with `e` one less than the number of shifts.
    do {
      ++e;
      mantissa <<= 1;
    } while ((mantissa & 0x400u) == 0);
    // 0x0001 needs ten shifts, so `e` is 9 and the exponent 103, which is 2^-24. The leading bit
    // is masked off because it is implicit in an f32.
    return std::bit_cast<f32>(sign | (static_cast<u32>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13));
  }
  // Each half has an exact f32, so nothing is rounded. The subtraction may wrap for exponents
  // below 15, but adding 127 wraps it back: 1 gives 113.
  return std::bit_cast<f32>(sign | ((exponent - 15 + 127) << 23) | (mantissa << 13));
}

// ---- Blend shapes --------------------------------------------------------------------------------

VisitResult BlendShape::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Weight", weight, visitor));
  return torvu::visit("Name", name, visitor);
}

BlendShapeStorageSize blend_shape_storage_size(u32 vertex_count, usize shapes) {
  BlendShapeStorageSize size;
  // Vertices are laid out in rows of at most 512, with one layer per shape. 1000 vertices take 512
  // by 2, and the test for zero width keeps an empty surface from dividing by zero.
  size.width = std::min<u32>(vertex_count, 512);
  size.height = size.width == 0 ? 0 : (vertex_count + size.width - 1) / size.width;
  size.depth = static_cast<u32>(std::min<usize>(shapes, 0xFFFFFFFFu));
  return size;
}

u64 blend_shape_storage_bytes(u32 vertex_count, usize shapes) {
  const BlendShapeStorageSize size = blend_shape_storage_size(vertex_count, shapes);
  // Matches what `from_lists` allocates, 18 bytes a record with the padding of the last row
  // included: 1000 vertices and 3 shapes take 512 * 2 * 3 * 18 = 55296 bytes.
  return u64(size.width) * size.height * size.depth * 18;
}

BlendShapesContainer BlendShapesContainer::from_lists(u32 vertex_count, std::span<const InputBlendShapeData> shapes) {
  constexpr usize kRecordBytes = 18;  // three half-float triples
  const BlendShapeStorageSize size = blend_shape_storage_size(vertex_count, shapes.size());
  const usize layer = usize(size.width) * size.height;
  const usize records = layer * size.depth;
  // Zeroed, so vertices that a shape does not list, and the padding after the last vertex, have no
  // offset.
  std::vector<u8> bytes(records * kRecordBytes, 0);
  for (usize k = 0; k < shapes.size(); ++k) {
    const auto fill = [&](const BlendShapeOffsets& offsets, usize slot) {
      for (const auto& [index, offset] : offsets) {
        // Offsets of vertices the surface does not have would spill into the next shape.
        if (index >= vertex_count) continue;
        // Shapes follow one another in whole layers, padding included. With layers of 1024
        // records, vertex 5 of shape 2 is record 2053, and its normal offset starts at byte 2053 *
        // 18 + 6 = 36960.
        const usize record = k * layer + index;
        std::memcpy(bytes.data() + record * kRecordBytes + slot * 6, offset.data(), 6);
      }
    };
    fill(shapes[k].position_offsets, 0);
    fill(shapes[k].normal_offsets, 1);
    fill(shapes[k].tangent_offsets, 2);
  }

  BlendShapesContainer container;
  // Keeps the input order, so a shape's index in the list is also its layer in the texture.
  for (const InputBlendShapeData& shape : shapes) container.blend_shapes.push_back({shape.initial_weight, shape.shape_name});
  // The width is tripled because a record covers three RGB16F texels of 6 bytes: position, normal
  // and tangent.
  std::optional<Texture> texture = Texture::from_bytes(
      TextureKind{TextureKind::Volume{size.width * 3, size.height, size.depth}}, TexturePixelKind::RGB16F, std::move(bytes));
  // If no texture can be made from the bytes, the shapes are still listed and the storage keeps
  // its default.
  if (texture) container.blend_shape_storage = UntypedResource::new_embedded(std::make_unique<Texture>(std::move(*texture)));
  return container;
}

// ---- Normals and tangents ------------------------------------------------------------------------

std::expected<void, VertexFetchError> SurfaceData::calculate_normals() {
  using surface_data_cpp::finite;
  VertexBuffer& vertices = vertex_buffer;
  // Raised before any check, so the counter moves even when the call fails or there is nothing to
  // do.
  ++vertices.modifications_counter;
  // Comes before the attribute checks: without triangles the call succeeds even if the buffer has
  // no normals.
  if (geometry_buffer.triangles.empty()) return {};
  if (!vertices.attribute(VertexAttributeUsage::Position)) {
    return std::unexpected(VertexFetchError::no_such_attribute(VertexAttributeUsage::Position));
  }
  if (!vertices.attribute(VertexAttributeUsage::Normal)) {
    return std::unexpected(VertexFetchError::no_such_attribute(VertexAttributeUsage::Normal));
  }
  for (const TriangleDefinition& triangle : geometry_buffer.triangles) {
    // A triangle naming a vertex that does not exist is passed over, not treated as an error.
    if (triangle[0] >= vertices.vertex_count || triangle[1] >= vertices.vertex_count ||
        triangle[2] >= vertices.vertex_count) {
      continue;
    }
    glm::vec3 p[3];
    for (usize i = 0; i < 3; ++i) {
      auto read = vertices.read_vec3(triangle[i], VertexAttributeUsage::Position);
      if (!read) return std::unexpected(read.error());
      p[i] = *read;
    }
    // The winding sets the side: corners (0,0,0), (1,0,0), (0,1,0) give a normal along +z.
    const glm::vec3 cross = glm::cross(p[1] - p[0], p[2] - p[0]);
    const f32 length = glm::length(cross);
    // Written as a negation so that a NaN length is caught along with zero. Triangles without area
    // leave their vertices' normals as they were.
    if (!(length > 0.0f) || !std::isfinite(length)) continue;
    const glm::vec3 normal = cross / length;
    if (!finite(normal)) continue;
    for (usize i = 0; i < 3; ++i) {
      // The face normal overwrites what is there and nothing is averaged, so a vertex shared by
      // several triangles ends up with the normal of the last usable one.
      auto written = vertices.write_f32s(triangle[i], VertexAttributeUsage::Normal, std::span<const f32>(&normal.x, 3));
      if (!written) return std::unexpected(written.error());
    }
  }
  return {};
}

namespace surface_data_cpp {

// Reads and writes the attributes tangents need with every check, so that a buffer lacking one
// fails where it always did.
struct CheckedTangentAccess {
  VertexBuffer& buffer;

  // Has the same `read` and `write_tangent` as `DirectTangentAccess`, so the templates below work
  // with either.
  template <class T>
  std::expected<T, VertexFetchError> read(u32 index, VertexAttributeUsage usage) const {
    return read_f32_value<T>(buffer, index, usage);
  }
  std::expected<void, VertexFetchError> write_tangent(u32 index, const f32 (&values)[4]) {
    const auto at = f32s_start(buffer, index, VertexAttributeUsage::Tangent, 4);
    if (!at) return std::unexpected(at.error());
    std::memcpy(buffer.data.data() + *at, values, sizeof(values));
    return {};
  }
};

// A buffer whose every vertex holds the four attributes: checked once, then each access is a
// load at a known offset (the checked reads cost more than the arithmetic).
struct DirectTangentAccess {
  // Points into the buffer's own bytes, so the buffer must not be resized or replaced while an
  // access is in use. Copies of an access refer to the same bytes.
  u8* data = nullptr;
  usize stride = 0;
  usize position = 0;
  usize tex_coord = 0;
  usize normal = 0;
  usize tangent = 0;

  static std::optional<DirectTangentAccess> of(VertexBuffer& buffer) {
    DirectTangentAccess access;
    // Stores the attribute's offset if the attribute exists and its floats end within the vertex.
    // A false result makes `of` give up, and callers then take the checked or serial route.
    const auto offset = [&](VertexAttributeUsage usage, usize floats, usize& out) {
      const auto& attribute = buffer.attribute(usage);
      if (!attribute || attribute->offset + floats * sizeof(f32) > buffer.vertex_size) return false;
      out = attribute->offset;
      return true;
    };
    // The last test covers the whole vertex range at once, which is why later reads need only an
    // index below `vertex_count`.
    if (!offset(VertexAttributeUsage::Position, 3, access.position) ||
        !offset(VertexAttributeUsage::TexCoord0, 2, access.tex_coord) ||
        !offset(VertexAttributeUsage::Normal, 3, access.normal) ||
        !offset(VertexAttributeUsage::Tangent, 4, access.tangent) ||
        usize(buffer.vertex_count) * buffer.vertex_size > buffer.data.size()) {
      return std::nullopt;
    }
    access.data = buffer.data.data();
    access.stride = buffer.vertex_size;
    return access;
  }

  template <class T>
  std::expected<T, VertexFetchError> read(u32 index, VertexAttributeUsage usage) const {
    // Anything other than the position or first texture coordinate is read as the normal, so no
    // other usage may be passed.
    const usize offset = usage == VertexAttributeUsage::Position    ? position
                         : usage == VertexAttributeUsage::TexCoord0 ? tex_coord
                                                                    : normal;
    T value;
    std::memcpy(&value, data + usize(index) * stride + offset, sizeof(T));
    return value;
  }
  std::expected<void, VertexFetchError> write_tangent(u32 index, const f32 (&values)[4]) {
    std::memcpy(data + usize(index) * stride + tangent, values, sizeof(values));
    return {};
  }
};

// The directions of a triangle from its corners (`degenerate` left as it is).
[[gnu::always_inline]] inline void directions_from(const glm::vec3 (&p)[3], const glm::vec2 (&uv)[3],
                                                   TriangleDirections& out) {
  const glm::vec3 e1 = p[1] - p[0];
  const glm::vec3 e2 = p[2] - p[0];
  const glm::vec2 d1 = uv[1] - uv[0];
  const glm::vec2 d2 = uv[2] - uv[0];
  // The inverse of twice the signed area in texture space. Texture coordinates on a line make it
  // infinite, which clears `adds` below.
  const f32 r = 1.0f / (d1.x * d2.y - d2.x * d1.y);
  // With edges (2,0,0) and (0,2,0) mapped to (1,0) and (0,1), `r` is 1, `s` is (2,0,0) and `t` is
  // (0,2,0). Their lengths are kept, so they weigh in the vertex sums.
  out.s = (d2.y * e1 - d1.y * e2) * r;
  out.t = (d1.x * e2 - d2.x * e1) * r;
  // Without area in texture space the direction is undefined: the triangle adds nothing.
  out.adds = std::isfinite(r) && finite(out.s) && finite(out.t);
}

template <class Access>
void warn_degenerate(const TriangleDefinition& triangle, const Access& access);

// `warn` tells of a degenerate triangle at once, before its texture coordinates are read. Inlined
// into the passes, as the code was before it was shared.
template <class Access>
[[gnu::always_inline]] inline std::expected<TriangleDirections, VertexFetchError> directions_of(const TriangleDefinition& triangle, u32 count,
                                                                  const Access& access, bool warn) {
  TriangleDirections out;
  // Such a triangle is returned as the default result, without a read. This relies on `adds` being
  // false by default, because the serial pass indexes its sums with the corners of a triangle that
  // has it set.
  if (triangle[0] >= count || triangle[1] >= count || triangle[2] >= count) return out;
  glm::vec3 p[3];
  glm::vec2 uv[3];
  for (usize i = 0; i < 3; ++i) {
    auto position = access.template read<glm::vec3>(triangle[i], VertexAttributeUsage::Position);
    if (!position) return std::unexpected(position.error());
    p[i] = *position;
  }
  // Only corners at exactly the same position count. The flag serves the warning alone; whether
  // the triangle contributes is decided by `adds`.
  out.degenerate = p[0] == p[1] || p[1] == p[2] || p[0] == p[2];
  if (out.degenerate && warn) warn_degenerate(triangle, access);
  for (usize i = 0; i < 3; ++i) {
    auto coord = access.template read<glm::vec2>(triangle[i], VertexAttributeUsage::TexCoord0);
    if (!coord) return std::unexpected(coord.error());
    uv[i] = *coord;
  }
  directions_from(p, uv, out);
  return out;
}

// The reads are dereferenced unchecked, so this may be called only for a triangle whose three
// positions are known to be readable.
template <class Access>
void warn_degenerate(const TriangleDefinition& triangle, const Access& access) {
  glm::vec3 p[3];
  for (usize i = 0; i < 3; ++i) p[i] = *access.template read<glm::vec3>(triangle[i], VertexAttributeUsage::Position);
  Log::warn(fmt::format("Degenerated triangle found when calculating tangents. Lighting may be incorrect! "
                        "Triangle indices: [{}, {}, {}]. Triangle vertices: [{}, {}, {}] [{}, {}, {}] [{}, {}, {}]",
                        triangle[0], triangle[1], triangle[2], p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z,
                        p[2].x, p[2].y, p[2].z));
}

// Vertex i's tangent and handedness from its normal and the sums of its triangles' directions.
template <class Access>
[[gnu::always_inline]] inline std::expected<void, VertexFetchError> finish_tangent(u32 i, const glm::vec3& t, const glm::vec3& u, Access& access) {
  auto read = access.template read<glm::vec3>(i, VertexAttributeUsage::Normal);
  if (!read) return std::unexpected(read.error());
  glm::vec3 n = *read;
  // A normal with a NaN or infinite part would spoil the tangent, so the y axis stands in for it.
  if (!finite(n)) n = glm::vec3(0.0f, 1.0f, 0.0f);
  // Normals need not be unit (a sphere's are as long as its radius); the tangent is made
  // perpendicular to their direction.
  const f32 n_length = glm::length(n);
  const glm::vec3 unit_n = n_length > 0.0f ? n / n_length : n;
  // Takes away the part of the summed direction that lies along the normal: for normal (0,0,1) and
  // sum (2,0,1) this leaves (2,0,0), and so the tangent (1,0,0).
  glm::vec3 v = t - unit_n * glm::dot(unit_n, t);
  const f32 length = glm::length(v);
  glm::vec3 tangent;
  // Reached when no triangle contributed, or when the sum runs along the normal. Dividing by such
  // a length would give NaN or noise.
  if (length <= 1.1920929e-7f || !std::isfinite(length)) {
    tangent = glm::vec3(0.0f, 1.0f, 0.0f);
  } else {
    tangent = v / length;
  }
  // Only the sign matters, so `n` may keep its length. With normal (0,0,1), `t` (2,0,0) and `u`
  // (0,2,0) the value is 4 and the handedness 1; a mirrored `u` gives -1.
  const f32 side = glm::dot(glm::cross(n, t), u);
  const f32 handedness = std::signbit(side) ? -1.0f : 1.0f;
  const f32 values[4] = {tangent.x, tangent.y, tangent.z, handedness};
  return access.write_tangent(i, values);
}

template <class Access>
std::expected<void, VertexFetchError> calculate_tangents_with(VertexBuffer& vertices,
                                                              const std::vector<TriangleDefinition>& triangles,
                                                              Access access) {
  const u32 count = vertices.vertex_count;
  // One pair of sums per vertex. Corners that share an index share a tangent, while duplicated
  // vertices get separate ones.
  std::vector<glm::vec3> t_sum(count, glm::vec3(0.0f));
  std::vector<glm::vec3> u_sum(count, glm::vec3(0.0f));
  for (const TriangleDefinition& triangle : triangles) {
    // Tested inside the loop, so a mesh without triangles does not fail for lacking positions and
    // goes straight to the finishing pass.
    if (!vertices.attribute(VertexAttributeUsage::Position)) {
      return std::unexpected(VertexFetchError::no_such_attribute(VertexAttributeUsage::Position));
    }
    const auto directions = directions_of(triangle, count, access, true);
    if (!directions) return std::unexpected(directions.error());
    if (!directions->adds) continue;
    for (usize i = 0; i < 3; ++i) {
      t_sum[triangle[i]] += directions->s;
      u_sum[triangle[i]] += directions->t;
    }
  }

  // Raised only once the sums are done: an error before this point has written nothing.
  ++vertices.modifications_counter;
  for (u32 i = 0; i < count; ++i) {
    if (auto finished = finish_tangent(i, t_sum[i], u_sum[i], access); !finished) return finished;
  }
  return {};
}

// Triangles a job takes.
constexpr usize kTangentRange = usize(1) << 13;
// At least this many vertices a summing job: each goes over every triangle.
constexpr usize kMinSumVertices = usize(1) << 12;
// Below this many triangles the pool is not woken.
constexpr usize kSharedTangentTriangles = usize(1) << 14;

}  // namespace surface_data_cpp

std::expected<void, VertexFetchError> SurfaceData::calculate_tangents() {
  // Direct access is an option only when all four attributes are present. The checked version
  // still reports the precise error for buffers that lack one.
  if (const auto direct = surface_data_cpp::DirectTangentAccess::of(vertex_buffer)) {
    return surface_data_cpp::calculate_tangents_with(vertex_buffer, geometry_buffer.triangles, *direct);
  }
  return surface_data_cpp::calculate_tangents_with(vertex_buffer, geometry_buffer.triangles,
                                                   surface_data_cpp::CheckedTangentAccess{vertex_buffer});
}

TriangleDirections triangle_directions(const glm::vec3 (&positions)[3], const glm::vec2 (&tex_coords)[3]) {
  TriangleDirections out;
  // Sets the flag but logs nothing; `calculate_tangents` warns when it goes through the pieces.
  // Sharing `directions_from` keeps results worked out ahead equal to those made there.
  out.degenerate = positions[0] == positions[1] || positions[1] == positions[2] || positions[0] == positions[2];
  surface_data_cpp::directions_from(positions, tex_coords, out);
  return out;
}

std::expected<void, VertexFetchError> calculate_tangents(SurfaceData& data, TaskPool* pool) {
  return calculate_tangents(data, pool, std::span<const TangentPiece>());
}

std::expected<void, VertexFetchError> calculate_tangents(SurfaceData& data, TaskPool* pool,
                                                         std::span<const TangentPiece> pieces) {
  using namespace surface_data_cpp;
  const std::vector<TriangleDefinition>& triangles = data.geometry_buffer.triangles;
  const auto direct = DirectTangentAccess::of(data.vertex_buffer);
  // The serial route ignores the given pieces and works the directions out again.
  if (pool == nullptr || !direct || triangles.size() < kSharedTangentTriangles) return data.calculate_tangents();
  // The directions are worked out apart, then summed in triangle order, so every sum is the one
  // the serial pass makes.
  const u32 count = data.vertex_buffer.vertex_count;
  usize given = 0;
  for (const TangentPiece& piece : pieces) given += piece.directions.size();
  std::vector<TriangleDirections> worked_out;
  TangentPiece whole;
  // Pieces are used only if together they hold one direction per triangle; otherwise they are
  // dropped and the directions computed here. 20000 triangles make (20000 + 8191) / 8192 = 3 jobs.
  if (given != triangles.size()) {
    worked_out.resize(triangles.size());
    const usize triangle_ranges = (triangles.size() + kTangentRange - 1) / kTangentRange;
    // Each job writes only its own stretch of `worked_out`, so no lock is needed.
    run_pool_jobs(pool, triangle_ranges, [&](usize r) {
      const usize end = std::min(triangles.size(), (r + 1) * kTangentRange);
      // Direct reads never fail.
      for (usize i = r * kTangentRange; i < end; ++i) worked_out[i] = *directions_of(triangles[i], count, *direct, false);
    });
    // `whole` keeps its default `lowest` and `highest`, which have to span all vertices, or the
    // test in `for_each_direction` would skip it.
    whole.directions = worked_out;
    pieces = std::span<const TangentPiece>(&whole, 1);
  }
  // The directions of the pieces that may name a vertex in [first, end), with the triangles they
  // belong to, in triangle order.
  const auto for_each_direction = [&](u32 first, u32 end, auto&& visit) {
    // `k` runs through the triangle list in step with the pieces, so they must come in triangle
    // order. A skipped piece still has to advance it, or later directions would be paired with the
    // wrong triangles.
    usize k = 0;
    for (const TangentPiece& piece : pieces) {
      if (piece.highest < first || piece.lowest >= end) {
        k += piece.directions.size();
        continue;
      }
      for (const TriangleDirections& d : piece.directions) visit(triangles[k++], d);
    }
  };
  // Runs on the calling thread before the jobs, so warnings come in triangle order. The position
  // read is unchecked, so a given piece may set `degenerate` only on triangles whose indices
  // exist.
  for_each_direction(0, ~u32(0), [&](const TriangleDefinition& triangle, const TriangleDirections& d) {
    if (d.degenerate) warn_degenerate(triangle, *direct);
  });
  ++data.vertex_buffer.modifications_counter;
  // Each job sums the directions of its own vertices over every triangle in triangle order, so
  // every sum has the serial pass's bits, then finishes those vertices' tangents.
  const usize vertex_ranges = std::clamp<usize>(usize(count) / kMinSumVertices, 1, pool->thread_count() + 1);
  // 20000 vertices give 20000 / 4096 = 4 jobs if the pool allows as many. Each one walks all
  // pieces that may touch its vertices, so more jobs also mean more repeated walking.
  run_pool_jobs(pool, vertex_ranges, [&](usize r) {
    // The product is widened before the division, and neighbours share a bound, so no vertex is
    // missed or done twice: 10001 vertices in two jobs split into 0 to 5000 and 5000 to 10001.
    const u32 first = static_cast<u32>(usize(count) * r / vertex_ranges);
    const u32 end = static_cast<u32>(usize(count) * (r + 1) / vertex_ranges);
    const u32 span = end - first;
    std::vector<glm::vec3> t_sum(span, glm::vec3(0.0f));
    std::vector<glm::vec3> u_sum(span, glm::vec3(0.0f));
    for_each_direction(first, end, [&](const TriangleDefinition& triangle, const TriangleDirections& d) {
      if (!d.adds) return;
      for (usize i = 0; i < 3; ++i) {
        // Unsigned: vertices below `first` wrap past `span` too.
        const u32 v = triangle[i] - first;
        // With `first` 5000, vertex 4999 becomes 4294967295 and is left to the job that owns it.
        if (v >= span) continue;
        t_sum[v] += d.s;
        u_sum[v] += d.t;
      }
    });
    // A copy, because `*direct` is const and writing is not. Jobs write only the tangents of their
    // own vertices and read only normals here, so they do not disturb one another.
    DirectTangentAccess access = *direct;
    // The result can be dropped because direct reads and writes have no failing path.
    for (u32 i = first; i < end; ++i) (void)finish_tangent(i, t_sum[i - first], u_sum[i - first], access);
  });
  return {};
}

}  // namespace torvu
