#pragma once

// The triangles of a mesh collider held for ray casts: the first triangle a ray meets, found
// through a tree over the triangles that shrinks the ray as it finds hits.
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-impl/physics/ray_tree.hpp"

namespace torvu::physics {

class RayMesh {
 public:
  struct Triangle {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    glm::vec3 c{0.0f};
    // Reported with a hit: the triangle's place in the mesh.
    u32 index = 0;
  };
  struct Hit {
    // In units of the ray's direction.
    f32 toi = 0.0f;
    // Unit length, on the side of the triangle where the ray starts.
    glm::vec3 normal{0.0f};
    u32 triangle = 0;
  };

  RayMesh() = default;
  explicit RayMesh(std::vector<Triangle> triangles);

  // The nearest triangle that the ray crosses within (0, max_toi). Triangles count from both
  // sides, their edges within a small tolerance; a ray that starts in a triangle's plane does not
  // meet it, nor does one meet a triangle without area. Of two hits at the same distance, the
  // first found is kept.
  std::optional<Hit> first_hit(const glm::vec3& origin, const glm::vec3& direction, f32 max_toi) const;
  // The same, for a ray already made ready (its origin in the mesh's frame).
  std::optional<Hit> first_hit(const RayProbe& ray, const glm::vec3& direction, f32 max_toi) const;

  usize triangle_count() const { return triangles_.size(); }

 private:
  struct Prepared {
    glm::vec3 a, b, c;
    // Not unit length: the cross product of the edges from `a`.
    glm::vec3 normal;
    f32 normal_length2;
    u32 index;
  };
  RayTree tree_;
  // In the tree's item order.
  std::vector<Prepared> triangles_;
};

}  // namespace torvu::physics
