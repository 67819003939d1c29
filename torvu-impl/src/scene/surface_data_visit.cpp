// The saved forms of the buffers and of surface data, the checks of read buffers, appends, the
// geometry transform and the `.surface` file.
#include <cstring>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/surface_data.hpp"

#include <algorithm>
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

namespace surface_data_visit_cpp {

VisitResult visit_attribute(std::string_view name, VertexAttribute& a, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // `Count` (22) is read as stored; the buffer check refuses it afterwards.
  TORVU_VISIT_TRY(visit_enum_id("Usage", a.usage, kVertexAttributeUsageCount + 1, "VertexAttributeUsage", visitor));
  TORVU_VISIT_TRY(visit_enum_id("DataType", a.data_type, 4, "VertexAttributeDataType", visitor));
  TORVU_VISIT_TRY(torvu::visit("Size", a.size, visitor));
  TORVU_VISIT_TRY(torvu::visit("Divisor", a.divisor, visitor));
  TORVU_VISIT_TRY(torvu::visit("Offset", a.offset, visitor));
  TORVU_VISIT_TRY(torvu::visit("ShaderLocation", a.shader_location, visitor));
  bool normalized = a.normalized;
  if (torvu::visit("Normalized", normalized, visitor)) a.normalized = normalized;
  return {};
}

// An empty slot is saved as the flag alone, a filled one as the flag and a Data region. A read
// takes a flag other than 0 as filled.
VisitResult visit_optional_attribute(std::string_view name, std::optional<VertexAttribute>& a, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u8 is_some = a ? 1 : 0;
  TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
  if (is_some == 0) {
    if (visitor.is_reading()) a.reset();
    return {};
  }
  // Works on a copy, so the slot changes only after the whole attribute has been visited.
  VertexAttribute value = a.value_or(VertexAttribute{});
  TORVU_VISIT_TRY(visit_attribute("Data", value, visitor));
  a = value;
  return {};
}

}  // namespace surface_data_visit_cpp

// A descriptor carries no offset, so new_with_layout has to derive the offsets and the vertex size
// again, and stored values that differ are refused.
std::expected<void, ValidationError> VertexBuffer::validate() const {
  std::vector<VertexAttributeDescriptor> descriptors;
  descriptors.reserve(dense_layout.size());
  for (const VertexAttribute& a : dense_layout) {
    if (a.usage >= VertexAttributeUsage::Count) return std::unexpected(ValidationError::duplicated_attribute_descriptor());
    descriptors.push_back({a.usage, a.data_type, a.size, a.divisor, a.shader_location, a.normalized});
  }
  // The layout the descriptors make must be the stored one, offsets and all; the bytes are
  // measured against it without copying them.
  auto rebuilt = new_with_layout(descriptors, 0, {});
  if (!rebuilt) return std::unexpected(rebuilt.error());
  if (rebuilt->dense_layout != dense_layout || rebuilt->vertex_size != vertex_size) {
    return std::unexpected(ValidationError::invalid_vertex_size(rebuilt->vertex_size, vertex_size));
  }
  if (rebuilt->sparse_layout != sparse_layout) return std::unexpected(ValidationError::duplicated_attribute_descriptor());
  // Widened before the product: 200000000 vertices of 32 bytes need 6400000000 bytes, more than 32
  // bits can hold. The sizes must match exactly, so a buffer of 0 vertices must hold no bytes.
  const usize expected = usize(vertex_count) * vertex_size;
  if (data.size() != expected) return std::unexpected(ValidationError::invalid_data_size(expected, data.size()));
  return {};
}

// The bytes and the count grow together, which keeps data.size() equal to vertex_count times
// vertex_size, as validate demands.
std::expected<void, ValidationError> VertexBuffer::push_vertex_bytes(std::span<const u8> vertex) {
  if (vertex.size() != vertex_size) return std::unexpected(ValidationError::invalid_vertex_size(vertex_size, vertex.size()));
  data.extend_from_slice(vertex);
  ++vertex_count;
  return {};
}

