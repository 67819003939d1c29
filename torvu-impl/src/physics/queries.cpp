// Ray and shape casts of the 3D adapter, done here rather than by the engine's own queries: the
// engine's rays are not solid and name bodies rather than colliders inside them, and its convex
// sweeps give neither the witness point on the moving shape nor the overlap status at the start.
#include "queries.hpp"

#include "torvu-impl/physics/cast_culling.hpp"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

namespace torvu::physics {

namespace queries_cpp {

bool all_finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The identity to the bit: the turn `to_bt` then makes has no zero of the other sign in it.
bool unturned(const glm::quat& q) {
  return std::bit_cast<u32>(q.x) == 0u && std::bit_cast<u32>(q.y) == 0u && std::bit_cast<u32>(q.z) == 0u &&
         q.w == 1.0f;
}

// ---- Candidates -----------------------------------------------------------------------------------

// Hands each body the ray's box meets to `visit`, as the broad phase finds them.
struct ProxyVisitor final : btBroadphaseRayCallback {
  FunctionRef<void(const btCollisionObject*)> visit;

  // The broad phase walks its trees with the ray's inverse direction, its signs and its length,
  // which the caller has to fill in (left unset they send the walk through garbage indices).
  ProxyVisitor(const btVector3& unit_direction, f32 length, FunctionRef<void(const btCollisionObject*)> v)
      : visit(v) {
    for (int axis = 0; axis < 3; ++axis) {
      const btScalar d = unit_direction[axis];
      m_rayDirectionInverse[axis] = d == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / d;
      m_signs[axis] = m_rayDirectionInverse[axis] < 0.0f ? 1u : 0u;
    }
    m_lambda_max = length;
  }
  bool process(const btBroadphaseProxy* proxy) override {
    visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

struct BoxVisitor final : btBroadphaseAabbCallback {
  FunctionRef<void(const btCollisionObject*)> visit;
  explicit BoxVisitor(FunctionRef<void(const btCollisionObject*)> v) : visit(v) {}
  bool process(const btBroadphaseProxy* proxy) override {
    visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

struct LeafVisitor final : btDbvt::ICollide {
  FunctionRef<void(int)> visit;
  explicit LeafVisitor(FunctionRef<void(int)> v) : visit(v) {}
  void Process(const btDbvtNode* leaf) override { visit(leaf->dataAsInt); }
};

void for_children_in_box(const btCompoundShape& compound, const btVector3& low, const btVector3& high,
                         FunctionRef<void(int)> visit) {
  if (const btDbvt* tree = compound.getDynamicAabbTree(); tree != nullptr && tree->m_root != nullptr) {
    LeafVisitor visitor(visit);
    tree->collideTV(tree->m_root, btDbvtVolume::FromMM(low, high), visitor);
    return;
  }
  for (int i = 0; i < compound.getNumChildShapes(); ++i) visit(i);
}

struct BoxCollector final : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*>* found = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    found->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

struct LeafCollector final : btDbvt::ICollide {
  std::vector<int>* found = nullptr;
  void Process(const btDbvtNode* leaf) override { found->push_back(leaf->dataAsInt); }
};

// The children of a compound whose bounds meet the local box, in child order.
void children_in_box(const btCompoundShape& compound, const btVector3& low, const btVector3& high,
                     std::vector<int>& out) {
  out.clear();
  if (const btDbvt* tree = compound.getDynamicAabbTree(); tree != nullptr && tree->m_root != nullptr) {
    // A body of one child (a player, a prop): the tree's one test, without its walk.
    if (tree->m_root->isleaf()) {
      if (Intersect(tree->m_root->volume, btDbvtVolume::FromMM(low, high))) out.push_back(tree->m_root->dataAsInt);
      return;
    }
    LeafCollector collector;
    collector.found = &out;
    tree->collideTV(tree->m_root, btDbvtVolume::FromMM(low, high), collector);
    std::sort(out.begin(), out.end());
    return;
  }
  for (int i = 0; i < compound.getNumChildShapes(); ++i) out.push_back(i);
}

// The collider record of a compound child (its shape points to it).
const ColliderRecord* collider_of_child(const btCompoundShape& compound, int index) {
  return collider_of_shape(compound.getChildShape(index));
}

// The part [t0, t1] of the ray inside the box, within [0, length].
bool clip_to_box(const btVector3& origin, const btVector3& direction, f32 length, const btVector3& low,
                 const btVector3& high, f32& t0, f32& t1) {
  t0 = 0.0f;
  t1 = length;
  for (int axis = 0; axis < 3; ++axis) {
    const f32 o = origin[axis];
    const f32 d = direction[axis];
    if (std::abs(d) < 1e-12f) {
      if (o < low[axis] || o > high[axis]) return false;
      continue;
    }
    f32 near = (low[axis] - o) / d;
    f32 far = (high[axis] - o) / d;
    if (near > far) std::swap(near, far);
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    if (t0 > t1) return false;
  }
  return true;
}

// ---- Rays -----------------------------------------------------------------------------------------

struct ClosestHit final : btCollisionWorld::RayResultCallback {
  btTransform shape_transform;
  btVector3 normal{0, 0, 0};
  int triangle = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world_space) override {
    if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    normal = normal_in_world_space ? result.m_hitNormalLocal
                                   : shape_transform.getBasis() * result.m_hitNormalLocal;
    triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
    return result.m_hitFraction;
  }
};

// A point inside (or on) a convex shape or one of the convex pieces of a compound.
bool contains(const btCollisionShape* shape, const btTransform& transform, const btVector3& point) {
  if (shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      if (contains(compound->getChildShape(i), transform * compound->getChildTransform(i), point))
        return true;
    return false;
  }
  if (!shape->isConvex()) return false;
  // Shapes without volume contain nothing.
  const int type = shape->getShapeType();
  if (type == TRIANGLE_SHAPE_PROXYTYPE) return false;
  const auto* convex = static_cast<const btConvexShape*>(shape);
  btGjkEpaSolver2::sResults results;
  const btScalar distance = btGjkEpaSolver2::SignedDistance(point, 0.0f, convex, transform, results);
  return distance <= 0.0f;
}

constexpr u32 kMaxRayIterations = 64;
// A ray this close to a convex shape has reached it.
constexpr f32 kRayTolerance = 1e-4f;
constexpr f32 kRayNormalProbe = 1e-3f;

struct ConvexRayHit {
  f32 toi = 0.0f;
  btVector3 normal{0, 0, 0};
};

// The first point of [t0, t1] along the ray that touches a convex shape (its margin included),
// found by stepping the distance to the shape: the distance to a convex set is convex along a
// line, so each step to the root of its tangent stays at or before the surface. The engine's own
// ray test misses rays that start within its tolerance of a rounded surface.
std::optional<ConvexRayHit> march_ray(const btCollisionShape* shape, const btTransform& transform,
                                      const btVector3& origin, const btVector3& direction, f32 t0, f32 t1) {
  if (shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    std::optional<ConvexRayHit> best;
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      auto hit = march_ray(compound->getChildShape(i), transform * compound->getChildTransform(i), origin,
                           direction, t0, best ? best->toi : t1);
      if (hit && (!best || hit->toi < best->toi)) best = hit;
    }
    return best;
  }
  if (!shape->isConvex()) return std::nullopt;
  const auto* convex = static_cast<const btConvexShape*>(shape);
  // Outside the shape, the engine's normal points from the shape towards the point; within its
  // tolerance of the surface it may take the point for inside and turn the normal round.
  const auto outside = [&](const btVector3& point, f32& distance, btVector3& normal) {
    btGjkEpaSolver2::sResults results;
    distance = btGjkEpaSolver2::SignedDistance(point, 0.0f, convex, transform, results);
    if (distance == SIMD_INFINITY || !(distance > 0.0f)) return false;
    normal = results.normal;
    return true;
  };
  btVector3 last_normal(0, 0, 0);
  f32 t = t0;
  for (u32 iteration = 0; iteration < kMaxRayIterations; ++iteration) {
    const btVector3 point = origin + direction * t;
    f32 distance = 0.0f;
    btVector3 normal;
    if (outside(point, distance, normal) && distance > kRayTolerance) {
      last_normal = normal;
      const f32 closing = -direction.dot(normal);
      if (!(closing > 1e-6f)) return std::nullopt;
      t += distance / closing;
      if (t > t1) return std::nullopt;
      continue;
    }
    // Reached: the normal is taken a little way back along the ray, where it is reliable.
    f32 unused;
    if (!outside(point - direction * kRayNormalProbe, unused, normal)) normal = last_normal;
    return ConvexRayHit{t, normal};
  }
  return std::nullopt;
}

std::optional<RayHit> ray_against_collider(const BodyRecord& body, const ColliderRecord& collider,
                                           const btTransform& transform, const btVector3& origin,
                                           const btVector3& direction, f32 length) {
  const btCollisionShape* shape = collider.child_shape();
  const bool convex = collider.shape_engine().convex;
  btVector3 low, high;
  shape->getAabb(transform, low, high);
  const btVector3 slack(kRayTolerance, kRayTolerance, kRayTolerance);
  low -= slack;
  high += slack;
  // Only an origin inside the bounds can be inside the shape.
  const bool in_bounds = origin.x() >= low.x() && origin.y() >= low.y() && origin.z() >= low.z() &&
                         origin.x() <= high.x() && origin.y() <= high.y() && origin.z() <= high.z();
  if (convex && in_bounds && contains(shape, transform, origin)) return RayHit{&collider, 0.0f, {}, {}};
  if (direction.length2() == 0.0f) return std::nullopt;
  f32 t0, t1;
  if (!clip_to_box(origin, direction, length, low, high, t0, t1)) return std::nullopt;
  if (convex) {
    const std::optional<ConvexRayHit> hit = march_ray(shape, transform, origin, direction, t0, t1);
    if (!hit) return std::nullopt;
    RayHit result{&collider, hit->toi, glm::vec3(0.0f), FeatureId{}};
    if (hit->normal.length2() > 0.0f) result.normal = to_glm(hit->normal.normalized());
    return result;
  }
  ClosestHit hit;
  hit.shape_transform = transform;
  const btTransform from(btQuaternion::getIdentity(), origin + direction * t0);
  const btTransform to(btQuaternion::getIdentity(), origin + direction * t1);
  btCollisionWorld::rayTestSingle(from, to, const_cast<btRigidBody*>(body.rigid.get()), shape, transform,
                                  hit);
  if (!hit.hasHit()) return std::nullopt;
  RayHit result{&collider, t0 + hit.m_closestHitFraction * (t1 - t0), glm::vec3(0.0f), FeatureId{}};
  if (hit.normal.length2() > 0.0f) result.normal = to_glm(hit.normal.normalized());
  if (hit.triangle >= 0) result.feature = FeatureId{FeatureKind::Face, static_cast<u32>(hit.triangle)};
  return result;
}

// The ray through a mesh collider's own triangles, in the mesh's frame.
std::optional<RayHit> ray_against_mesh(const ColliderRecord& collider, const RayMesh& mesh,
                                       const btTransform& transform, const btVector3& origin,
                                       const btVector3& direction, f32 length) {
  const btVector3 local_origin = transform.invXform(origin);
  const btVector3 local_direction = direction * transform.getBasis();
  const std::optional<RayMesh::Hit> hit = mesh.first_hit(to_glm(local_origin), to_glm(local_direction), length);
  if (!hit) return std::nullopt;
  const btVector3 normal = transform.getBasis() * to_bt(hit->normal);
  return RayHit{&collider, hit->toi, to_glm(normal.normalized()), FeatureId{FeatureKind::Face, hit->triangle}};
}

// The body's tree of its children's bounds, made when the children changed since the last ray.
const RayTree& ray_tree_of(const NativeWorld::Engine& engine, const BodyRecord& body) {
  if (body.ray_tree_ready.load(std::memory_order_acquire)) return body.ray_tree;
  const std::lock_guard lock(engine.ray_tree_mutex);
  if (!body.ray_tree_ready.load(std::memory_order_relaxed)) {
    const btCompoundShape& compound = *body.compound;
    const auto count = static_cast<usize>(compound.getNumChildShapes());
    std::vector<RayBox> boxes(count);
    body.ray_children.assign(count, {});
    const btVector3 slack(kRayTolerance, kRayTolerance, kRayTolerance);
    for (usize i = 0; i < count; ++i) {
      const btTransform& placement = compound.getChildTransform(static_cast<int>(i));
      btVector3 low, high;
      compound.getChildShape(static_cast<int>(i))->getAabb(placement, low, high);
      boxes[i] = RayBox{to_glm(low - slack), to_glm(high + slack)};
      BodyRecord::RayChild& child = body.ray_children[i];
      child.collider = collider_of_child(compound, static_cast<int>(i));
      if (child.collider != nullptr) child.mesh = child.collider->shape_engine().ray_mesh.get();
      child.unturned = placement.getBasis() == btMatrix3x3::getIdentity();
      child.offset = to_glm(placement.getOrigin());
    }
    body.ray_tree = RayTree(boxes);
    body.ray_tree_ready.store(true, std::memory_order_release);
  }
  return body.ray_tree;
}

}  // namespace queries_cpp

using namespace queries_cpp;

void ray_query(const NativeWorld::Engine& engine, const glm::vec3& origin_in, const glm::vec3& direction_in,
               f32 max_len, InteractionGroups groups, FunctionRef<void(const RayHit&)> on_hit) {
  // A ray that is not finite meets nothing (and would give hits at a distance of NaN).
  if (!all_finite(origin_in) || !all_finite(direction_in) || std::isnan(max_len)) return;
  const btVector3 origin = to_bt(origin_in);
  const btVector3 direction = to_bt(direction_in);
  auto& broadphase = const_cast<btDbvtBroadphase&>(engine.broadphase);
  // Without a direction only the colliders that contain the origin are found.
  f32 length = 0.0f;
  // Each body the broad phase finds, then each of its colliders along the ray, with no list in
  // between: rays are cast many times a tick.
  const auto visit_body = [&](const btCollisionObject* object) {
    const BodyRecord* body = body_of_object(object);
    if (body == nullptr) return;
    const btTransform& body_transform = object->getWorldTransform();
    const auto visit_child = [&](int index) {
      const ColliderRecord* collider = collider_of_child(*body->compound, index);
      if (collider == nullptr || !collider->desc.collision_groups.test(groups)) return;
      const btTransform transform = body_transform * body->compound->getChildTransform(index);
      const RayMesh* mesh = collider->shape_engine().ray_mesh.get();
      // A ray without length only finds the colliders that contain its origin: never a mesh.
      if (mesh != nullptr && length > 0.0f) {
        if (auto hit = ray_against_mesh(*collider, *mesh, transform, origin, direction, length)) on_hit(*hit);
        return;
      }
      if (auto hit = ray_against_collider(*body, *collider, transform, origin, direction, length))
        on_hit(*hit);
    };
    if (length == 0.0f) {
      const btVector3 local = body_transform.invXform(origin);
      for_children_in_box(*body->compound, local, local, visit_child);
      return;
    }
    // Nearer children first, so that sorting the hits has little to do.
    const RayTree& tree = ray_tree_of(engine, *body);
    const glm::vec3 local_direction = to_glm(direction * body_transform.getBasis());
    const RayProbe probe(to_glm(body_transform.invXform(origin)), local_direction);
    tree.walk(probe, length, [&](u32 slot, f32 t_max) {
      const u32 index = tree.items()[slot];
      const BodyRecord::RayChild& child = body->ray_children[index];
      if (child.mesh == nullptr || !child.unturned) {
        visit_child(static_cast<int>(index));
        return t_max;
      }
      // A mesh placed without a turn meets the body's own ray, moved: no set-up of its own.
      if (!child.collider->desc.collision_groups.test(groups)) return t_max;
      if (const auto hit = child.mesh->first_hit(probe.moved_to(probe.origin - child.offset), local_direction, length)) {
        const btVector3 normal = body_transform.getBasis() * to_bt(hit->normal);
        on_hit(RayHit{child.collider, hit->toi, to_glm(normal.normalized()),
                      FeatureId{FeatureKind::Face, hit->triangle}});
      }
      return t_max;
    });
  };
  if (direction.length2() == 0.0f) {
    BoxVisitor visitor(visit_body);
    broadphase.aabbTest(origin, origin, visitor);
    return;
  }
  if (!(max_len >= 0.0f)) return;
  // Only as far as the bounds of everything in the world, so that an endless ray keeps its
  // precision.
  btVector3 low, high;
  broadphase.getBroadphaseAabb(low, high);
  f32 t0, t1;
  if (!clip_to_box(origin, direction, max_len, low, high, t0, t1)) return;
  length = t1;
  if (length == 0.0f) {
    BoxVisitor visitor(visit_body);
    broadphase.aabbTest(origin, origin, visitor);
    return;
  }
  ProxyVisitor visitor(direction, length, visit_body);
  broadphase.rayTest(origin, origin + direction * length, visitor);
}

// ---- Shape casts ------------------------------------------------------------------------------------

namespace queries_cpp {
std::atomic<bool> culling_on{true};
std::atomic<bool> closed_form_on{true};
std::atomic<bool> shared_upright_on{true};
std::atomic<bool> reach_strip_on{true};
}  // namespace queries_cpp

void set_shape_cast_culling(bool on) { culling_on.store(on, std::memory_order_relaxed); }
bool shape_cast_culling() { return culling_on.load(std::memory_order_relaxed); }
void set_closed_form_cylinder_sweeps(bool on) { closed_form_on.store(on, std::memory_order_relaxed); }
bool closed_form_cylinder_sweeps() { return closed_form_on.load(std::memory_order_relaxed); }
void set_shared_upright_sweeps(bool on) { shared_upright_on.store(on, std::memory_order_relaxed); }
bool shared_upright_sweeps() { return shared_upright_on.load(std::memory_order_relaxed); }
void set_reach_strip_test(bool on) { reach_strip_on.store(on, std::memory_order_relaxed); }
bool reach_strip_test() { return reach_strip_on.load(std::memory_order_relaxed); }

namespace queries_cpp {

constexpr u32 kMaxCastIterations = 32;
// Closer than this counts as touching.
constexpr f32 kContactTolerance = 1e-4f;

struct Separation {
  bool valid = false;
  // Negative when the shapes overlap: minus the depth.
  f32 distance = 0.0f;
  // From the collider towards the shape, unit length.
  btVector3 normal{0, 1, 0};
  btVector3 on_shape{0, 0, 0};
  btVector3 on_collider{0, 0, 0};
};

// Closer than this, the cores' witness points no longer give a reliable direction.
constexpr f32 kCoreContact = 1e-5f;

// The engine's distance query measures the shapes' cores, without the rounding margin that
// boxes, cylinders, capsules and balls wear: the margins are taken off here, so that distances,
// witness points and the overlap test are those of the whole shapes.
// Without `depth`, overlapping cores are reported as an overlap of unknown depth: no normal, both
// points at the shape's origin.
Separation separation(const btConvexShape* shape, const btTransform& shape_pose, const btConvexShape* other,
                      const btTransform& other_pose, bool depth = true) {
  btGjkEpaSolver2::sResults results;
  Separation s;
  btVector3 guess = other_pose.getOrigin() - shape_pose.getOrigin();
  if (guess.length2() < 1e-12f) guess = btVector3(1, 0, 0);
  const f32 shape_margin = shape->getMargin();
  const f32 other_margin = other->getMargin();
  if (btGjkEpaSolver2::Distance(shape, shape_pose, other, other_pose, guess, results)) {
    btVector3 normal = results.witnesses[0] - results.witnesses[1];
    const f32 core_distance = normal.length();
    if (core_distance > kCoreContact) {
      normal /= core_distance;
      s.valid = true;
      s.distance = core_distance - shape_margin - other_margin;
      s.normal = normal;
      s.on_shape = results.witnesses[0] - normal * shape_margin;
      s.on_collider = results.witnesses[1] + normal * other_margin;
      return s;
    }
  }
  if (!depth) {
    s.valid = true;
    s.distance = -0.0f;
    s.normal = btVector3(0, 0, 0);
    s.on_shape = s.on_collider = shape_pose.getOrigin();
    return s;
  }
  // The cores touch or overlap: the depth of the whole shapes, margins included.
  if (!btGjkEpaSolver2::Penetration(shape, shape_pose, other, other_pose, guess, results, true)) return s;
  s.valid = true;
  s.distance = std::min(results.distance, 0.0f);
  s.on_shape = results.witnesses[0];
  s.on_collider = results.witnesses[1];
  // The deepest point of the shape lies past the collider's surface: the way out is back from it.
  btVector3 normal = s.on_collider - s.on_shape;
  if (normal.length2() > kCoreContact * kCoreContact) {
    s.normal = normal.normalized();
  } else {
    // Merely touching: the engine's direction, given in the shape's frame.
    normal = shape_pose.getBasis() * results.normal;
    if (normal.length2() > 0.0f) s.normal = normal.normalized();
  }
  return s;
}

ShapeHit make_hit(const ColliderRecord* collider, f32 toi, const Separation& s, CastStatus status) {
  ShapeHit hit;
  hit.collider = collider;
  hit.toi = toi;
  hit.point_on_shape = to_glm(s.on_shape);
  hit.point_on_collider = to_glm(s.on_collider);
  hit.normal_on_collider = to_glm(s.normal);
  hit.normal_on_shape = -hit.normal_on_collider;
  hit.status = status;
  return hit;
}

// What a cast does about a shape that starts inside a collider: a hit at 0 with its depth and way
// out, the same without measuring them, or nothing while the motion leads out of it.
enum class StartInside { StopMeasured, StopUnmeasured, SlideOut };

StartInside start_inside(bool stop_at_penetration, bool measure_depth) {
  if (!stop_at_penetration) return StartInside::SlideOut;
  return measure_depth ? StartInside::StopMeasured : StartInside::StopUnmeasured;
}

// Conservative advancement along a straight motion: the distance of two convex shapes under
// translation is convex in time, so each step to the root of its tangent stays at or before the
// first contact.
std::optional<ShapeHit> cast_pair(const btConvexShape* shape, const btTransform& pose,
                                  const btVector3& velocity, const btConvexShape* other,
                                  const btTransform& other_pose, f32 max_toi, StartInside start,
                                  const ColliderRecord* collider) {
  const bool stop_at_penetration = start != StartInside::SlideOut;
  btTransform at = pose;
  Separation s = separation(shape, at, other, other_pose, start != StartInside::StopUnmeasured);
  // A pair the distance query cannot measure at all is left out rather than reported at 0, where
  // it would hide every real hit.
  if (!s.valid) return std::nullopt;
  if (s.distance <= 0.0f) {
    // Overlapping from the start: moving out (or along the surface) frees the shape unless the
    // caller stops at any penetration. Along means within rounding of the normal's direction.
    if (!stop_at_penetration && velocity.dot(s.normal) >= -1e-6f * velocity.length()) return std::nullopt;
    return make_hit(collider, 0.0f, s, CastStatus::PenetratingOrWithinTargetDist);
  }
  f32 t = 0.0f;
  for (u32 iteration = 0; iteration < kMaxCastIterations; ++iteration) {
    const f32 closing = -velocity.dot(s.normal);
    if (!(closing > 1e-9f)) return std::nullopt;
    if (s.distance <= kContactTolerance) return make_hit(collider, t, s, CastStatus::Converged);
    t += s.distance / closing;
    if (t > max_toi) return std::nullopt;
    at.setOrigin(pose.getOrigin() + velocity * t);
    const Separation next = separation(shape, at, other, other_pose);
    if (!next.valid) return make_hit(collider, t, s, CastStatus::Failed);
    s = next;
    if (s.distance <= kContactTolerance) return make_hit(collider, t, s, CastStatus::Converged);
  }
  return make_hit(collider, t, s, CastStatus::OutOfIterations);
}

// Room for rounding in the swept-cylinder test, well above the contact tolerance: a triangle is
// left out only when it stays clearly farther than that from everywhere the cylinder goes.
constexpr f32 kSweptCylinderSlack = kContactTolerance + 2e-3f;

struct Flat {
  f32 x, z;
};

// The corner after `i` round a polygon of `count` corners. A remainder here was an integer division
// per corner in the closed forms' loops, which run over every triangle a sweep meets.
int next_corner(int i, int count) { return i + 1 < count ? i + 1 : 0; }

f32 cross_2d(Flat o, Flat a, Flat b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); }

// Whether `p` lies outside the convex polygon: on both sides of its edges' lines (on a line counts
// as inside). Fewer than three corners enclose nothing.
bool outside_convex(const Flat* polygon, int count, Flat p) {
  if (count < 3) return true;
  bool left = false, right = false;
  for (int i = 0; i < count; ++i) {
    const f32 side = cross_2d(polygon[i], polygon[next_corner(i, count)], p);
    left = left || side > 0.0f;
    right = right || side < 0.0f;
    // On both sides already: the edges left to test cannot change that.
    if (left && right) return true;
  }
  return false;
}

f32 point_segment_distance2(Flat p, Flat a, Flat b) {
  const f32 ex = b.x - a.x, ez = b.z - a.z;
  const f32 px = p.x - a.x, pz = p.z - a.z;
  const f32 length2 = ex * ex + ez * ez;
  f32 t = length2 > 0.0f ? (px * ex + pz * ez) / length2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const f32 dx = px - t * ex, dz = pz - t * ez;
  return dx * dx + dz * dz;
}

f32 segment_segment_distance2(Flat a, Flat b, Flat p, Flat q) {
  const f32 d1 = cross_2d(a, b, p), d2 = cross_2d(a, b, q);
  const f32 d3 = cross_2d(p, q, a), d4 = cross_2d(p, q, b);
  if (((d1 > 0.0f && d2 < 0.0f) || (d1 < 0.0f && d2 > 0.0f)) &&
      ((d3 > 0.0f && d4 < 0.0f) || (d3 < 0.0f && d4 > 0.0f)))
    return 0.0f;
  return std::min(std::min(point_segment_distance2(a, p, q), point_segment_distance2(b, p, q)),
                  std::min(point_segment_distance2(p, a, b), point_segment_distance2(q, a, b)));
}

// The part of a polygon on the side of a height where `side * (y - level) <= 0`.
int clip_to_height(const btVector3* in, int count, f32 level, f32 side, btVector3* out) {
  if (count == 0) return 0;
  int kept = 0;
  // Each corner's height over the level is found once, as the end of one side and the start of
  // the next.
  const f32 first = side * (in[0].y() - level);
  f32 fa = first;
  for (int i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    const btVector3& a = in[i];
    const btVector3& b = in[last ? 0 : i + 1];
    const f32 fb = last ? first : side * (b.y() - level);
    if (fa <= 0.0f) out[kept++] = a;
    if ((fa < 0.0f && fb > 0.0f) || (fa > 0.0f && fb < 0.0f)) out[kept++] = a + (b - a) * (fa / (fa - fb));
    fa = fb;
  }
  return kept;
}

// Whether a triangle (in the cylinder's frame) stays farther than the slack from everywhere an
// upright cylinder about the origin goes while it moves by `motion`. All of that lies inside the
// heights the cylinder covers on the way, over the strip its disc sweeps: so the triangle is cut to
// those heights and what is left, seen from above, is measured against the path of the disc.
bool clear_of_swept_cylinder(const btVector3 (&corners)[3], f32 radius, f32 half_height,
                             const btVector3& motion) {
  const f32 low = -half_height + std::min(motion.y(), 0.0f) - kSweptCylinderSlack;
  const f32 high = half_height + std::max(motion.y(), 0.0f) + kSweptCylinderSlack;
  btVector3 above[4], cut[5];
  const int above_count = clip_to_height(corners, 3, low, -1.0f, above);
  if (above_count == 0) return true;
  const int count = clip_to_height(above, above_count, high, 1.0f, cut);
  if (count == 0) return true;
  Flat polygon[5];
  for (int i = 0; i < count; ++i) polygon[i] = Flat{cut[i].x(), cut[i].z()};
  const Flat from{0.0f, 0.0f}, to{motion.x(), motion.z()};
  const f32 reach = radius + kSweptCylinderSlack;
  const f32 reach2 = reach * reach;
  for (int i = 0; i < count; ++i)
    if (segment_segment_distance2(from, to, polygon[i], polygon[next_corner(i, count)]) <= reach2)
      return false;
  // Clear of every edge: only a path that lies wholly inside the shadow is left to rule out.
  return outside_convex(polygon, count, from);
}

// ---- Closed-form sweeps of an upright cylinder across its axis ----------------------------------------
//
// The cylinder with its margin is a core cylinder (radius r, half-height h) grown by a ball of the
// margin m: at heights |y| <= h its cross-section is the whole radius R = r + m, above that it
// narrows. Moving horizontally, its first contact with the part of a triangle within |y| <= h is the
// first contact of a disc of radius R with that part seen from above; the rest of the triangle
// within reach, measured with the whole radius too, bounds its own contact from below.

// A triangle nearer than this to the cylinder at the start is left to the distance steps, which
// report it at the start as before.
constexpr f32 kClosedFormStartRoom = 2.0f * kContactTolerance;
// How much earlier (in metres along the motion) the bound from the whole triangle may come than
// the contact of its straight-side part while still counting as the same contact: the two differ
// by rounding when they meet at one point.
constexpr f32 kClosedFormRounding = 1e-5f;

struct DiscContact {
  f32 t = std::numeric_limits<f32>::infinity();
  int edge = -1;
  // Where on the edge, from its first corner (0) to the next (1).
  f32 along = 0.0f;
};

// The first time a disc of each of the radii about `motion * t` meets the polygon's outline, for
// discs clear of the polygon at the start: the sums each radius shares with the others (the
// corners' and sides' own) are done once, those of each radius as for it alone.
template <int N>
void first_disc_contacts(const Flat* polygon, int count, Flat motion, const f32 (&radius)[N], DiscContact (&best)[N]) {
  const f32 speed2 = motion.x * motion.x + motion.z * motion.z;
  f32 radius2[N];
  for (int k = 0; k < N; ++k) {
    best[k] = DiscContact{};
    radius2[k] = radius[k] * radius[k];
  }
  for (int i = 0; i < count; ++i) {
    const Flat a = polygon[i], b = polygon[next_corner(i, count)];
    // Its corner: |motion t - a| = radius, in the form that keeps precision for near starts.
    const f32 towards = motion.x * a.x + motion.z * a.z;
    if (towards > 0.0f) {
      const f32 square = a.x * a.x + a.z * a.z;
      for (int k = 0; k < N; ++k) {
        const f32 outside = square - radius2[k];
        const f32 disc = towards * towards - speed2 * outside;
        if (disc >= 0.0f) {
          const f32 t = outside / (towards + std::sqrt(disc));
          if (t < best[k].t) best[k] = DiscContact{t, i, 0.0f};
        }
      }
    }
    // Its side, reached across the line at the radius.
    const f32 ex = b.x - a.x, ez = b.z - a.z;
    const f32 length2 = ex * ex + ez * ez;
    if (!(length2 > 1e-12f)) continue;
    const f32 off = ex * -a.z - ez * -a.x;  // the start's distance from the line, times its length
    const f32 closing = ex * motion.z - ez * motion.x;
    if (!(off * closing < 0.0f)) continue;
    // The root and where along the side only for a side the disc crosses towards, and a time that
    // beats the best so far.
    const f32 length = std::sqrt(length2);
    for (int k = 0; k < N; ++k) {
      if (!(std::abs(off) > radius[k] * length)) continue;
      const f32 t = (std::abs(off) - radius[k] * length) / std::abs(closing);
      if (!(t < best[k].t)) continue;
      const f32 along = (ex * (motion.x * t - a.x) + ez * (motion.z * t - a.z)) / length2;
      if (along >= 0.0f && along <= 1.0f) best[k] = DiscContact{t, i, along};
    }
  }
}

DiscContact first_disc_contact(const Flat* polygon, int count, Flat motion, f32 radius) {
  const f32 radii[1] = {radius};
  DiscContact best[1];
  first_disc_contacts(polygon, count, motion, radii, best);
  return best[0];
}

// Whether a disc of the radius about the origin stays clear of the polygon.
bool disc_clear_of(const Flat* polygon, int count, f32 radius) {
  const Flat origin{0.0f, 0.0f};
  const f32 radius2 = radius * radius;
  for (int i = 0; i < count; ++i)
    if (point_segment_distance2(origin, polygon[i], polygon[next_corner(i, count)]) <= radius2) return false;
  return outside_convex(polygon, count, origin);
}

struct UprightCylinder {
  f32 radius = 0.0f;       // with the margin
  f32 half_height = 0.0f;  // with the margin
  f32 side_half_height = 0.0f;
  // Whether a triangle's part within reach is held to the strip the disc sweeps before measuring.
  bool reach_strip = true;
};

// A horizontal motion per unit of time with its length and direction, found once for every
// triangle a sweep tests.
struct Across {
  Flat motion{0.0f, 0.0f};
  f32 speed = 0.0f;
  f32 ux = 0.0f, uz = 0.0f;
};

Across across_of(Flat motion) {
  const f32 speed = std::sqrt(motion.x * motion.x + motion.z * motion.z);
  return Across{motion, speed, motion.x / speed, motion.z / speed};
}

// Whether a polygon (seen from above, in the cylinder's frame) lies wholly to one side of the strip
// a disc of radius `room` about the origin sweeps over `length` along the unit direction, behind
// its start or beyond its end, by a margin that grows with the corners' distance from the origin.
// The margin stands well above what rounding can take off the distances the disc's own tests
// measure there (a thousandth of that distance, where their sums lose some ten millionths), so
// that what it leaves out is what those tests find clear.
inline bool beside_strip(const Flat* polygon, int count, f32 ux, f32 uz, f32 room, f32 length) {
  f32 side_low = std::numeric_limits<f32>::infinity(), side_high = -side_low;
  f32 along_low = side_low, along_high = side_high;
  for (int i = 0; i < count; ++i) {
    const Flat p = polygon[i];
    const f32 side = ux * p.z - uz * p.x, along = ux * p.x + uz * p.z;
    side_low = std::min(side_low, side);
    side_high = std::max(side_high, side);
    along_low = std::min(along_low, along);
    along_high = std::max(along_high, along);
  }
  // No corner is farther from the origin than its farthest side and along together.
  const f32 far = std::max(-side_low, side_high) + std::max(-along_low, along_high);
  const f32 reach = room + 1e-3f * (1.0f + far);
  return side_low > reach || side_high < -reach || along_high < -reach || along_low > length + reach;
}

// Whether the rounded rims above and below the straight side of the cylinder about the origin,
// moving horizontally by `motion` per unit of time, may meet the polygon (in its frame, cut to the
// heights in reach, clear of the cylinder at the start) by `limit`. Each rim's band is cut into
// slabs by height, and a slab is met no earlier than a disc of the rim's widest radius in it.
bool rims_may_meet_by(const btVector3* within, int count, const UprightCylinder& c, Flat motion, f32 limit) {
  constexpr int kSlabs = 4;
  const f32 margin = c.half_height - c.side_half_height;
  const f32 core_radius = c.radius - margin;
  const f32 reach = c.half_height + kClosedFormStartRoom;
  for (const f32 side : {1.0f, -1.0f}) {
    btVector3 band[8];
    const int band_count = clip_to_height(within, count, side * c.side_half_height, -side, band);
    if (band_count == 0) continue;
    // From the widest slab, next to the straight side, outwards.
    for (int i = 0; i < kSlabs; ++i) {
      const f32 rise = margin * static_cast<f32>(i) / kSlabs;
      const f32 from = c.side_half_height + rise;
      const f32 to = i + 1 == kSlabs ? reach : c.side_half_height + margin * static_cast<f32>(i + 1) / kSlabs;
      btVector3 inner[8], slab[8];
      const int inner_count = clip_to_height(band, band_count, side * to, side, inner);
      if (inner_count == 0) continue;
      const int slab_count = clip_to_height(inner, inner_count, side * from, -side, slab);
      if (slab_count == 0) continue;
      Flat polygon[8];
      for (int k = 0; k < slab_count; ++k) polygon[k] = Flat{slab[k].x(), slab[k].z()};
      const f32 radius = core_radius + std::sqrt(std::max(margin * margin - rise * rise, 0.0f));
      if (first_disc_contact(polygon, slab_count, motion, radius).t <= limit) return true;
    }
  }
  return false;
}

// Stepped: unsure, and known to be within reach, so that only the distance steps can tell.
enum class ClosedForm { Clear, Hit, Unsure, Stepped };

struct ClosedFormContact {
  f32 toi = 0.0f;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};  // from the triangle towards the cylinder
};

// The first contact before `limit` of the cylinder about the origin, moving horizontally by
// `motion` per unit of time, with a triangle in its frame; Unsure where the closed form cannot
// vouch for it. `limit_is_hit`: the limit is the time of a contact the sweep has already found.
ClosedForm closed_form_contact(const btVector3 (&corners)[3], const UprightCylinder& c, const Across& across,
                               f32 limit, bool limit_is_hit, ClosedFormContact& out) {
  const Flat motion = across.motion;
  const f32 speed = across.speed;
  {
    // Seen from above, wholly to one side of the strip the disc sweeps, behind its start or beyond
    // its end: never within the room of it.
    const f32 ux = across.ux, uz = across.uz;
    const f32 room = c.radius + kClosedFormStartRoom;
    f32 side_low = std::numeric_limits<f32>::infinity(), side_high = -side_low;
    f32 along_low = side_low, along_high = side_high;
    for (const btVector3& p : corners) {
      const f32 side = ux * p.z() - uz * p.x(), along = ux * p.x() + uz * p.z();
      side_low = std::min(side_low, side);
      side_high = std::max(side_high, side);
      along_low = std::min(along_low, along);
      along_high = std::max(along_high, along);
    }
    if (side_low > room || side_high < -room || along_high < -room || along_low > speed * limit + room)
      return ClosedForm::Clear;
  }
  const f32 reach = c.half_height + kClosedFormStartRoom;
  btVector3 below[4], within[5];
  const int below_count = clip_to_height(corners, 3, reach, 1.0f, below);
  if (below_count == 0) return ClosedForm::Clear;
  const int count = clip_to_height(below, below_count, -reach, -1.0f, within);
  if (count == 0) return ClosedForm::Clear;
  Flat polygon[5];
  for (int i = 0; i < count; ++i) polygon[i] = Flat{within[i].x(), within[i].z()};
  // The part within reach may lie clear of the strip where the whole triangle does not: the disc
  // then never comes within the room of it, as the tests below would find at more cost.
  if (c.reach_strip &&
      beside_strip(polygon, count, across.ux, across.uz, c.radius + kClosedFormStartRoom, speed * limit))
    return ClosedForm::Clear;
  if (!disc_clear_of(polygon, count, c.radius + kClosedFormStartRoom)) return ClosedForm::Unsure;
  const f32 radii[2] = {c.radius + kClosedFormStartRoom, c.radius};
  DiscContact reached[2];
  first_disc_contacts(polygon, count, motion, radii, reached);
  // Never within the room of it on the way: the steps would find nothing either.
  if (!(reached[0].t <= limit)) return ClosedForm::Clear;
  const f32 bound = reached[1].t;
  // The whole radius over every height in reach is the widest the cylinder gets: nothing of the
  // triangle is met before that bound. Past a contact already found, the triangle cannot come
  // first, and the sweep keeps that contact (the steps might stop within their tolerance short of
  // this one, which is no nearer). Past the sweep's end, only the steps can say whether they stop
  // within that tolerance before it.
  if (!(bound <= limit)) return limit_is_hit ? ClosedForm::Clear : ClosedForm::Unsure;
  btVector3 lower[8], side[8];
  const int lower_count = clip_to_height(within, count, c.side_half_height, 1.0f, lower);
  const int side_count =
      lower_count == 0 ? 0 : clip_to_height(lower, lower_count, -c.side_half_height, -1.0f, side);
  Flat side_polygon[8];
  for (int i = 0; i < side_count; ++i) side_polygon[i] = Flat{side[i].x(), side[i].z()};
  const DiscContact contact =
      side_count == 0 ? DiscContact{} : first_disc_contact(side_polygon, side_count, motion, c.radius);
  if (!(contact.t <= limit)) {
    // The straight side meets it only after a contact already found: so may the rims, as the
    // widest they get slab by slab tells.
    if (limit_is_hit && !rims_may_meet_by(within, count, c, motion, limit)) return ClosedForm::Clear;
    return ClosedForm::Unsure;
  }
  if ((contact.t - bound) * speed > kClosedFormRounding) return ClosedForm::Unsure;
  const btVector3& a = side[contact.edge];
  const btVector3& b = side[next_corner(contact.edge, side_count)];
  const btVector3 point = a + (b - a) * contact.along;
  const btVector3 normal(motion.x * contact.t - point.x(), 0.0f, motion.z * contact.t - point.z());
  const f32 length = normal.length();
  if (!(length > 0.5f * c.radius)) return ClosedForm::Unsure;
  out = ClosedFormContact{contact.t, point, normal / length};
  return ClosedForm::Hit;
}

// ---- Closed-form sweeps of an upright cylinder along its axis -----------------------------------------
//
// Moving along its axis, the cylinder leads with a flat disc of the core radius r at the whole
// half-height H = h + m, ringed by the rounded band out to R = r + m that falls back to h. Seen from
// above, a triangle that is not steep is a polygon over which its height is linear, so its nearest
// point ahead over a disc lies among its corners inside the disc, where its sides cross the circle,
// and the circle's point farthest back along the height's slope.
// Against the triangle's plane, the first contact is where the core's extreme point in the plane's
// direction, grown by the margin, reaches it: exact wherever that point lies on the triangle. Else
// the nearest point over the disc of R gives a contact no later than the true one and that over the
// disc of r one no earlier; where they agree within half the contact tolerance, the earlier stands
// within that tolerance of the contact, no closer, as the steps' own answer would.

// Steeper than this (the plane's normal this near the horizontal) is left to the distance steps.
constexpr f32 kAxialSteepest = 0.05f;
constexpr f32 kAxialAgreement = 0.5f * kContactTolerance;

// The part of a triangle (seen from above, `ahead` its height along the motion at each corner)
// over a disc about the axis: its nearest and farthest height there and where the nearest is.
struct AxialRange {
  bool meets = false;
  f32 nearest = std::numeric_limits<f32>::infinity();
  f32 farthest = -std::numeric_limits<f32>::infinity();
  Flat at{0.0f, 0.0f};
  bool on_face = false;  // the nearest point inside the triangle, not on its outline
};

struct AxialTriangle {
  Flat flat[3];
  f32 ahead[3];
  // The height along the motion as a linear function of the place: ahead = base + slope · place.
  f32 base = 0.0f;
  Flat slope{0.0f, 0.0f};

