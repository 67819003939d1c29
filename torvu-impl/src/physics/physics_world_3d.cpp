// The 3D world's native engine and its ray casts.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>

#include "queries.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/physics_world.hpp"

namespace torvu {

// Creates the 3D world's engine on first demand and answers ray and shape queries against it. Only
// native() builds the engine; the other methods read native_ and, while it is null, do nothing or
// report no hit. Shape casts come in two forms: one filters the whole world through the graph on
// each call, the other searches a region that prepare_shape_casts must have filled beforehand.
// Hits from the engine are turned into results that name scene nodes through the user data stored
// on each collider.
template <>
physics::NativeWorld* BasicPhysicsWorld<glm::vec3>::native() {
  if (native_ != nullptr) return native_;
  // An engine held without native_ being set is left in place, so callers must be ready for a null
  // result.
  if (engine_ != nullptr) return nullptr;
  auto made = std::make_unique<physics::NativeWorld>();
  // The plain pointer is taken before the move, which empties made; engine_ owns the object and
  // native_ only observes it.
  native_ = made.get();
  engine_ = std::move(made);
  return native_;
}

template <class Vector>
void BasicPhysicsWorld<Vector>::remove_joint(NativeHandle joint)
  requires std::same_as<Vector, glm::vec3>
{
  // Goes through native_ instead of native(), so removing a joint never brings an engine into
  // being.
  if (native_ != nullptr) native_->remove_joint(joint);
}

template <class Vector>
void BasicPhysicsWorld<Vector>::cast_ray(const RayCastOptions& options, std::vector<Intersection>& results) const
  requires std::same_as<Vector, glm::vec3>
{
  const auto start = std::chrono::steady_clock::now();
  // Cleared before anything else, so a reused vector holds no old hits even when there is no
  // engine.
  results.clear();
  glm::vec3 direction(0.0f);
  const f32 length = glm::length(options.ray_direction);
  // Dividing by a length near zero would give infinities or NaN, so such a direction stays zero.
  // Otherwise it becomes a unit vector, which makes toi a distance: direction (0, 0, 2) becomes
  // (0, 0, 1), and from origin (1, 0, 0) a toi of 5 gives the point (1, 0, 5).
  if (length > 1.1920929e-7f) direction = options.ray_direction / length;
  if (native_ != nullptr) {
    physics::ray_query(native_->engine(), options.ray_origin, direction, options.max_len, options.groups,
                       [&](const physics::RayHit& hit) {
                         results.push_back(Intersection{hit.collider->desc.user_data.node(), hit.normal,
                                                        options.ray_origin + direction * hit.toi, hit.feature,
                                                        hit.toi});
                       });
  }
  // Without sort_results the hits keep the order in which the query reported them.
  if (options.sort_results && results.size() >= 2) {
    const auto nearer = [](const Intersection& a, const Intersection& b) { return a.toi < b.toi; };
    // A ray meets a few colliders, found nearly in order: an insertion sort, stable like the
    // library's but without its scratch buffer.
    if (results.size() <= 32) {
      // Distances 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. The strict comparison stops at equal
      // distances, which keeps their order.
      for (usize i = 1; i < results.size(); ++i)
        for (usize j = i; j > 0 && nearer(results[j], results[j - 1]); --j) std::swap(results[j], results[j - 1]);
    } else {
      std::stable_sort(results.begin(), results.end(), nearer);
    }
  }
  // Adds up over calls, sorting included.
  performance_statistics.total_ray_cast_time += std::chrono::steady_clock::now() - start;
}

namespace physics_world_3d_cpp {

// The filter in native terms, without its predicate.
physics::ShapeQueryFilter native_filter_of(const Graph& graph, const ShapeCastFilter& filter) {
  physics::ShapeQueryFilter native_filter;
  native_filter.flags = filter.flags;
  native_filter.groups = filter.groups;
  native_filter.penetration_depth = filter.penetration_depth;
  // The excluded handle may name a collider or a rigid body, and the matching native field is set.
  // A handle that is neither excludes nothing.
  if (filter.exclude) {
    if (const Collider* collider = graph.try_get_as<Collider>(*filter.exclude)) {
      native_filter.exclude_collider = collider->native();
    } else if (const RigidBody* body = graph.try_get_as<RigidBody>(*filter.exclude)) {
      native_filter.exclude_body = body->native();
    }
  }
  return native_filter;
}

std::optional<ShapeCastResult> result_of(const std::optional<physics::ShapeHit>& hit) {
  if (!hit) return std::nullopt;
  // A zero normal is passed through, since dividing it by its length would give NaN; (0, 3, 4)
  // becomes (0, 0.6, 0.8).
  const auto unit = [](const glm::vec3& v) {
    const f32 length = glm::length(v);
    return length > 0.0f ? v / length : v;
  };
  return ShapeCastResult{hit->collider->desc.user_data.node(), hit->toi,          hit->point_on_shape,
                         hit->point_on_collider,               unit(hit->normal_on_shape), unit(hit->normal_on_collider),
                         hit->status};
}

}  // namespace physics_world_3d_cpp

using namespace physics_world_3d_cpp;

ShapeCastRegion::ShapeCastRegion() : region_(std::make_unique<physics::ShapeRegion>()) {}
// Defaulted here, where ShapeRegion is a complete type, as unique_ptr needs in order to delete it.
ShapeCastRegion::~ShapeCastRegion() = default;
ShapeCastRegion::ShapeCastRegion(ShapeCastRegion&&) noexcept = default;
ShapeCastRegion& ShapeCastRegion::operator=(ShapeCastRegion&&) noexcept = default;

// Dereferences region_, so it must not be called on a region that has been moved from.
bool ShapeCastRegion::meets(const glm::vec3& low, const glm::vec3& high) const {
  return physics::region_meets(*region_, low, high);
}

template <class Vector>
std::optional<ShapeCastResult> BasicPhysicsWorld<Vector>::cast_shape(
    const Graph& graph, const physics::NativeShape& shape, const Isometry& shape_position,
    const glm::vec3& shape_velocity, f32 max_toi, bool stop_at_penetration, const ShapeCastFilter& filter) const
  requires std::same_as<Vector, glm::vec3>
{
  if (native_ == nullptr) return std::nullopt;
  physics::ShapeQueryFilter native_filter = native_filter_of(graph, filter);
  // Kept as a named local so that it outlives the query below. A record whose node is not a
  // collider in the graph is rejected before the caller's predicate is asked.
  const auto predicate = [&](const physics::ColliderRecord& record) {
    const Handle<Node> node = record.desc.user_data.node();
    const Collider* collider = graph.try_get_as<Collider>(node);
    return collider != nullptr && (*filter.predicate)(node, *collider);
  };
  // Attached only when the caller gave one, which spares the graph lookup for each candidate
  // otherwise.
  if (filter.predicate) native_filter.predicate.emplace(predicate);
  return result_of(physics::shape_query(native_->engine(), shape.engine(), shape_position, shape_velocity, max_toi,
                                        stop_at_penetration, native_filter));
}

template <class Vector>
void BasicPhysicsWorld<Vector>::prepare_shape_casts(const Graph& graph, const glm::vec3& low, const glm::vec3& high,
                                                    const ShapeCastFilter& filter, ShapeCastRegion& region) const
  requires std::same_as<Vector, glm::vec3>
{
  // The later cast in the region receives neither graph nor filter, so a predicate could not be
  // asked then.
  if (filter.predicate) panic("prepare_shape_casts: a region's filter takes no predicate");
  physics::ShapeRegion& native = region.native();
  if (native_ == nullptr) {
    // Empties what an earlier preparation may have left, so a reused region carries no stale
    // candidates.
    native.candidates.clear();
    native.triangles.clear();
    native.prepared = false;
    return;
  }
  physics::prepare_shape_region(native_->engine(), low, high, native_filter_of(graph, filter), native);
}

// Exclusions and groups are those given to prepare_shape_casts; changing them means preparing the
// region again.
template <class Vector>
std::optional<ShapeCastResult> BasicPhysicsWorld<Vector>::cast_shape(
    const ShapeCastRegion& region, const physics::NativeShape& shape, const Isometry& shape_position,
    const glm::vec3& shape_velocity, f32 max_toi, bool stop_at_penetration) const
  requires std::same_as<Vector, glm::vec3>
{
  if (native_ == nullptr) return std::nullopt;
  return result_of(physics::shape_query_in(native_->engine(), region.native(), shape.engine(), shape_position,
                                           shape_velocity, max_toi, stop_at_penetration));
}

// The template bodies live in this source file, so these instantiations are what other translation
// units link against. A new template member defined here needs its own line; native() needs none,
// being a full specialization.
template void BasicPhysicsWorld<glm::vec3>::cast_ray(const RayCastOptions&, std::vector<Intersection>&) const;
template std::optional<ShapeCastResult> BasicPhysicsWorld<glm::vec3>::cast_shape(const Graph&,
                                                                                const physics::NativeShape&,
                                                                                const Isometry&, const glm::vec3&,
                                                                                f32, bool,
                                                                                const ShapeCastFilter&) const;
template void BasicPhysicsWorld<glm::vec3>::prepare_shape_casts(const Graph&, const glm::vec3&, const glm::vec3&,
                                                                const ShapeCastFilter&, ShapeCastRegion&) const;
template std::optional<ShapeCastResult> BasicPhysicsWorld<glm::vec3>::cast_shape(const ShapeCastRegion&,
                                                                                const physics::NativeShape&,
                                                                                const Isometry&, const glm::vec3&,
                                                                                f32, bool) const;
template void BasicPhysicsWorld<glm::vec3>::remove_joint(NativeHandle);

}  // namespace torvu
