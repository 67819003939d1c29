#pragma once

// The 3D adapter's queries in native terms: ray and shape casts over the bodies' colliders.
#include <optional>

#include "bullet_world.hpp"
#include "torvu-impl/scene/graph/physics/cast.hpp"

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

}  // namespace torvu::physics