  f32 at(Flat p) const { return base + slope.x * p.x + slope.z * p.z; }

  void take(AxialRange& r, Flat p, f32 value, bool face) const {
    r.meets = true;
    if (value < r.nearest) r = AxialRange{true, value, r.farthest, p, face};
    r.farthest = std::max(r.farthest, value);
  }

  AxialRange over_disc(f32 radius) const {
    AxialRange r;
    const f32 radius2 = radius * radius;
    for (int i = 0; i < 3; ++i) {
      const Flat a = flat[i];
      if (a.x * a.x + a.z * a.z <= radius2) take(r, a, ahead[i], false);
      // Where the side crosses the circle: |a + s (b - a)| = radius for s in [0, 1].
      const int j = (i + 1) % 3;
      const Flat b = flat[j];
      const f32 ex = b.x - a.x, ez = b.z - a.z;
      const f32 qa = ex * ex + ez * ez;
      if (!(qa > 1e-12f)) continue;
      const f32 qb = a.x * ex + a.z * ez;
      const f32 qc = a.x * a.x + a.z * a.z - radius2;
      const f32 disc = qb * qb - qa * qc;
      if (!(disc >= 0.0f)) continue;
      const f32 root = std::sqrt(disc);
      for (const f32 s : {(-qb - root) / qa, (-qb + root) / qa}) {
        if (!(s >= 0.0f && s <= 1.0f)) continue;
        take(r, Flat{a.x + s * ex, a.z + s * ez}, ahead[i] + s * (ahead[j] - ahead[i]), false);
      }
    }
    // Inside the outline: the circle's points farthest back and farthest along the slope (the
    // centre where the triangle is level).
    const f32 steepness = std::sqrt(slope.x * slope.x + slope.z * slope.z);
    const Flat back = steepness > 0.0f ? Flat{-radius * slope.x / steepness, -radius * slope.z / steepness}
                                       : Flat{0.0f, 0.0f};
    const Flat front{-back.x, -back.z};
    if (!outside_convex(flat, 3, back)) take(r, back, at(back), true);
    if (!outside_convex(flat, 3, front)) take(r, front, at(front), true);
    return r;
  }
};

// The first contact before `limit` of the cylinder about the origin, moving along its axis by
// `motion` per unit of time, with a triangle in its frame; Unsure where the closed form cannot vouch
// for it.
ClosedForm closed_form_axial_contact(const btVector3 (&corners)[3], const UprightCylinder& c, f32 motion, f32 limit,
                                     ClosedFormContact& out) {
  const f32 sign = motion > 0.0f ? 1.0f : -1.0f;
  const f32 speed = std::fabs(motion);
  AxialTriangle tri;
  for (int i = 0; i < 3; ++i) {
    tri.flat[i] = Flat{corners[i].x(), corners[i].z()};
    tri.ahead[i] = sign * corners[i].y();
  }
  const f32 room_radius = c.radius + kClosedFormStartRoom;
  const f32 room_height = c.half_height + kClosedFormStartRoom;
  // Wholly behind, or nowhere over the disc it sweeps: nothing to meet.
  if (std::max({tri.ahead[0], tri.ahead[1], tri.ahead[2]}) < -room_height) return ClosedForm::Clear;
  if (disc_clear_of(tri.flat, 3, room_radius)) return ClosedForm::Clear;
  btVector3 normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
  normal.normalize();
  // Facing back along the motion, from the triangle towards the cylinder.
  if (sign * normal.y() > 0.0f) normal = -normal;
  const f32 facing = -sign * normal.y();
  if (!(facing >= kAxialSteepest)) return ClosedForm::Unsure;
  // ahead = ahead0 + slope · (place - corner0), with the normal's parts in the motion's frame.
  const f32 nu = -facing;
  tri.slope = Flat{-normal.x() / nu, -normal.z() / nu};
  tri.base = tri.ahead[0] - tri.slope.x * tri.flat[0].x - tri.slope.z * tri.flat[0].z;
  const AxialRange room = tri.over_disc(room_radius);
  if (!room.meets || room.farthest < -room_height) return ClosedForm::Clear;
  // Near or inside at the start, or reaching from behind to ahead: the steps decide.
  if (!(room.nearest > room_height)) return ClosedForm::Unsure;
  if (!((room.nearest - room_height) / speed <= limit)) return ClosedForm::Clear;
  const f32 margin = c.half_height - c.side_half_height;
  const f32 core_radius = c.radius - margin;
  const auto hit = [&](f32 toi, Flat at, f32 ahead, const btVector3& n) {
    if (!(toi <= limit)) return ClosedForm::Unsure;
    out = ClosedFormContact{toi, btVector3(at.x, sign * ahead, at.z), n};
    return ClosedForm::Hit;
  };
  // Against the plane: the core's extreme point towards it (on the rim of its leading disc, or its
  // centre for a level triangle), grown by the margin along the normal.
  {
    const f32 across = std::sqrt(normal.x() * normal.x() + normal.z() * normal.z());
    const f32 to_rim = across > 0.0f ? core_radius / across : 0.0f;
    const Flat touch{-(normal.x() * to_rim + margin * normal.x()), -(normal.z() * to_rim + margin * normal.z())};
    const f32 lead = c.side_half_height + margin * facing;  // its height ahead of the centre
    if (!outside_convex(tri.flat, 3, touch)) {
      const f32 ahead = tri.at(touch);
      return hit((ahead - lead) / speed, touch, ahead, normal);
    }
  }
  const AxialRange whole = tri.over_disc(c.radius);
  const AxialRange core = tri.over_disc(core_radius);
  if (!whole.meets || !core.meets) return ClosedForm::Unsure;
  const f32 early = whole.nearest - c.half_height, late = core.nearest - c.half_height;
  if (!(late - early <= kAxialAgreement)) return ClosedForm::Unsure;
  return hit(early / speed, whole.at, whole.nearest, whole.on_face ? normal : btVector3(0.0f, -sign, 0.0f));
}

// An upright cylinder moving across its axis and a capsule whose axis is parallel to it, in closed
// form: the cores are a cylinder and a segment, and the whole shapes are those with their margins
// around them, so the shapes' separation is that of the cores less the two margins, and their
// first contact is where the axes stand the core's radius plus what the margins leave over the
// vertical gap between the cores apart. Unsure only where the way out is undefined (the axes on
// one line) or the axes are not parallel; with the closed form off, the distance steps decide.
struct CapsuleAgainstCylinder {
  f32 core_radius, core_half;  // of the cylinder
  f32 margin;                  // of the cylinder
  f32 radius;                  // of the capsule
  f32 sx, sz, low, high;       // the capsule's axis in the cylinder's frame at the start
  f32 gap;                     // between the cores' heights

