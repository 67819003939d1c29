#pragma once

// The 3D adapter's queries in native terms: ray and shape casts over the bodies' colliders.
#include <optional>
#include <vector>

#include "bullet_world.hpp"
#include "torvu-impl/physics/cast.hpp"

namespace torvu::physics {

struct RayHit {
  const ColliderRecord* collider = nullptr;
  f32 toi = 0.0f;
  glm::vec3 normal{0.0f};
  FeatureId feature;
};

// Every collider the ray (origin, unit or zero direction) hits within `max_len`, solid: an origin
// inside a convex collider is a hit at 0. Colliders that fail the group test take no part.
void ray_query(const NativeWorld::Engine& engine, const glm::vec3& origin, const glm::vec3& direction, f32 max_len,
               InteractionGroups groups, FunctionRef<void(const RayHit&)> on_hit);

struct ShapeQueryFilter {
  u32 flags = 0;
  std::optional<InteractionGroups> groups;
  NativeHandle exclude_collider;
  NativeHandle exclude_body;
  std::optional<FunctionRef<bool(const ColliderRecord&)>> predicate;
  // See ShapeCastFilter::penetration_depth.
  bool penetration_depth = true;
};

struct ShapeHit {
  const ColliderRecord* collider = nullptr;
  f32 toi = 0.0f;
  glm::vec3 point_on_shape{0.0f};
  glm::vec3 point_on_collider{0.0f};
  glm::vec3 normal_on_shape{0.0f};
  glm::vec3 normal_on_collider{0.0f};
  CastStatus status = CastStatus::Converged;
};

// The first collider that the convex `shape` at `pose`, moving with `velocity`, touches before
// `max_toi`. Overlapping at the start is a hit at 0 with the penetrating status; unless
// `stop_at_penetration` is set, only while the motion goes further into the collider.
std::optional<ShapeHit> shape_query(const NativeWorld::Engine& engine, const NativeShape::Engine& shape,
                                    const Isometry& pose, const glm::vec3& velocity, f32 max_toi,
                                    bool stop_at_penetration, const ShapeQueryFilter& filter);

// The candidates of shape casts inside a box, found once: the colliders that pass a filter and
// meet the box, in the order the casts meet them, and the triangles of their meshes that meet it.
// Valid while no collider moves or changes.
struct ShapeRegion {
  struct Candidate {
    const ColliderRecord* collider = nullptr;
    const btCollisionShape* shape = nullptr;
    btTransform pose = btTransform::getIdentity();
    btTransform to_local = btTransform::getIdentity();  // the inverse of `pose`
    btVector3 low{0, 0, 0}, high{0, 0, 0};  // its bounds in the world
    bool mesh = false;
    u32 first_triangle = 0, triangle_count = 0;
    // A mesh's share of every unturned upright cylinder's sweep set-up: the turn into its frame
    // (`to_local`'s basis times the identity), and whether that turn is none.
    btMatrix3x3 upright_basis = btMatrix3x3::getIdentity();
    bool upright_straight = true;
    // A mesh whose frame is the world's: boxes go into it unturned and unmoved.
    bool identity_frame = false;
  };
  struct Triangle {
    btVector3 corners[3];
    btVector3 low, high;
    // Its plane, found once for all the casts through the region: the squared length of the
    // corners' cross product and, when that is not too small, the unit normal it gives.
    f32 area2 = 0.0f;
    btVector3 normal{0, 0, 0};
  };  // in the mesh's frame
  btVector3 low{0, 0, 0}, high{0, 0, 0};
  bool prepared = false;
  // Without a predicate: for the casts that leave the region.
  ShapeQueryFilter filter;
  std::vector<Candidate> candidates;
  std::vector<Triangle> triangles;
};

// The filter takes no predicate.
void prepare_shape_region(const NativeWorld::Engine& engine, const glm::vec3& low, const glm::vec3& high,
                          const ShapeQueryFilter& filter, ShapeRegion& region);
// See ShapeCastRegion::meets.
bool region_meets(const ShapeRegion& region, const glm::vec3& low, const glm::vec3& high);
// `shape_query` with the region's filter through its candidates, to the bit what that finds; a
// cast whose swept box leaves the region (or one through an unprepared region) is `shape_query`.
std::optional<ShapeHit> shape_query_in(const NativeWorld::Engine& engine, const ShapeRegion& region,
                                       const NativeShape::Engine& shape, const Isometry& pose,
                                       const glm::vec3& velocity, f32 max_toi, bool stop_at_penetration);

}  // namespace torvu::physics
