#pragma once

// Questions the game asks the 3D world: which colliders a ray hits, and where a moving shape
// first touches one. Answers name scene nodes, never native objects.
//
// Convex colliders are solid: a ray or a shape that starts inside one meets it at once. Triangle
// meshes and height fields are surfaces only: a ray from inside a closed mesh meets its far side.
#include <limits>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-impl/physics/collider/interaction_groups.hpp"

namespace torvu {

class Node;
class Collider;

struct RayCastOptions {
  glm::vec3 ray_origin{0.0f};
  // Need not be unit length.
  glm::vec3 ray_direction{0.0f};
  // The farthest distance along the normalised direction at which hits count.
  f32 max_len = std::numeric_limits<f32>::max();
  InteractionGroups groups;
  // Sort the hits by distance (ties keep their order).
  bool sort_results = false;
};

// The part of a shape that was hit: the triangle of a triangle mesh or height field; unknown on
// convex shapes.
enum class FeatureKind : u8 { Vertex = 0, Edge = 1, Face = 2, Unknown = 3 };
struct FeatureId {
  FeatureKind kind = FeatureKind::Unknown;
  u32 index = 0;
  friend bool operator==(const FeatureId&, const FeatureId&) = default;
};

// One ray hit.
struct Intersection {
  Handle<Node> collider;
  // The surface normal at the hit; zero for a ray that starts inside the collider.
  glm::vec3 normal{0.0f};
  glm::vec3 position{0.0f};
  FeatureId feature;
  // Distance from the origin along the normalised direction.
  f32 toi = 0.0f;
};

// The bits of `ShapeCastFilter::flags`.
namespace query_filter_flags {
// Colliders on Static bodies.
inline constexpr u32 kExcludeFixed = 1;
inline constexpr u32 kExcludeKinematic = 2;
inline constexpr u32 kExcludeDynamic = 4;
inline constexpr u32 kExcludeSensors = 8;
// Colliders that are not sensors.
inline constexpr u32 kExcludeSolids = 16;
}  // namespace query_filter_flags

struct ShapeCastFilter {
  // Whether the collider may be hit.
  std::optional<FunctionRef<bool(Handle<Node>, const Collider&)>> predicate;
  u32 flags = 0;
  // Absent: collision groups are not tested.
  std::optional<InteractionGroups> groups;
  // A collider node (that collider is skipped) or a rigid-body node (all its colliders are).
  std::optional<Handle<Node>> exclude;
  // Off, a cast that stops at penetration reports a start inside a collider without searching
  // for its depth (the costly part) where the shapes' cores overlap: the normals are then zero
  // and both points the shape's position. It also counts a start inside that the depth search
  // could not measure, which it otherwise leaves out.
  bool penetration_depth = true;
};

enum class CastStatus : u8 {
  // The search stopped at its iteration limit; `toi` is a lower bound.
  OutOfIterations = 0,
  // The shapes touch at `toi` (closer than a tenth of a millimetre), never past it.
  Converged = 1,
  // The distance query gave up on the way; `toi` is still no later than the first contact.
  Failed = 2,
  // The shapes already overlap at the start: `toi` is 0, the points are the deepest point of the
  // shape and the nearest point of the collider's surface, and the collider's normal points the
  // way out.
  PenetratingOrWithinTargetDist = 3,
};

namespace physics {
struct ShapeRegion;
}

// Shape casts confined to a box, prepared once (`PhysicsWorld::prepare_shape_casts`): the
// colliders that pass the filter and meet the box, and the triangles of their meshes that do, are
// found then, and each cast through the region tests only those. A cast through it finds, to the
// bit, what the same cast with the same filter finds on its own, for as long as no collider moves
// or changes; one whose swept box leaves the region is cast on its own. Kept from one preparation
// to the next, it allocates only while growing.
class ShapeCastRegion {
 public:
  ShapeCastRegion();
  ~ShapeCastRegion();
  ShapeCastRegion(ShapeCastRegion&&) noexcept;
  ShapeCastRegion& operator=(ShapeCastRegion&&) noexcept;
  ShapeCastRegion(const ShapeCastRegion&) = delete;
  ShapeCastRegion& operator=(const ShapeCastRegion&) = delete;

  // Whether any of the region's candidates may reach into the box: the bounds of a convex
  // collider or of a mesh triangle meet it; true for an unprepared region or a box beyond it.
  // Nothing outside these can be met inside the box, by a shape or by a ray that passes the
  // region's filter.
  bool meets(const glm::vec3& low, const glm::vec3& high) const;

  physics::ShapeRegion& native() { return *region_; }
  const physics::ShapeRegion& native() const { return *region_; }

 private:
  std::unique_ptr<physics::ShapeRegion> region_;
};

// The first hit of a shape cast. Points and normals are in world space at the time of impact.
struct ShapeCastResult {
  Handle<Node> collider;
  // The shape touches after moving by toi × its velocity.
  f32 toi = 0.0f;
  glm::vec3 point_on_shape{0.0f};
  glm::vec3 point_on_collider{0.0f};
  glm::vec3 normal_on_shape{0.0f};
  glm::vec3 normal_on_collider{0.0f};
  CastStatus status = CastStatus::Converged;

  friend bool operator==(const ShapeCastResult&, const ShapeCastResult&) = default;
};

}  // namespace torvu