  // The separation with the cylinder's axis at (qx, qz) from the capsule's, in the cylinder's
  // frame at the start; false where the way out is undefined.
  bool measure(f32 qx, f32 qz, Separation& s) const {
    const f32 h = std::sqrt(qx * qx + qz * qz);
    const btVector3 across = h > 0.0f ? btVector3(qx / h, 0.0f, qz / h) : btVector3(0, 0, 0);
    btVector3 on_axis(sx, 0.0f, sz);
    f32 core = 0.0f;
    if (gap == 0.0f) {
      const f32 side = core_radius - h, up = high + core_half, down = core_half - low;
      if (side <= 0.0f || (side <= up && side <= down)) {
        if (!(h > 0.0f)) return false;
        on_axis.setY(0.5f * (std::max(low, -core_half) + std::min(high, core_half)));
        s.normal = across;
        core = -side;
      } else {
        // The segment stands inside the core: out over its top or under its bottom.
        on_axis.setY(up <= down ? high : low);
        s.normal = btVector3(0.0f, up <= down ? 1.0f : -1.0f, 0.0f);
        core = -std::min(up, down);
      }
    } else {
      // Over the top or under the bottom: from the capsule's nearer end to the core's rim.
      const bool above = low > core_half;
      on_axis.setY(above ? low : high);
      const f32 outside = std::max(h - core_radius, 0.0f);
      core = std::sqrt(outside * outside + gap * gap);
      s.normal = (across * outside + btVector3(0.0f, above ? -gap : gap, 0.0f)) / core;
    }
    s.valid = true;
    s.distance = core - margin - radius;
    s.on_collider = on_axis + s.normal * radius;
    s.on_shape = s.on_collider + s.normal * s.distance;
    return true;
  }
};

ClosedForm closed_form_capsule_contact(const btCylinderShape& cylinder, const btTransform& pose,
                                       const btVector3& velocity, const btCapsuleShape& capsule,
                                       const btTransform& capsule_pose, f32 max_toi, bool stop_at_penetration,
                                       Separation& out, f32& toi, CastStatus& status) {
  const int up = capsule.getUpAxis();
  btVector3 half(0, 0, 0);
  half[up] = capsule.getHalfHeight();
  const btVector3 a = pose.invXform(capsule_pose * half);
  const btVector3 b = pose.invXform(capsule_pose * -half);
  const btVector3 axis = a - b;
  const f32 slant = 1e-6f * (std::fabs(axis.y()) + 1e-3f);
  if (std::fabs(axis.x()) > slant || std::fabs(axis.z()) > slant) return ClosedForm::Unsure;
  const btVector3 motion = velocity * pose.getBasis();
  if (motion.y() != 0.0f) return ClosedForm::Unsure;
  const btVector3 extent = cylinder.getHalfExtentsWithoutMargin();
  CapsuleAgainstCylinder pair{extent.x(), extent.y(), cylinder.getMargin(), capsule.getRadius(),
                              0.5f * (a.x() + b.x()), 0.5f * (a.z() + b.z()), std::min(a.y(), b.y()),
                              std::max(a.y(), b.y()), 0.0f};
  pair.gap = std::max({0.0f, pair.low - pair.core_half, -pair.core_half - pair.high});
  const auto to_world = [&](Separation s) {
    s.normal = pose.getBasis() * s.normal;
    s.on_shape = pose * s.on_shape;
    s.on_collider = pose * s.on_collider;
    return s;
  };
  // At the start, as the distance steps judge it.
  const f32 qx = -pair.sx, qz = -pair.sz;
  Separation s;
  if (!pair.measure(qx, qz, s)) return ClosedForm::Unsure;
  s = to_world(s);
  if (s.distance <= 0.0f) {
    if (!stop_at_penetration && velocity.dot(s.normal) >= -1e-6f * velocity.length()) return ClosedForm::Clear;
    out = s;
    toi = 0.0f;
    status = CastStatus::PenetratingOrWithinTargetDist;
    return ClosedForm::Hit;
  }
  if (!(-velocity.dot(s.normal) > 1e-9f)) return ClosedForm::Clear;
  if (s.distance <= kContactTolerance) {
    out = s;
    toi = 0.0f;
    status = CastStatus::Converged;
    return ClosedForm::Hit;
  }
  const f32 reach = pair.margin + pair.radius;
  if (pair.gap >= reach) return ClosedForm::Clear;
  // The horizontal distance of the axes at which the whole shapes touch.
  const f32 touch = pair.core_radius + std::sqrt(reach * reach - pair.gap * pair.gap);
  const f32 start = std::sqrt(qx * qx + qz * qz);
  const f32 vx = motion.x(), vz = motion.z();
  const f32 along = qx * vx + qz * vz;
  if (!(along < 0.0f)) return ClosedForm::Clear;
  const f32 speed2 = vx * vx + vz * vz;
  const f32 c = (start - touch) * (start + touch);
  const f32 disc = along * along - speed2 * c;
  if (!(disc >= 0.0f)) return ClosedForm::Clear;
  // The smaller root of speed2 t^2 + 2 along t + c, in the form that keeps its digits.
  const f32 t = c / (-along + std::sqrt(disc));
  if (!(t <= max_toi)) return ClosedForm::Clear;
  if (!pair.measure(qx + vx * t, qz + vz * t, s)) return ClosedForm::Unsure;
  // Touching: one point, on both surfaces.
  s.distance = 0.0f;
  s.on_shape = s.on_collider;
  out = to_world(s);
  toi = t;
  status = CastStatus::Converged;
  return ClosedForm::Hit;
}

// Clearly inside the core this far, the distance query certainly finds the cores overlapping.
constexpr f32 kCoreOverlapRoom = 1e-3f;

// Whether a triangle (in the cylinder's frame) certainly reaches into the core of an upright
// cylinder about the origin: its part within the core's heights, seen from above, meets the core's
// disc, both narrowed by the room.
bool reaches_into_core(const btVector3 (&corners)[3], f32 core_radius, f32 core_half_height) {
  const f32 radius = core_radius - kCoreOverlapRoom, half = core_half_height - kCoreOverlapRoom;
  if (!(radius > 0.0f && half > 0.0f)) return false;
  btVector3 below[4], within[5];
  const int below_count = clip_to_height(corners, 3, half, 1.0f, below);
  if (below_count == 0) return false;
  const int count = clip_to_height(below, below_count, -half, -1.0f, within);
  if (count == 0) return false;
  Flat polygon[5];
  for (int i = 0; i < count; ++i) polygon[i] = Flat{within[i].x(), within[i].z()};
  return !disc_clear_of(polygon, count, radius);
}

// `frame.invXform(v)` with its sums in the same order, written out for the sweeps' corners: every
// triangle a sweep measures takes three, and the call was left out of line.
inline btVector3 into_frame(const btTransform& frame, const btVector3& v) {
  const btVector3 d = v - frame.getOrigin();
  const btMatrix3x3& b = frame.getBasis();
  return btVector3(b[0].x() * d.x() + b[1].x() * d.y() + b[2].x() * d.z(),
                   b[0].y() * d.x() + b[1].y() * d.y() + b[2].y() * d.z(),
                   b[0].z() * d.x() + b[1].z() * d.y() + b[2].z() * d.z());
}

struct TriangleSweep final : btTriangleCallback {
  const btConvexShape* shape = nullptr;
  btTransform pose;  // in the mesh's frame
  btVector3 velocity;
  f32 max_toi = 0.0f;
  // Whether `max_toi` is the time of a contact found before the sweep.
  bool max_toi_is_hit = false;
  StartInside inside = StartInside::SlideOut;
  const ColliderRecord* collider = nullptr;
  // A sphere around the shape at the start, for a quick test against each triangle's plane.
  btVector3 center{0, 0, 0};
  f32 radius = 0.0f;
  // An upright cylinder's whole extent, margin included, and its motion in its own frame, for the
  // swept-cylinder test; zero radius for other shapes.
  f32 cylinder_radius = 0.0f;
  f32 cylinder_half_height = 0.0f;
  f32 cylinder_core_radius = 0.0f;
  f32 cylinder_core_half_height = 0.0f;
  btVector3 cylinder_velocity{0, 0, 0};
  // Its horizontal part, when the closed form sweeps across the axis.
  Across across_motion;
  bool culling = false;
  // Set when the closed form is on and the cylinder moves across its axis, or along it.
  std::optional<UprightCylinder> closed_form;
  bool along_axis = false;
  // Set when the closed form is on and a start inside is reported unmeasured.
  bool core_overlap = false;
  std::optional<ShapeHit> best;