// One method both saves and loads, so the region and field names are the file format. A load
// overwrites the members one after another and runs validate at the end, when layout, sizes and
// bytes can be compared. After a failed load the buffer may mix old and new values and should be
// dropped, as load_surface does.
VisitResult VertexBuffer::visit(std::string_view name, Visitor& visitor) {
  using namespace surface_data_visit_cpp;
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  {
    auto list = visitor.enter_region("DenseLayout");
    if (!list) return std::unexpected(std::move(list).error());
    u32 length = static_cast<u32>(dense_layout.size());
    TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
    if (visitor.is_reading()) {
      // A vertex has room for at most 255 one-byte attributes; more cannot be a valid layout.
      if (length > 255) return std::unexpected(VisitError::user(fmt::format("Too many vertex attributes: {}", length)));
      dense_layout.assign(length, VertexAttribute{});
    }
    for (usize i = 0; i < dense_layout.size(); ++i) {
      TORVU_VISIT_TRY(visit_attribute(fmt::format("Item{}", i), dense_layout[i], visitor));
    }
  }
  {
    auto array = visitor.enter_region("SparseLayout");
    if (!array) return std::unexpected(std::move(array).error());
    u32 length = static_cast<u32>(sparse_layout.size());
    TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
    // The table has a fixed size, so a longer list would index past its end. A shorter one is
    // accepted: slots beyond it keep their value, and validate then compares the whole table with
    // the rebuilt one.
    if (visitor.is_reading() && length > sparse_layout.size()) {
      return std::unexpected(VisitError::user(
          fmt::format("Not enough space in static array, got {}, needed {}!", length, sparse_layout.size())));
    }
    for (usize i = 0; i < length; ++i) {
      TORVU_VISIT_TRY(visit_optional_attribute(fmt::format("Item{}", i), sparse_layout[i], visitor));
    }
  }
  TORVU_VISIT_TRY(torvu::visit("VertexSize", vertex_size, visitor));
  TORVU_VISIT_TRY(torvu::visit("VertexCount", vertex_count, visitor));
  // The storage has no region of its own: its bytes are the buffer's "Data".
  if (!visitor.is_reading()) {
    TORVU_VISIT_TRY(PodVecView<u8>(data.bytes).visit("Data", visitor));
  } else if (!PodVecView<u8>(data.bytes).visit("Data", visitor)) {
    // Older files hold the bytes as a list of single u8 fields.
    TORVU_VISIT_TRY(torvu::visit("Data", data.bytes, visitor));
  }
  // Both values below are optional in a file: a local takes the read, so a missing field leaves
  // the member unchanged.
  u64 hash = layout_hash;
  if (torvu::visit("LayoutHash", hash, visitor)) layout_hash = hash;
  u64 counter = modifications_counter;
  if (torvu::visit("ModificationsCounter", counter, visitor)) modifications_counter = counter;
  if (visitor.is_reading()) {
    if (auto valid = validate(); !valid) {
      return std::unexpected(VisitError::user(fmt::format("Invalid vertex buffer: {}", valid.error().to_string())));
    }
  }
  return {};
}

// Makes two passes so that a refused list leaves the buffer untouched. With offset 4294967290 the
// limit kMax - offset is 5: index 5 becomes 4294967295 and fits, index 6 makes the call return
// false. Comparing index + offset instead could wrap around and miss the overflow.
bool TriangleBuffer::push_triangles_with_offset(u32 offset, std::span<const TriangleDefinition> list) {
  constexpr u32 kMax = std::numeric_limits<u32>::max();
  for (const TriangleDefinition& t : list) {
    for (const u32 index : t.indices) {
      if (index > kMax - offset) return false;
    }
  }
  // Geometric growth: batches append many small lists, and an exact reserve would copy the whole
  // buffer for each of them.
  const usize needed = triangles.size() + list.size();
  if (needed > triangles.capacity()) triangles.reserve(std::max(needed, 2 * triangles.capacity()));
  for (const TriangleDefinition& t : list) {
    triangles.push_back(TriangleDefinition{{t.indices[0] + offset, t.indices[1] + offset, t.indices[2] + offset}});
  }
  return true;
}

VisitResult TriangleBuffer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Triangles are saved as their raw memory, so a size other than three packed u32 indices would
  // change the file format.
  static_assert(sizeof(TriangleDefinition) == 12);
  std::vector<u8> bytes;
  TORVU_VISIT_TRY(visit_blob_detail::visit_blob("Data", visit_blob_detail::storage_of(triangles), bytes, 1, visitor));
  if (visitor.is_reading()) visit_blob_detail::assign_storage(triangles, bytes);  // whole triangles only
  return {};
}

