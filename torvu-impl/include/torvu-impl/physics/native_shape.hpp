#pragma once

// Shapes as the physics engine holds them: made from engine-neutral descriptions, which they keep
// for queries, tests and debugging. The engine's own shape object stays behind the adapter.
#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace torvu::physics {

// Triangles over a list of vertices.
struct TriMeshData {
  std::vector<glm::vec3> vertices;
  std::vector<std::array<u32, 3>> triangles;
};

// A grid of heights over the XZ plane, centred on the origin, `scale.x` wide and `scale.z` long.
// Row r runs along Z, column c along X; entry (r, c) is at index c × rows + r.
struct HeightFieldData {
  u32 rows = 0;
  u32 cols = 0;
  std::vector<f32> heights;
  glm::vec3 scale{1.0f};
  // One status per cell ((rows - 1) × (cols - 1), column-major like the heights): 0 solid,
  // kHeightFieldCellRemoved a hole. Empty: every cell solid.
  std::vector<u8> cell_status;
};
inline constexpr u8 kHeightFieldCellRemoved = 6;

struct BallDesc {
  f32 radius = 0.5f;
};
// Axis along Y.
struct CylinderDesc {
  f32 half_height = 0.5f;
  f32 radius = 0.5f;
};
// Axis along Y, apex up.
struct ConeDesc {
  f32 half_height = 0.5f;
  f32 radius = 0.5f;
};
struct CuboidDesc {
  glm::vec3 half_extents{0.5f};
};
struct CapsuleDesc {
  glm::vec3 begin{0.0f};
  glm::vec3 end{0.0f, 1.0f, 0.0f};
  f32 radius = 0.5f;
};
struct SegmentDesc {
  glm::vec3 begin{0.0f};
  glm::vec3 end{0.0f, 1.0f, 0.0f};
};
struct TriangleDesc {
  glm::vec3 a{0.0f};
  glm::vec3 b{1.0f, 0.0f, 0.0f};
  glm::vec3 c{0.0f, 0.0f, 1.0f};
};
// Convex pieces, each the hull of its points.
struct CompoundDesc {
  std::vector<std::vector<glm::vec3>> pieces;
};

using ShapeDescription = std::variant<BallDesc, CylinderDesc, ConeDesc, CuboidDesc, CapsuleDesc, SegmentDesc,
                                      TriangleDesc, TriMeshData, HeightFieldData, CompoundDesc>;

class NativeShape;
using SharedShape = std::shared_ptr<NativeShape>;

class NativeShape {
 public:
  // Sizes must be finite and not negative (a negative zero counts as negative): none otherwise.
  static std::optional<SharedShape> ball(f32 radius);
  static std::optional<SharedShape> cylinder(f32 half_height, f32 radius);
  static std::optional<SharedShape> cone(f32 half_height, f32 radius);
  static std::optional<SharedShape> cuboid(glm::vec3 half_extents);
  static std::optional<SharedShape> capsule(glm::vec3 begin, glm::vec3 end, f32 radius);
  static std::optional<SharedShape> segment(glm::vec3 begin, glm::vec3 end);
  static std::optional<SharedShape> triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
  // Refused without triangles, with an index past the vertices or a vertex that is not finite.
  static std::optional<SharedShape> trimesh(TriMeshData data);
  // Refused below 2 × 2 heights, with a matrix or status list of the wrong size, or values that
  // are not finite.
  static std::optional<SharedShape> height_field(HeightFieldData data);
  // Convex pieces covering the mesh; refused like a triangle mesh.
  static std::optional<SharedShape> convex_decomposition(const TriMeshData& data);

  NativeShape(const NativeShape&) = delete;
  NativeShape& operator=(const NativeShape&) = delete;
  ~NativeShape();

  const ShapeDescription& description() const { return description_; }
  // Ball to triangle and compounds of convex pieces; not triangle meshes or height fields.
  bool is_convex() const;

  // The adapter's part (the engine's shape objects).
  struct Engine;
  const Engine& engine() const { return *engine_; }

 private:
  explicit NativeShape(ShapeDescription description);
  static std::optional<SharedShape> make(ShapeDescription description);

  ShapeDescription description_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace torvu::physics