  void processTriangle(btVector3* corners, int, int) override {
    // Nothing replaces a hit at the start: an equal toi keeps the first.
    if (culling && best && best->toi == 0.0f) return;
    // A triangle without area has no surface to touch, and the distance query cannot measure it.
    const btVector3 cross = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
    const f32 area2 = cross.length2();
    if (area2 <= 1e-12f) return;
    process(corners, cross / std::sqrt(area2));
  }

  // A region's triangle, its plane found when the region was.
  void process_known(const btVector3* corners, f32 area2, const btVector3& normal) {
    if (culling && best && best->toi == 0.0f) return;
    if (area2 <= 1e-12f) return;
    process(corners, normal);
  }

  // A triangle with area, of the unit normal its corners give.
  void process(const btVector3* corners, const btVector3& normal) {
    const f32 limit = best ? best->toi : max_toi;
    // Staying on one side of the plane, clear of it, all the way: nothing to find.
    const f32 start = normal.dot(center - corners[0]);
    const f32 end = start + normal.dot(velocity) * limit;
    const f32 reach = radius + kContactTolerance;
    if ((start > reach && end > reach) || (start < -reach && end < -reach)) return;
    if (closed_form || (culling && cylinder_radius > 0.0f) || core_overlap) {
      const btVector3 local[3] = {into_frame(pose, corners[0]), into_frame(pose, corners[1]),
                                  into_frame(pose, corners[2])};
      ClosedFormContact contact;
      ClosedForm found = ClosedForm::Unsure;
      if (closed_form && along_axis) {
        found = closed_form_axial_contact(local, *closed_form, cylinder_velocity.y(), limit, contact);
      } else if (closed_form) {
        found = closed_form_contact(local, *closed_form, across_motion, limit,
                                    best.has_value() || max_toi_is_hit, contact);
        // Within reach: the swept-cylinder test could not leave it out either.
        if (found == ClosedForm::Unsure) found = ClosedForm::Stepped;
      }
      if (found == ClosedForm::Unsure && culling &&
          clear_of_swept_cylinder(local, cylinder_radius, cylinder_half_height, cylinder_velocity * limit))
        return;
      if (found == ClosedForm::Hit) {
        if (best && !(contact.toi < best->toi)) return;
        Separation s;
        s.valid = true;
        s.normal = pose.getBasis() * contact.normal;
        s.on_shape = s.on_collider = pose * contact.point;
        best = make_hit(collider, contact.toi, s, CastStatus::Converged);
        return;
      }
      if (found == ClosedForm::Clear) return;
      // Reaching into the core at the start: the steps' answer, an overlap of unknown depth at the
      // shape's origin, without measuring it.
      if (core_overlap && reaches_into_core(local, cylinder_core_radius, cylinder_core_half_height)) {
        Separation s;
        s.valid = true;
        s.distance = -0.0f;
        s.normal = btVector3(0, 0, 0);
        s.on_shape = s.on_collider = pose.getOrigin();
        if (!best || best->toi > 0.0f) best = make_hit(collider, 0.0f, s, CastStatus::PenetratingOrWithinTargetDist);
        return;
      }
    }
    btTriangleShape triangle(corners[0], corners[1], corners[2]);
    triangle.setMargin(0.0f);
    auto hit = cast_pair(shape, pose, velocity, &triangle, btTransform::getIdentity(), limit, inside, collider);
    if (hit && (!best || hit->toi < best->toi)) best = hit;
  }
};

// The box `getAabb` gives the shape at `pose`. A cylinder standing straight (the player's body and
// probes, boxed several times a sweep) is boxed here without the virtual call, with the same sums:
// its extent with the margin, times the identity, on either side of its centre.
bool straight(const btMatrix3x3& b) {
  return b[0].x() == 1.0f && b[0].y() == 0.0f && b[0].z() == 0.0f && b[1].x() == 0.0f && b[1].y() == 1.0f &&
         b[1].z() == 0.0f && b[2].x() == 0.0f && b[2].y() == 0.0f && b[2].z() == 1.0f;
}

void box_of(const btConvexShape* shape, const btTransform& pose, btVector3& low, btVector3& high) {
  if (straight(pose.getBasis()) && shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE) {
    // As `getHalfExtentsWithMargin`, asking for the margin once.
    const f32 margin = shape->getMargin();
    const btVector3 extent =
        static_cast<const btCylinderShape*>(shape)->getHalfExtentsWithoutMargin() + btVector3(margin, margin, margin);
    low = pose.getOrigin() - extent;
    high = pose.getOrigin() + extent;
    return;
  }
  shape->getAabb(pose, low, high);
}

// Into world space from the mesh's frame.
ShapeHit to_world(ShapeHit hit, const btTransform& frame) {
  hit.point_on_shape = to_glm(frame * to_bt(hit.point_on_shape));
  hit.point_on_collider = to_glm(frame * to_bt(hit.point_on_collider));
  hit.normal_on_shape = to_glm(frame.getBasis() * to_bt(hit.normal_on_shape));
  hit.normal_on_collider = to_glm(frame.getBasis() * to_bt(hit.normal_on_collider));
  return hit;
}

// The upright cylinder's part of a sweep's set-up, its pose and velocity set: its extent with the
// margin and the margin.
void set_up_cylinder(TriangleSweep& sweep, const btVector3& extent, f32 margin, StartInside start) {
  sweep.cylinder_radius = extent.x();
  sweep.cylinder_half_height = extent.y();
  sweep.cylinder_velocity = sweep.velocity * sweep.pose.getBasis();
  sweep.cylinder_core_radius = extent.x() - margin;
  sweep.cylinder_core_half_height = extent.y() - margin;
  sweep.core_overlap = closed_form_cylinder_sweeps() && start == StartInside::StopUnmeasured;
  const btVector3& v = sweep.cylinder_velocity;
  const bool across = v.y() == 0.0f && v.length2() > 0.0f;
  sweep.along_axis = v.x() == 0.0f && v.z() == 0.0f && v.y() != 0.0f;
  if (closed_form_cylinder_sweeps() && (across || sweep.along_axis) && extent.x() > margin &&
      extent.y() > margin) {
    sweep.closed_form = UprightCylinder{extent.x(), extent.y(), extent.y() - margin, reach_strip_test()};
    if (across) sweep.across_motion = across_of(Flat{v.x(), v.z()});
  }
}

// Sets `sweep` up for a mesh at `target_pose`: in the mesh's frame, with the box the motion sweeps
// there (with the contact tolerance around it), which holds every triangle the shape can touch.
// `to_local` is the inverse of `target_pose`; `sphere` and `sphere_radius` the shape's own bounding
// sphere, in its frame.
void set_up_sweep(TriangleSweep& sweep, const btConvexShape* shape, const btTransform& pose, const btVector3& velocity,
                  const btTransform& to_local, const btVector3& sphere, f32 sphere_radius, f32 max_toi,
                  bool max_toi_is_hit, StartInside start, const ColliderRecord* collider, btVector3& low,
                  btVector3& high) {
  sweep.shape = shape;
  sweep.pose = to_local * pose;
  sweep.velocity = to_local.getBasis() * velocity;
  sweep.max_toi = max_toi;
  sweep.max_toi_is_hit = max_toi_is_hit;
  sweep.inside = start;
  sweep.collider = collider;
  sweep.culling = shape_cast_culling();
  sweep.center = sweep.pose * sphere;
  sweep.radius = sphere_radius;
  if (shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE &&
      static_cast<const btCylinderShape*>(shape)->getUpAxis() == 1)
    set_up_cylinder(sweep, static_cast<const btCylinderShape*>(shape)->getHalfExtentsWithMargin(), shape->getMargin(),
                    start);
  btVector3 end_low, end_high;
  box_of(shape, sweep.pose, low, high);
  btTransform end = sweep.pose;
  end.setOrigin(end.getOrigin() + sweep.velocity * max_toi);
  box_of(shape, end, end_low, end_high);
  low.setMin(end_low);
  high.setMax(end_high);
  const btVector3 slack(kContactTolerance, kContactTolerance, kContactTolerance);
  low -= slack;
  high += slack;
}

// `set_up_sweep` for an unturned upright cylinder at `origin` and a region's mesh, with the sums
// that depend on neither the cast nor the mesh alone found once: the same sums, to the bit.
void set_up_upright_sweep(TriangleSweep& sweep, const NativeShape::Engine& shape, const ShapeRegion::Candidate& c,
                          const btVector3& origin, const btVector3& velocity, f32 max_toi, bool max_toi_is_hit,
                          StartInside start, bool culling, btVector3& low, btVector3& high) {
  sweep.shape = static_cast<const btConvexShape*>(shape.shape.get());
  sweep.pose = btTransform(c.upright_basis, c.to_local(origin));
  sweep.velocity = c.to_local.getBasis() * velocity;
  sweep.max_toi = max_toi;
  sweep.max_toi_is_hit = max_toi_is_hit;
  sweep.inside = start;
  sweep.collider = c.collider;
  sweep.culling = culling;
  sweep.center = sweep.pose * shape.sphere_centre;
  sweep.radius = shape.sphere_radius;
  const btVector3& extent = shape.upright_extent;
  set_up_cylinder(sweep, extent, shape.upright_margin, start);
  btVector3 end_low, end_high;
  const btVector3 end = sweep.pose.getOrigin() + sweep.velocity * max_toi;
  if (c.upright_straight) {
    low = sweep.pose.getOrigin() - extent;
    high = sweep.pose.getOrigin() + extent;
    end_low = end - extent;
    end_high = end + extent;
  } else {
    sweep.shape->getAabb(sweep.pose, low, high);
    sweep.shape->getAabb(btTransform(sweep.pose.getBasis(), end), end_low, end_high);
  }
  low.setMin(end_low);
  high.setMax(end_high);
  const btVector3 slack(kContactTolerance, kContactTolerance, kContactTolerance);
  low -= slack;
  high += slack;
}

// `max_toi_is_hit`: the limit is the time of a contact found before.
std::optional<ShapeHit> cast_against(const btConvexShape* shape, const btTransform& pose,
                                     const btVector3& velocity, const btCollisionShape* target,
                                     const btTransform& target_pose, f32 max_toi, bool max_toi_is_hit,
                                     StartInside start, const ColliderRecord* collider) {
  if (target->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(target);
    std::optional<ShapeHit> best;
    const bool culling = shape_cast_culling();
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      if (culling && best && best->toi == 0.0f) break;
      auto hit = cast_against(shape, pose, velocity, compound->getChildShape(i),
                              target_pose * compound->getChildTransform(i), best ? best->toi : max_toi,
                              best.has_value() || max_toi_is_hit, start, collider);
      if (hit && (!best || hit->toi < best->toi)) best = hit;
    }
    return best;
  }
  if (target->isConvex()) {
    if (target->getShapeType() == CAPSULE_SHAPE_PROXYTYPE && shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE &&
        static_cast<const btCylinderShape*>(shape)->getUpAxis() == 1 && closed_form_cylinder_sweeps()) {
      Separation s;
      f32 toi = 0.0f;
      CastStatus status = CastStatus::Converged;
      switch (closed_form_capsule_contact(*static_cast<const btCylinderShape*>(shape), pose, velocity,
                                          *static_cast<const btCapsuleShape*>(target), target_pose, max_toi,
                                          start != StartInside::SlideOut, s, toi, status)) {
        case ClosedForm::Clear:
          return std::nullopt;
        case ClosedForm::Hit:
          return make_hit(collider, toi, s, status);
        case ClosedForm::Unsure:
        case ClosedForm::Stepped:
          break;
      }
    }
    return cast_pair(shape, pose, velocity, static_cast<const btConvexShape*>(target), target_pose, max_toi, start,
                     collider);
  }
  if (!target->isConcave()) return std::nullopt;
  // Triangle by triangle in the mesh's frame, over the box the motion sweeps.
  TriangleSweep sweep;
  btVector3 low, high, sphere;
  f32 sphere_radius = 0.0f;
  shape->getBoundingSphere(sphere, sphere_radius);
  set_up_sweep(sweep, shape, pose, velocity, target_pose.inverse(), sphere, sphere_radius, max_toi, max_toi_is_hit,
               start, collider, low, high);
  static_cast<const btConcaveShape*>(target)->processAllTriangles(&sweep, low, high);
  if (!sweep.best) return std::nullopt;
  return to_world(*sweep.best, target_pose);
}

bool passes(const ShapeQueryFilter& filter, const BodyRecord& body, const ColliderRecord& collider) {
  if (collider.self == filter.exclude_collider || body.self == filter.exclude_body) return false;
  const u32 flags = filter.flags;
  using namespace query_filter_flags;
  if ((flags & kExcludeFixed) != 0 && body.type == RigidBodyType::Static) return false;
  if ((flags & kExcludeKinematic) != 0 && is_kinematic(body.type)) return false;
  if ((flags & kExcludeDynamic) != 0 && body.type == RigidBodyType::Dynamic) return false;
  if ((flags & kExcludeSensors) != 0 && collider.desc.is_sensor) return false;
  if ((flags & kExcludeSolids) != 0 && !collider.desc.is_sensor) return false;
  if (filter.groups && !filter.groups->test(collider.desc.collision_groups)) return false;
  if (filter.predicate && !(*filter.predicate)(collider)) return false;
  return true;
}

// The lists a shape query fills, kept per thread from query to query (casts run many times a
// tick); a query started from inside another, through a filter's predicate, takes lists of its own.
struct ShapeQueryLists {
  std::vector<std::pair<const btConvexShape*, btTransform>> parts;
  std::vector<const btCollisionObject*> objects;
  std::vector<int> children;
  bool in_use = false;
};

struct ListsInUse {
  ShapeQueryLists& lists;
  explicit ListsInUse(ShapeQueryLists& l) : lists(l) {
    lists.in_use = true;
    lists.parts.clear();
    lists.objects.clear();
  }
  ~ListsInUse() { lists.in_use = false; }
  ListsInUse(const ListsInUse&) = delete;
  ListsInUse& operator=(const ListsInUse&) = delete;
};

}  // namespace queries_cpp