// The index check needs both buffers, so it comes after them. With 4 vertices the indices 0 to 3
// pass and 4 is refused; without vertices only an empty triangle list loads.
VisitResult SurfaceData::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(vertex_buffer.visit("VertexBuffer", visitor));
  TORVU_VISIT_TRY(geometry_buffer.visit("GeometryBuffer", visitor));
  if (visitor.is_reading()) {
    // Blend shapes are not visited here, so ones left from earlier contents would not belong to
    // the vertices just read.
    blend_shapes_container.reset();
    // Triangles index the vertices directly when drawn and when normals are computed.
    const u32 count = vertex_buffer.vertex_count;
    for (const TriangleDefinition& t : geometry_buffer.triangles) {
      for (const u32 index : t.indices) {
        if (index >= count) {
          return std::unexpected(
              VisitError::user(fmt::format("Triangle index {} is out of bounds of {} vertices", index, count)));
        }
      }
    }
  }
  return {};
}

// The region name must equal the one load_surface visits, or the file can't be read back. The text
// is complete before the file is opened, so a failed conversion leaves an existing file alone.
std::expected<void, io::FileError> SurfaceData::save(const std::filesystem::path& path) {
  Visitor visitor;
  if (auto written = visit("SurfaceData", visitor); !written) {
    return std::unexpected(io::FileError::custom(written.error().to_string()));
  }
  auto text = visitor.try_save_ascii_to_string();
  if (!text) return std::unexpected(io::FileError::custom(text.error().to_string()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text->data(), static_cast<std::streamsize>(text->size()));
  out.close();
  // The stream keeps its failure state, so this one test covers opening, writing and the flush
  // done by close.
  if (!out) return std::unexpected(io::FileError::io(std::make_error_code(std::errc::io_error), path.string()));
  return {};
}

std::expected<void, VertexFetchError> SurfaceData::transform_geometry(const glm::mat4& m) {
  VertexBuffer& vb = vertex_buffer;
  clusters.clear();
  cluster_occluder.reset();
  // Counts as one modification whatever happens.
  struct Counted {
    // The destructor runs at each return below, early and failed ones included, so none of them
    // has to count.
    VertexBuffer& vb;
    ~Counted() { ++vb.modifications_counter; }
  } counted{vb};
  if (usize(vb.vertex_count) * vb.vertex_size == 0) return {};
  // Every attribute is checked before the first vertex changes, so a failure leaves the data whole.
  for (const auto& [usage, floats] : {std::pair{VertexAttributeUsage::Position, 3}, std::pair{VertexAttributeUsage::Normal, 3},
                                      std::pair{VertexAttributeUsage::Tangent, 4}}) {
    // The sizes follow the reads in the vertex loop: three floats for position and normal, four
    // for the tangent. A tangent at offset 32 thus needs a vertex of at least 48 bytes.
    const auto& a = vb.attribute(usage);
    if (!a) return std::unexpected(VertexFetchError::no_such_attribute(usage));
    if (usize(a->offset) + floats * sizeof(f32) > vb.vertex_size) {
      // The needed size is reported as a u8, so it is capped: 250 + 16 gives 255 instead of
      // wrapping to 10.
      return std::unexpected(VertexFetchError::size_mismatch(vb.vertex_size, static_cast<u8>(std::min<usize>(a->offset + floats * 4, 255))));
    }
  }
  const f32 det = glm::determinant(m);
  // The inverse transpose keeps normals perpendicular under uneven scaling: stretching x by 2
  // turns (1, 1, 0) into (0.5, 1, 0). A matrix with determinant 0 has no inverse, so normals and
  // the xyz of tangents become zero instead of infinite or NaN.
  const glm::mat3 normal_matrix = det != 0.0f ? glm::mat3(glm::transpose(glm::inverse(m))) : glm::mat3(0.0f);
  for (u32 i = 0; i < vb.vertex_count; ++i) {
    glm::vec3 p = *vb.read_vec3(i, VertexAttributeUsage::Position);
    const glm::vec4 h = m * glm::vec4(p, 1.0f);
    // The division matters for projective matrices; an affine one gives w = 1, and a w of 0 leaves
    // the point undivided.
    p = h.w != 0.0f ? glm::vec3(h) / h.w : glm::vec3(h);
    (void)vb.write_f32s(i, VertexAttributeUsage::Position, std::span<const f32>(&p.x, 3));
    const glm::vec3 n = normal_matrix * *vb.read_vec3(i, VertexAttributeUsage::Normal);
    (void)vb.write_f32s(i, VertexAttributeUsage::Normal, std::span<const f32>(&n.x, 3));
    const glm::vec4 t = *vb.read_vec4(i, VertexAttributeUsage::Tangent);
    const glm::vec4 moved(normal_matrix * glm::vec3(t), t.w);
    (void)vb.write_f32s(i, VertexAttributeUsage::Tangent, std::span<const f32>(&moved.x, 4));
  }
  return {};
}

}  // namespace torvu
