#pragma once

// Geometry: vertex buffers with their attribute layouts and one index buffer, drawn as
// triangles, lines or points.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-graphics/buffer.hpp"

namespace torvu {

enum class ElementKind : u8 { Triangle, Line, Point };
// 3, 2 and 1 unsigned 32-bit indices.
usize element_index_count(ElementKind kind);

using TriangleIndices = std::array<u32, 3>;
using LineIndices = std::array<u32, 2>;

struct ElementsDescriptor {
  std::variant<std::span<const TriangleIndices>, std::span<const LineIndices>, std::span<const u32>> value{
      std::span<const TriangleIndices>{}};

  static ElementsDescriptor triangles(std::span<const TriangleIndices> v) { return {v}; }
  static ElementsDescriptor lines(std::span<const LineIndices> v) { return {v}; }
  static ElementsDescriptor points(std::span<const u32> v) { return {v}; }
  ElementKind kind() const { return static_cast<ElementKind>(value.index()); }
  usize count() const;
  std::span<const u8> bytes() const;
};

// Bytes: Float 4, UnsignedByte 1, UnsignedShort 2, UnsignedInt 4.
enum class AttributeKind : u8 { Float, UnsignedByte, UnsignedShort, UnsignedInt };
usize attribute_kind_size(AttributeKind kind);

struct AttributeDescriptor {
  u32 location = 0;
  AttributeKind kind = AttributeKind::Float;
  usize component_count = 0;
  bool normalized = false;
  u32 divisor = 0;  // 0 per vertex, n per n instances
};

// Attributes are packed in list order; together they must fit into `element_size`.
struct VertexBufferDescriptor {
  BufferUsage usage = BufferUsage::StaticDraw;
  std::vector<AttributeDescriptor> attributes;
  usize element_size = 0;  // the stride
  std::optional<std::span<const u8>> data;
};

struct GpuGeometryBufferDescriptor {
  std::string name;
  ElementsDescriptor elements;
  BufferUsage element_usage = BufferUsage::StaticDraw;
  std::vector<VertexBufferDescriptor> buffers;
};

class GpuGeometryBufferTrait {
 public:
  virtual ~GpuGeometryBufferTrait() = default;
  // An index beyond the vertex buffers stops the program.
  virtual void set_buffer_data(usize buffer, std::span<const u8> bytes) = 0;
  virtual usize element_count() const = 0;
  // Each stops the program when the geometry holds another element kind.
  virtual void set_triangles(std::span<const TriangleIndices> triangles) = 0;
  virtual void set_lines(std::span<const LineIndices> lines) = 0;
  virtual void set_points(std::span<const u32> points) = 0;
};
using GpuGeometryBuffer = std::shared_ptr<GpuGeometryBufferTrait>;

}  // namespace torvu