namespace queries_cpp {

using Parts = std::vector<std::pair<const btConvexShape*, btTransform>>;

// The moving shape's convex parts at `pose` and the box they sweep, kept inside the bounds of the
// world; false for a query that can find nothing.
// Without `within_world`, the box runs the whole way, however far beyond the world that is.
// Whether a cast can find anything at all: a limit that is not negative, a finite pose and motion.
inline bool castable(const Isometry& pose, const glm::vec3& velocity, f32 max_toi) {
  // x - x is zero for a finite x and NaN for any other: one test for all ten numbers.
  const glm::vec3& t = pose.translation;
  const glm::quat& q = pose.rotation;
  const f32 zero = (t.x - t.x) + (t.y - t.y) + (t.z - t.z) + (velocity.x - velocity.x) + (velocity.y - velocity.y) +
                   (velocity.z - velocity.z) + (q.x - q.x) + (q.y - q.y) + (q.z - q.z) + (q.w - q.w);
  return max_toi >= 0.0f && zero == 0.0f;
}

bool moving_parts(const NativeWorld::Engine& engine, const NativeShape::Engine& shape, const Isometry& pose_in,
                  const glm::vec3& velocity_in, f32 max_toi, Parts& parts, btVector3& low, btVector3& high,
                  bool within_world = true) {
  if (!castable(pose_in, velocity_in, max_toi)) return false;
  const btVector3 velocity = to_bt(velocity_in);
  f32 reach = max_toi;
  if (const f32 speed = within_world ? velocity.length() : 0.0f; speed > 0.0f) {
    btVector3 world_low, world_high;
    const_cast<btDbvtBroadphase&>(engine.broadphase).getBroadphaseAabb(world_low, world_high);
    reach = std::min(reach, (world_high - world_low).length() / speed + 1.0f);
  }
  low = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  high = btVector3(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  if (shape.upright_cylinder && unturned(pose_in.rotation)) {
    // What `to_bt(pose_in) * shape.offset` gives with both turns the identity: that basis, and the
    // offset's zero origin plus the translation (which makes a -0 +0, as there). Boxed at both
    // ends as `box_of` boxes a straight cylinder.
    const auto* cylinder = static_cast<const btCylinderShape*>(shape.shape.get());
    const btVector3 origin = btVector3(0.0f, 0.0f, 0.0f) + to_bt(pose_in.translation);
    parts.emplace_back(cylinder, btTransform(btMatrix3x3::getIdentity(), origin));
    const f32 margin = cylinder->getMargin();
    const btVector3 extent = cylinder->getHalfExtentsWithoutMargin() + btVector3(margin, margin, margin);
    const btVector3 end = origin + velocity * reach;
    low.setMin(origin - extent);
    low.setMin(end - extent);
    high.setMax(origin + extent);
    high.setMax(end + extent);
    return true;
  }
  const btTransform pose = to_bt(pose_in) * shape.offset;
  if (shape.shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape.shape.get());
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      if (compound->getChildShape(i)->isConvex())
        parts.emplace_back(static_cast<const btConvexShape*>(compound->getChildShape(i)),
                           pose * compound->getChildTransform(i));
  } else if (shape.shape->isConvex()) {
    parts.emplace_back(static_cast<const btConvexShape*>(shape.shape.get()), pose);
  }
  if (parts.empty()) return false;
  for (const auto& [part, part_pose] : parts) {
    btVector3 a_low, a_high, b_low, b_high;
    box_of(part, part_pose, a_low, a_high);
    btTransform end = part_pose;
    end.setOrigin(end.getOrigin() + velocity * reach);
    box_of(part, end, b_low, b_high);
    low.setMin(a_low);
    low.setMin(b_low);
    high.setMax(a_high);
    high.setMax(b_high);
  }
  return true;
}

// Every collider that passes the filter and whose body's and own bounds meet the box, in the
// order of the broad phase and then of the bodies' children.
void for_candidates(const NativeWorld::Engine& engine, const btVector3& low, const btVector3& high,
                    const ShapeQueryFilter& filter, ShapeQueryLists& lists,
                    FunctionRef<bool(const BodyRecord&, const btTransform&, const ColliderRecord&, int)> visit) {
  BoxCollector collector;
  collector.found = &lists.objects;
  const_cast<btDbvtBroadphase&>(engine.broadphase).aabbTest(low, high, collector);
  for (const btCollisionObject* object : lists.objects) {
    const BodyRecord* body = body_of_object(object);
    if (body == nullptr || body->self == filter.exclude_body) continue;
    // The box in the compound's frame.
    const btTransform& body_transform = object->getWorldTransform();
    const btTransform to_local = body_transform.inverse();
    btVector3 local_low, local_high;
    btTransformAabb(low, high, 0.0f, to_local, local_low, local_high);
    children_in_box(*body->compound, local_low, local_high, lists.children);
    for (int index : lists.children) {
      const ColliderRecord* collider = collider_of_child(*body->compound, index);
      if (collider == nullptr || !passes(filter, *body, *collider)) continue;
      if (!visit(*body, body_transform, *collider, index)) return;
    }
  }
}

struct TriangleGatherer final : btTriangleCallback {
  std::vector<ShapeRegion::Triangle>* out = nullptr;
  void processTriangle(btVector3* corners, int, int) override {
    ShapeRegion::Triangle& t = out->emplace_back();
    t.low = t.high = corners[0];
    for (int i = 0; i < 3; ++i) {
      t.corners[i] = corners[i];
      t.low.setMin(corners[i]);
      t.high.setMax(corners[i]);
    }
    // The same sums as a sweep's own test of the triangle.
    const btVector3 cross = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
    t.area2 = cross.length2();
    if (t.area2 > 1e-12f) t.normal = cross / std::sqrt(t.area2);
  }
};

inline bool overlap(const btVector3& a_low, const btVector3& a_high, const btVector3& b_low, const btVector3& b_high) {
  return a_low.x() <= b_high.x() && b_low.x() <= a_high.x() && a_low.y() <= b_high.y() && b_low.y() <= a_high.y() &&
         a_low.z() <= b_high.z() && b_low.z() <= a_high.z();
}

// Sweeps the set-up `sweep` past the triangles of mesh candidate `c` whose boxes meet the swept
// box (`low`, `high`, in the mesh's frame).
void sweep_triangles_of(TriangleSweep& sweep, const ShapeRegion& region, const ShapeRegion::Candidate& c,
                        const btVector3& low, const btVector3& high) {
  for (u32 i = c.first_triangle; i < c.first_triangle + c.triangle_count; ++i) {
    // Nothing replaces a hit at the start: the triangles left would each return at once.
    if (sweep.culling && sweep.best && sweep.best->toi == 0.0f) return;
    const ShapeRegion::Triangle& t = region.triangles[i];
    if (!overlap(t.low, t.high, low, high)) continue;
    sweep.process_known(t.corners, t.area2, t.normal);
  }
}

// The triangles a mesh reported for a box somewhat larger than a region, kept for the next regions
// inside that box: a player's region moves a few centimetres a tick, and walking the mesh's tree
// again for each is most of a preparation. The tree reports its triangles in one fixed order,
// whatever the box, so those that meet a smaller box come in the order it would give them; the
// others are of no use to its casts, which test each triangle's bounds first.
struct GatheredTriangles {
  u64 serial = 0;  // of the shape's engine
  const btCollisionShape* shape = nullptr;
  btVector3 low{0, 0, 0}, high{0, 0, 0};  // in the mesh's frame
  std::vector<ShapeRegion::Triangle> triangles;
  u64 used = 0;
};

// How far beyond a region's box, in the mesh's frame, a gathering reaches.
constexpr f32 kGatherRoom = 0.5f;
// Kept per thread, the least recently used making room: enough for a match's players each in
// a few meshes.
constexpr usize kGatheredKept = 32;
// Around a region's box, the triangles it keeps of a gathering.
constexpr f32 kRegionRoom = 0.01f;

const std::vector<ShapeRegion::Triangle>& triangles_around(u64 serial, const btConcaveShape& shape,
                                                           const btVector3& low, const btVector3& high) {
  thread_local std::vector<GatheredTriangles> kept;
  thread_local u64 clock = 0;
  ++clock;
  for (GatheredTriangles& g : kept) {
    if (g.serial == serial && g.shape == &shape && g.low.x() <= low.x() && g.low.y() <= low.y() &&
        g.low.z() <= low.z() && high.x() <= g.high.x() && high.y() <= g.high.y() && high.z() <= g.high.z()) {
      g.used = clock;
      return g.triangles;
    }
  }
  // The least recently used is looked for only when one has to make room.
  GatheredTriangles* oldest = nullptr;
  if (kept.size() >= kGatheredKept)
    for (GatheredTriangles& g : kept)
      if (oldest == nullptr || g.used < oldest->used) oldest = &g;
  GatheredTriangles& g = kept.size() < kGatheredKept ? kept.emplace_back() : *oldest;
  const btVector3 room(kGatherRoom, kGatherRoom, kGatherRoom);
  g.serial = serial;
  g.shape = &shape;
  g.low = low - room;
  g.high = high + room;
  g.used = clock;
  g.triangles.clear();
  TriangleGatherer gatherer;
  gatherer.out = &g.triangles;
  shape.processAllTriangles(&gatherer, g.low, g.high);
  return g.triangles;
}

// The three numbers of each row and of the origin, byte for byte (never the padding after them).
bool same_bits(const btVector3& a, const btVector3& b) { return std::memcmp(&a.x(), &b.x(), 3 * sizeof(f32)) == 0; }

bool same_bits(const btTransform& a, const btTransform& b) {
  return same_bits(a.getOrigin(), b.getOrigin()) && same_bits(a.getBasis()[0], b.getBasis()[0]) &&
         same_bits(a.getBasis()[1], b.getBasis()[1]) && same_bits(a.getBasis()[2], b.getBasis()[2]);
}

// A fixed collider's place in the world as a region's candidate takes it, kept while neither its
// body nor its place in the body moves: every player's region is prepared each tick, and the map's
// meshes never move. Known by its shape's serial, never mistaken for a later shape.
struct Placed {
  u64 serial = 0;
  const btCollisionShape* shape = nullptr;
  btTransform body_transform, child_transform;
  ShapeRegion::Candidate candidate;  // all but its collider and triangles
  u64 used = 0;
};

// Kept per thread, the least recently used making room: a match's map is a few meshes.
constexpr usize kPlacedKept = 16;

// Fills in `c` for the collider's child `shape` at `body_transform * child_transform`, with the
// sums a candidate of its own would make.
void place_candidate(ShapeRegion::Candidate& c, const btCollisionShape* shape, const btTransform& body_transform,
                     const btTransform& child_transform) {
  c.shape = shape;
  c.pose = body_transform * child_transform;
  c.to_local = c.pose.inverse();
  c.shape->getAabb(c.pose, c.low, c.high);
  if (!c.shape->isConcave()) return;
  c.mesh = true;
  c.upright_basis = c.to_local.getBasis() * btMatrix3x3::getIdentity();
  c.upright_straight = straight(c.upright_basis);
  c.identity_frame = straight(c.to_local.getBasis()) && c.to_local.getOrigin().x() == 0.0f &&
                     c.to_local.getOrigin().y() == 0.0f && c.to_local.getOrigin().z() == 0.0f;
}

void place_fixed_candidate(ShapeRegion::Candidate& c, u64 serial, const btCollisionShape* shape,
                           const btTransform& body_transform, const btTransform& child_transform) {
  thread_local std::vector<Placed> kept;
  thread_local u64 clock = 0;
  if (clock++ == 0) kept.reserve(kPlacedKept);
  for (Placed& p : kept) {
    if (p.serial == serial && p.shape == shape && same_bits(p.body_transform, body_transform) &&
        same_bits(p.child_transform, child_transform)) {
      p.used = clock;
      const ColliderRecord* collider = c.collider;
      c = p.candidate;
      c.collider = collider;
      return;
    }
  }
  place_candidate(c, shape, body_transform, child_transform);
  Placed* oldest = nullptr;
  if (kept.size() >= kPlacedKept)
    for (Placed& p : kept)
      if (oldest == nullptr || p.used < oldest->used) oldest = &p;
  Placed& p = kept.size() < kPlacedKept ? kept.emplace_back() : *oldest;
  p.serial = serial;
  p.shape = shape;
  p.body_transform = body_transform;
  p.child_transform = child_transform;
  p.candidate = c;
  p.used = clock;
}

bool inside(const btVector3& low, const btVector3& high, const ShapeRegion& region) {
  return region.low.x() <= low.x() && region.low.y() <= low.y() && region.low.z() <= low.z() &&
         high.x() <= region.high.x() && high.y() <= region.high.y() && high.z() <= region.high.z();
}


// A box taken into a candidate's frame as `btTransformAabb` takes it, widened by `margin`; in an
// identity frame with its sums without the turn and the move, which add only zeros: the same
// bounds, zeros' signs aside, which no overlap test tells apart.
inline void box_in_frame(const ShapeRegion::Candidate& c, const btVector3& low, const btVector3& high, f32 margin,
                         btVector3& local_low, btVector3& local_high) {
  if (!c.identity_frame) return btTransformAabb(low, high, margin, c.to_local, local_low, local_high);
  btVector3 half = btScalar(0.5) * (high - low);
  if (margin != 0.0f) half += btVector3(margin, margin, margin);
  const btVector3 centre = btScalar(0.5) * (high + low);
  local_low = centre - half;
  local_high = centre + half;
}

}  // namespace queries_cpp

