#pragma once

// The geometry of a native 2D collider, in the collider's own space, before it reaches the
// physics engine. Every factory checks what the engine would choke on (non-finite numbers,
// negative sizes, slivers) and refuses it with an empty result, so nothing built here can stop
// the engine.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"

namespace torvu::dim2::physics {

// Points closer than this are one point to the engine; edges shorter than it carry no shape.
inline constexpr f32 kMinShapeLength = 0.005f;
// The smallest area the engine computes a centroid for, with a margin.
inline constexpr f32 kMinShapeArea = 16.0f * 1.1920929e-7f;

// Whether the engine can make a solid polygon of the triangle: finite corners, no edge shorter
// than kMinShapeLength, and corners that do not lie on one line.
bool is_solid_triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c);

class NativeShape {
 public:
  struct Ball {
    f32 radius = 0.0f;
  };
  struct Cuboid {
    glm::vec2 half_extents{0.0f};
  };
  // The segment from `begin` to `end` grown by `radius`.
  struct Capsule {
    glm::vec2 begin{0.0f};
    glm::vec2 end{0.0f};
    f32 radius = 0.0f;
  };
  struct Segment {
    glm::vec2 begin{0.0f};
    glm::vec2 end{0.0f};
  };
  struct Triangle {
    glm::vec2 a{0.0f};
    glm::vec2 b{0.0f};
    glm::vec2 c{0.0f};
  };
  // The lists as given; triangles without area take no part in collisions.
  struct TriMesh {
    std::vector<glm::vec2> vertices;
    std::vector<std::array<u32, 3>> triangles;
  };
  using Geometry = std::variant<Ball, Cuboid, Capsule, Segment, Triangle, TriMesh>;

  // A radius that is negative or not finite is refused.
  static std::optional<NativeShape> ball(f32 radius);
  // Half extents that are not positive and finite, or that enclose almost no area, are refused.
  static std::optional<NativeShape> cuboid(glm::vec2 half_extents);
  // Refused for a negative radius, and for a zero radius around a segment too short to keep.
  static std::optional<NativeShape> capsule(glm::vec2 begin, glm::vec2 end, f32 radius);
  // Refused when shorter than kMinShapeLength.
  static std::optional<NativeShape> segment(glm::vec2 begin, glm::vec2 end);
  // Refused unless `is_solid_triangle`.
  static std::optional<NativeShape> triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c);
  // Refused when an index lies outside the vertices, a vertex used by a triangle is not finite,
  // or no triangle is solid (an empty list included).
  static std::optional<NativeShape> trimesh(std::vector<glm::vec2> vertices,
                                            std::vector<std::array<u32, 3>> triangles);

  const Geometry& geometry() const { return geometry_; }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&geometry_);
  }

 private:
  explicit NativeShape(Geometry geometry) : geometry_(std::move(geometry)) {}

  Geometry geometry_;
};

// Colliders share their shape with whoever converted it; it never changes once made.
using SharedNativeShape = std::shared_ptr<const NativeShape>;

inline SharedNativeShape share(std::optional<NativeShape> shape) {
  if (!shape) return nullptr;
  return std::make_shared<const NativeShape>(std::move(*shape));
}

}  // namespace torvu::dim2::physics
