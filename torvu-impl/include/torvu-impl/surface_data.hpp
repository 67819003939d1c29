#pragma once

// The geometry of a mesh surface as far as the scene graph core reads and rewrites it (baked
// lightmaps patch it): a vertex buffer whose layout is a list of typed attributes, a triangle
// buffer, and the shared resource data that holds both. The rendering side extends these
// types with validation, vertex views, the saved form and the surface file.
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-math/triangle_definition.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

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

enum class VertexAttributeDataType : u8 { F32, U32, U16, U8 };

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
};

// The multiply-rotate hash over 64-bit words shared by the layout hash and the lightmap's
// content hash: s = (rotl(s, 5) ^ w) * 0x517cc1b727220a95.
class WordHasher {
 public:
  void write_word(u64 word);
  // Full groups of 8 bytes as little-endian words, then 4 bytes as one word if at least 4
  // remain, then each remaining byte as a word.
  void write_bytes(std::span<const u8> bytes);
  u64 finish() const { return state_; }

 private:
  u64 state_ = 0;
};

class VertexBuffer {
 public:
  // In vertex order (offsets increase).
  std::vector<VertexAttribute> dense_layout;
  // Slot k: the attribute whose usage has index k.
  std::array<std::optional<VertexAttribute>, kVertexAttributeUsageCount> sparse_layout{};
  u8 vertex_size = 0;
  u32 vertex_count = 0;
  std::vector<u8> data;  // vertex_count × vertex_size bytes
  u64 layout_hash = 0;
  u64 modifications_counter = 0;

  // A buffer over `data` with attributes of the given usages, sizes and locations laid out one
  // after the other (offsets computed); the layout hash is computed too.
  static VertexBuffer with_layout(std::span<const VertexAttribute> attributes, u32 vertex_count,
                                  std::vector<u8> data);

  const std::optional<VertexAttribute>& attribute(VertexAttributeUsage usage) const {
    return sparse_layout[static_cast<usize>(usage)];
  }
  // The number of attributes, then usage, data type, size, divisor, offset, shader location and
  // normalized of each, in dense order.
  static u64 compute_layout_hash(std::span<const VertexAttribute> dense_layout);
};

struct TriangleBuffer {
  std::vector<TriangleDefinition> triangles;
  u64 modifications_counter = 0;
};

class SurfaceData final : public ResourceDataOf<SurfaceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("8a23a414-e66d-4e12-9628-92c6ab49c2f0");

  SurfaceData() = default;
  SurfaceData(VertexBuffer vertices, TriangleBuffer triangles)
      : vertex_buffer(std::move(vertices)), geometry_buffer(std::move(triangles)) {}

  VertexBuffer vertex_buffer;
  TriangleBuffer geometry_buffer;

  TORVU_REFLECT(SurfaceData, "torvu_impl::scene::mesh::surface::SurfaceData", "torvu-impl")
};

using SurfaceResource = Resource<SurfaceData>;

}  // namespace torvu