std::optional<ShapeHit> shape_query(const NativeWorld::Engine& engine, const NativeShape::Engine& shape,
                                    const Isometry& pose, const glm::vec3& velocity_in, f32 max_toi,
                                    bool stop_at_penetration, const ShapeQueryFilter& filter) {
  thread_local ShapeQueryLists thread_lists;
  ShapeQueryLists nested_lists;
  const ListsInUse in_use(thread_lists.in_use ? nested_lists : thread_lists);
  auto& parts = in_use.lists.parts;
  btVector3 low, high;
  if (!moving_parts(engine, shape, pose, velocity_in, max_toi, parts, low, high)) return std::nullopt;
  const btVector3 velocity = to_bt(velocity_in);
  std::optional<ShapeHit> best;
  const StartInside start = start_inside(stop_at_penetration, filter.penetration_depth);
  const bool culling = shape_cast_culling();
  for_candidates(engine, low, high, filter, in_use.lists,
                 [&](const BodyRecord& body, const btTransform& body_transform, const ColliderRecord& collider,
                     int index) {
                   // Nothing replaces a hit at the start: an equal toi keeps the first.
                   if (culling && best && best->toi == 0.0f) return false;
                   const btTransform target_pose = body_transform * body.compound->getChildTransform(index);
                   for (const auto& [part, part_pose] : parts) {
                     const f32 limit = best ? best->toi : max_toi;
                     auto hit = cast_against(part, part_pose, velocity, body.compound->getChildShape(index),
                                             target_pose, limit, best.has_value(), start, &collider);
                     if (hit && (!best || hit->toi < best->toi)) best = hit;
                   }
                   return true;
                 });
  return best;
}

void prepare_shape_region(const NativeWorld::Engine& engine, const glm::vec3& low_in, const glm::vec3& high_in,
                          const ShapeQueryFilter& filter, ShapeRegion& region) {
  region.candidates.clear();
  region.triangles.clear();
  region.low = to_bt(low_in);
  region.high = to_bt(high_in);
  region.filter = filter;
  region.filter.predicate.reset();
  region.prepared = all_finite(low_in) && all_finite(high_in) && !filter.predicate;
  if (!region.prepared) return;
  thread_local ShapeQueryLists thread_lists;
  ShapeQueryLists nested_lists;
  const ListsInUse in_use(thread_lists.in_use ? nested_lists : thread_lists);
  for_candidates(engine, region.low, region.high, filter, in_use.lists,
                 [&](const BodyRecord& body, const btTransform& body_transform, const ColliderRecord& collider,
                     int index) {
                   ShapeRegion::Candidate& c = region.candidates.emplace_back();
                   c.collider = &collider;
                   const btCollisionShape* child = body.compound->getChildShape(index);
                   const btTransform& placement = body.compound->getChildTransform(index);
                   if (body.type == RigidBodyType::Static)
                     place_fixed_candidate(c, collider.shape_engine().serial, child, body_transform, placement);
                   else
                     place_candidate(c, child, body_transform, placement);
                   if (!c.mesh) return true;
                   // Its triangles that meet the region, in the order the mesh reports them.
                   c.first_triangle = static_cast<u32>(region.triangles.size());
                   btVector3 local_low, local_high;
                   box_in_frame(c, region.low, region.high, 0.0f, local_low, local_high);
                   const auto& concave = *static_cast<const btConcaveShape*>(c.shape);
                   const NativeShape::Engine& engine = collider.shape_engine();
                   // A mesh of the collider's own shape, which nothing changes once built.
                   if (c.shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && c.shape == engine.shape.get()) {
                     // Well beyond the contact tolerance the casts add to their boxes.
                     const btVector3 room(kRegionRoom, kRegionRoom, kRegionRoom);
                     const btVector3 near_low = local_low - room, near_high = local_high + room;
                     for (const ShapeRegion::Triangle& t : triangles_around(engine.serial, concave, local_low, local_high))
                       if (overlap(t.low, t.high, near_low, near_high)) region.triangles.push_back(t);
                   } else {
                     TriangleGatherer gatherer;
                     gatherer.out = &region.triangles;
                     concave.processAllTriangles(&gatherer, local_low, local_high);
                   }
                   c.triangle_count = static_cast<u32>(region.triangles.size()) - c.first_triangle;
                   // A mesh none of whose triangles meets the region gives none of its casts anything.
                   if (c.triangle_count == 0) region.candidates.pop_back();
                   return true;
                 });
}

bool region_meets(const ShapeRegion& region, const glm::vec3& low_in, const glm::vec3& high_in) {
  const btVector3 low = to_bt(low_in), high = to_bt(high_in);
  if (!region.prepared || !inside(low, high, region)) return true;
  for (const ShapeRegion::Candidate& c : region.candidates) {
    if (!overlap(c.low, c.high, low, high)) continue;
    if (!c.mesh) return true;
    btVector3 local_low, local_high;
    box_in_frame(c, low, high, 0.0f, local_low, local_high);
    for (u32 i = c.first_triangle; i < c.first_triangle + c.triangle_count; ++i)
      if (overlap(region.triangles[i].low, region.triangles[i].high, local_low, local_high)) return true;
  }
  return false;
}

namespace queries_cpp {

// `shape_query_in` for an unturned upright cylinder (the player's body and probes, cast many times
// through one region a tick): its one part placed, boxed and swept with the sums of the general
// path, to the bit, without its lists, its virtual calls and the set-up that changes with neither
// the cast nor the region.
std::optional<ShapeHit> upright_query_in(const NativeWorld::Engine& engine, const ShapeRegion& region,
                                         const NativeShape::Engine& shape, const Isometry& pose,
                                         const glm::vec3& velocity_in, f32 max_toi, bool stop_at_penetration) {
  if (!castable(pose, velocity_in, max_toi)) return std::nullopt;
  const btVector3 origin = btVector3(0.0f, 0.0f, 0.0f) + to_bt(pose.translation);
  const btVector3 velocity = to_bt(velocity_in);
  const btVector3& extent = shape.upright_extent;
  const btVector3 end = origin + velocity * max_toi;
  btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  btVector3 high(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  low.setMin(origin - extent);
  low.setMin(end - extent);
  high.setMax(origin + extent);
  high.setMax(end + extent);
  if (!inside(low, high, region))
    return shape_query(engine, shape, pose, velocity_in, max_toi, stop_at_penetration, region.filter);
  const auto* cylinder = static_cast<const btConvexShape*>(shape.shape.get());
  const btTransform part_pose(btMatrix3x3::getIdentity(), origin);
  std::optional<ShapeHit> best;
  const StartInside start = start_inside(stop_at_penetration, region.filter.penetration_depth);
  const bool culling = shape_cast_culling();
  for (const ShapeRegion::Candidate& c : region.candidates) {
    if (culling && best && best->toi == 0.0f) break;
    if (!overlap(c.low, c.high, low, high)) continue;
    const f32 limit = best ? best->toi : max_toi;
    std::optional<ShapeHit> hit;
    if (!c.mesh) {
      hit = cast_against(cylinder, part_pose, velocity, c.shape, c.pose, limit, best.has_value(), start, c.collider);
    } else {
      btVector3 local_low, local_high;
      box_in_frame(c, low, high, kContactTolerance, local_low, local_high);
      bool near = false;
      for (u32 i = c.first_triangle; i < c.first_triangle + c.triangle_count && !near; ++i)
        near = overlap(region.triangles[i].low, region.triangles[i].high, local_low, local_high);
      if (!near) continue;
      TriangleSweep sweep;
      set_up_upright_sweep(sweep, shape, c, origin, velocity, limit, best.has_value(), start, culling, local_low,
                           local_high);
      sweep_triangles_of(sweep, region, c, local_low, local_high);
      if (sweep.best) hit = to_world(*sweep.best, c.pose);
    }
    if (hit && (!best || hit->toi < best->toi)) best = hit;
  }
  return best;
}

}  // namespace queries_cpp

std::optional<ShapeHit> shape_query_in(const NativeWorld::Engine& engine, const ShapeRegion& region,
                                       const NativeShape::Engine& shape, const Isometry& pose,
                                       const glm::vec3& velocity_in, f32 max_toi, bool stop_at_penetration) {
  if (shape.upright_cylinder && region.prepared && unturned(pose.rotation) && shared_upright_sweeps())
    return upright_query_in(engine, region, shape, pose, velocity_in, max_toi, stop_at_penetration);
  thread_local ShapeQueryLists thread_lists;
  ShapeQueryLists nested_lists;
  const ListsInUse in_use(thread_lists.in_use ? nested_lists : thread_lists);
  auto& parts = in_use.lists.parts;
  btVector3 low, high;
  if (!moving_parts(engine, shape, pose, velocity_in, max_toi, parts, low, high, false)) return std::nullopt;
  // Beyond the region there may be more to meet than it holds.
  if (!region.prepared || !inside(low, high, region))
    return shape_query(engine, shape, pose, velocity_in, max_toi, stop_at_penetration, region.filter);
  const btVector3 velocity = to_bt(velocity_in);
  std::optional<ShapeHit> best;
  const StartInside start = start_inside(stop_at_penetration, region.filter.penetration_depth);
  const bool culling = shape_cast_culling();
  // The candidates in the order a cast of its own meets them; those clear of this cast's box
  // cannot be touched and are passed over, as the cast's own queries would.
  // The parts' bounding spheres, in their own frames, once for every mesh; only the parts' own
  // entries are written (and read).
  struct Sphere {
    btVector3 centre;
    f32 radius;
  };
  std::array<Sphere, 8> spheres;
  if (shape.shape->isConvex()) {
    spheres[0] = {shape.sphere_centre, shape.sphere_radius};
  } else {
    for (usize i = 0; i < parts.size() && i < spheres.size(); ++i)
      parts[i].first->getBoundingSphere(spheres[i].centre, spheres[i].radius);
  }
  for (const ShapeRegion::Candidate& c : region.candidates) {
    if (culling && best && best->toi == 0.0f) break;
    if (!overlap(c.low, c.high, low, high)) continue;
    if (c.mesh) {
      // A mesh none of whose triangles reach into the cast's box, taken into the mesh's frame
      // with the contact tolerance around it, has none in the narrower box the sweep itself takes
      // there.
      btVector3 local_low, local_high;
      btTransformAabb(low, high, kContactTolerance, c.to_local, local_low, local_high);
      bool near = false;
      for (u32 i = c.first_triangle; i < c.first_triangle + c.triangle_count && !near; ++i)
        near = overlap(region.triangles[i].low, region.triangles[i].high, local_low, local_high);
      if (!near) continue;
    }
    for (usize p = 0; p < parts.size(); ++p) {
      const auto& [part, part_pose] = parts[p];
      const f32 limit = best ? best->toi : max_toi;
      std::optional<ShapeHit> hit;
      if (!c.mesh) {
        hit = cast_against(part, part_pose, velocity, c.shape, c.pose, limit, best.has_value(), start, c.collider);
      } else {
        TriangleSweep sweep;
        btVector3 local_low, local_high, sphere;
        f32 sphere_radius = 0.0f;
        if (p < spheres.size()) {
          sphere = spheres[p].centre;
          sphere_radius = spheres[p].radius;
        } else {
          part->getBoundingSphere(sphere, sphere_radius);
        }
        set_up_sweep(sweep, part, part_pose, velocity, c.to_local, sphere, sphere_radius, limit, best.has_value(),
                     start, c.collider, local_low, local_high);
        sweep_triangles_of(sweep, region, c, local_low, local_high);
        if (sweep.best) hit = to_world(*sweep.best, c.pose);
      }
      if (hit && (!best || hit->toi < best->toi)) best = hit;
    }
  }
  return best;
}

}  // namespace torvu::physics
