#pragma once

// The physics worlds a scene graph owns, one 3D and one 2D: their saved settings, the timing of
// their steps, and the interface of the rigid-body engine that does the stepping. Bodies,
// colliders and joints live inside the engine and are mirrored there by the physics nodes; they
// are never saved and never copied with a world.
#include <chrono>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

class Graph;
struct NativeHandle;
struct RayCastOptions;
struct Intersection;
struct ShapeCastFilter;
struct ShapeCastResult;
class ShapeCastRegion;
struct Isometry;
namespace physics {
class NativeWorld;
class NativeShape;
}  // namespace physics
namespace dim2::physics {
class NativeWorld;
}

// The settings of one step of the physics engine.
struct IntegrationParameters {
  // The step length; none means that the engine's own step is used.
  std::optional<f32> dt;
  f32 min_ccd_dt = 1.0f / 60.0f / 100.0f;
  f32 allowed_linear_error = 0.002f;
  f32 normalized_max_corrective_velocity = 10.0f;
  f32 prediction_distance = 0.002f;
  usize num_solver_iterations = 4;
  usize num_internal_pgs_iterations = 1;
  u32 min_island_size = 128;
  u32 max_ccd_substeps = 4;
  f32 warmstart_coefficient = 1.0f;
  f32 length_unit = 1.0f;
  usize num_internal_stabilization_iterations = 4;

  friend bool operator==(const IntegrationParameters&, const IntegrationParameters&) = default;

  // Every field is optional on reading: a missing one or one of another kind keeps its value.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      IntegrationParameters, "torvu_impl::scene::graph::physics::IntegrationParameters", "torvu-impl",
      reflect_doc(" Parameters for a time-step of the physics engine."),
      TORVU_FIELD(dt).min(0.0).doc(" The time step length, default is None - this means that physics "
                                   "simulation will use engine's time "
                                   "step."),
      TORVU_FIELD(min_ccd_dt)
          .min(0.0)
          .doc(" Minimum timestep size when using CCD with multiple substeps (default `1.0 / 60.0 / "
               "100.0`)\n\n When "
               "CCD with multiple substeps is enabled, the timestep is subdivided into smaller pieces. This "
               "timestep "
               "subdivision won't generate timestep lengths smaller than `min_ccd_dt`.\n\n Setting this to a "
               "large value "
               "will reduce the opportunity to performing CCD substepping, resulting in potentially more "
               "time dropped by "
               "the motion-clamping mechanism. Setting this to an very small value may lead to numerical "
               "instabilities."),
      TORVU_FIELD(allowed_linear_error)
          .min(0.0)
          .doc(" Amount of penetration the engine wont attempt to correct (default: `0.002m`)."),
      TORVU_FIELD(normalized_max_corrective_velocity)
          .min(0.0)
          .doc(" Maximum amount of penetration the solver will attempt to resolve in one timestep (default: "
               "`10.0`)."),
      TORVU_FIELD(prediction_distance)
          .min(0.0)
          .doc(" The maximal distance separating two objects that will generate predictive contacts (default: "
               "`0.002`)."),
      TORVU_FIELD(num_solver_iterations)
          .min(0.0)
          .doc(" The number of solver iterations run by the constraints solver for calculating forces (default: "
               "`4`)."),
      TORVU_FIELD(num_internal_pgs_iterations)
          .min(0.0)
          .doc(" Number of internal Project Gauss Seidel (PGS) iterations run at each solver iteration (default: "
               "`1`)."),
      TORVU_FIELD(min_island_size)
          .min(0.0)
          .doc(" Minimum number of dynamic bodies in each active island (default: `128`)."),
      TORVU_FIELD(max_ccd_substeps)
          .min(0.0)
          .doc(" Maximum number of substeps performed by the  solver (default: `4`)."),
      TORVU_FIELD(warmstart_coefficient)
          .doc(" The coefficient in `[0, 1]` applied to warmstart impulses, i.e., impulses that are used as the "
               "initial solution (instead of 0) at the next simulation step. Default `1.0`."),
      TORVU_FIELD(length_unit)
          .doc(" The approximate size of most dynamic objects in the scene.\n\n This value can be understood "
               "as the "
               "number of units-per-meter in your physical world compared to a human-sized world in meter. "
               "For "
               "example, in a 2d game, if your typical object size is 100 pixels, set the "
               "`[`Self::length_unit`]` "
               "parameter to 100.0. The physics engine will interpret it as if 100 pixels is equivalent to 1 "
               "meter "
               "in its various internal threshold. (default `1.0`)."),
      TORVU_FIELD(num_internal_stabilization_iterations)
          .doc(" The number of stabilization iterations run at each solver iterations (default: `2`)."))
};

struct PhysicsPerformanceStatistics {
  // How long the last step of the world took.
  std::chrono::nanoseconds step_time{0};
  // Time spent in ray casts since the last step began; ray casts only read the world.
  mutable std::chrono::nanoseconds total_ray_cast_time{0};

  void reset() {
    step_time = std::chrono::nanoseconds(0);
    total_ray_cast_time = std::chrono::nanoseconds(0);
  }
  // PhysicsPerformanceStatistics { step_time: 0ns, total_ray_cast_time: 0ns }
  std::string debug(bool alternate = false) const;
};

// The rigid-body engine behind one world: the physics integration supplies it. `step` advances
// the simulation by `parameters.dt` (always set) under `gravity`.
template <class Vector>
class PhysicsEngine {
 public:
  virtual ~PhysicsEngine() = default;
  virtual void step(const Vector& gravity, const IntegrationParameters& parameters) = 0;
};

namespace physics_world_detail {
template <class Vector>
struct Dimension;
template <>
struct Dimension<glm::vec3> {
  static constexpr std::string_view region = "PhysicsWorld";
  static constexpr std::string_view type_name = "torvu_impl::scene::graph::physics::PhysicsWorld";
  static constexpr std::string_view gravity_doc = " Current gravity vector. Default is (0.0, -9.81, 0.0)";
  // An unreadable parameter record is ignored in 3D and ends the loading in 2D.
  static constexpr bool parameters_required = false;
  static constexpr glm::vec3 default_gravity{0.0f, -9.81f, 0.0f};
  // The engine adapter that holds the bodies, colliders and joints.
  using Native = physics::NativeWorld;
};
template <>
struct Dimension<glm::vec2> {
  static constexpr std::string_view region = "PhysicsWorld2D";
  static constexpr std::string_view type_name = "torvu_impl::scene::dim2::physics::PhysicsWorld";
  static constexpr std::string_view gravity_doc = " Current gravity vector. Default is (0.0, -9.81)";
  static constexpr bool parameters_required = true;
  static constexpr glm::vec2 default_gravity{0.0f, -9.81f};
  using Native = dim2::physics::NativeWorld;
};
}  // namespace physics_world_detail

template <class Vector>
class BasicPhysicsWorld {
  using Dim = physics_world_detail::Dimension<Vector>;

 public:
  InheritableVariable<bool> enabled{true};
  InheritableVariable<IntegrationParameters> integration_parameters{IntegrationParameters{}};
  InheritableVariable<Vector> gravity{Dim::default_gravity};
  PhysicsPerformanceStatistics performance_statistics;

  using Native = typename Dim::Native;

  // Enabled, default parameters, gravity -9.81 along Y, every setting MODIFIED, no engine.
  BasicPhysicsWorld() = default;
  BasicPhysicsWorld(BasicPhysicsWorld&& other) noexcept
      : enabled(std::move(other.enabled)),
        integration_parameters(std::move(other.integration_parameters)),
        gravity(std::move(other.gravity)),
        performance_statistics(other.performance_statistics),
        engine_(std::move(other.engine_)),
        native_(std::exchange(other.native_, nullptr)) {}
  BasicPhysicsWorld& operator=(BasicPhysicsWorld&& other) noexcept {
    if (this != &other) {
      enabled = std::move(other.enabled);
      integration_parameters = std::move(other.integration_parameters);
      gravity = std::move(other.gravity);
      performance_statistics = other.performance_statistics;
      engine_ = std::move(other.engine_);
      native_ = std::exchange(other.native_, nullptr);
    }
    return *this;
  }
  // Settings with their flags; no engine state and zero statistics.
  BasicPhysicsWorld(const BasicPhysicsWorld& other)
      : enabled(other.enabled), integration_parameters(other.integration_parameters), gravity(other.gravity) {}
  BasicPhysicsWorld& operator=(const BasicPhysicsWorld& other) {
    if (this != &other) *this = BasicPhysicsWorld(other);
    return *this;
  }

  // Replaces the engine; the native objects of the old one are gone with it.
  void set_engine(std::unique_ptr<PhysicsEngine<Vector>> engine) {
    engine_ = std::move(engine);
    native_ = nullptr;
  }
  PhysicsEngine<Vector>* engine() const { return engine_.get(); }

  // The engine adapter that holds this world's native objects, made with the first native
  // object; null when another engine was installed with `set_engine`.
  Native* native();
  const Native* native_if_any() const { return native_; }
  Native* native_if_any_mut() { return native_; }

  // ---- Queries (3D) ------------------------------------------------------------------------

  // Every collider the ray hits within `options.max_len`, as solid shapes (an origin inside a
  // collider hits it at distance 0), filtered by collision groups only. `results` is emptied
  // first; hits are sorted by distance when asked. The time is added to the ray-cast statistics.
  void cast_ray(const RayCastOptions& options, std::vector<Intersection>& results) const
    requires std::same_as<Vector, glm::vec3>;
  // The first collider that `shape`, starting at `shape_position` and moving with
  // `shape_velocity`, touches before `max_toi`. `graph` owns this world and resolves the
  // filter's node handles.
  std::optional<ShapeCastResult> cast_shape(const Graph& graph, const physics::NativeShape& shape,
                                            const Isometry& shape_position, const glm::vec3& shape_velocity,
                                            f32 max_toi, bool stop_at_penetration,
                                            const ShapeCastFilter& filter) const
    requires std::same_as<Vector, glm::vec3>;
  // Prepares `region` for shape casts whose swept boxes lie within `low`..`high`, with `filter`
  // (see ShapeCastRegion), which takes no predicate; `graph` resolves the filter's node handles.
  void prepare_shape_casts(const Graph& graph, const glm::vec3& low, const glm::vec3& high,
                           const ShapeCastFilter& filter, ShapeCastRegion& region) const
    requires std::same_as<Vector, glm::vec3>;
  // `cast_shape` with the filter the region was prepared with, through its candidates.
  std::optional<ShapeCastResult> cast_shape(const ShapeCastRegion& region, const physics::NativeShape& shape,
                                            const Isometry& shape_position,
                                            const glm::vec3& shape_velocity, f32 max_toi,
                                            bool stop_at_penetration) const
    requires std::same_as<Vector, glm::vec3>;
  // Removes a native joint with its owner entry; a handle that names no joint changes nothing.
  void remove_joint(NativeHandle joint)
    requires std::same_as<Vector, glm::vec3>;

  // The step length this update takes: zero while physics time is held, else the parameters'
  // own step when set and not zero, else the engine's `dt`.
  f32 choose_step(f32 dt, bool advance_time) const {
    if (!advance_time) return 0.0f;
    const std::optional<f32>& own = integration_parameters.get().dt;
    if (own && *own != 0.0f) return *own;
    return dt;
  }

  // One step of the engine when enabled; the time it took is measured either way.
  void update(f32 dt, bool advance_time) {
    performance_statistics.reset();
    const auto start = std::chrono::steady_clock::now();
    if (enabled.get() && engine_) {
      IntegrationParameters parameters = integration_parameters.get();
      parameters.dt = choose_step(dt, advance_time);
      engine_->step(gravity.get(), parameters);
    }
    performance_statistics.step_time += std::chrono::steady_clock::now() - start;
  }

  // Region "PhysicsWorld" ("PhysicsWorld2D" in 2D): "Enabled", "IntegrationParameters",
  // "Gravity", each in the inheritable form.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Enabled", enabled, visitor));
    VisitResult parameters = torvu::visit("IntegrationParameters", integration_parameters, visitor);
    if (!parameters && (Dim::parameters_required || !visitor.is_reading())) return parameters;
    return torvu::visit("Gravity", gravity, visitor);
  }
  static constexpr std::string_view saved_region() { return Dim::region; }

  std::string debug(bool = false) const { return "PhysicsWorld"; }

  TORVU_REFLECT(BasicPhysicsWorld, Dim::type_name, "torvu-impl",
                reflect_doc(" Physics world is responsible for physics simulation in the engine. There is a very "
                            "few public methods, mostly for ray casting. You should add physical entities using "
                            "scene graph nodes, such as RigidBody, Collider, Joint."),
                TORVU_FIELD(enabled).doc(" A flag that defines whether physics simulation is enabled or not."),
                TORVU_FIELD(integration_parameters)
                    .doc(" A set of parameters that define behavior of every rigid body."),
                TORVU_FIELD(gravity).doc(Dim::gravity_doc))

 private:
  std::unique_ptr<PhysicsEngine<Vector>> engine_;
  // The engine, when it is the native adapter.
  Native* native_ = nullptr;
};

// Each dimension's physics integration supplies these.
template <>
physics::NativeWorld* BasicPhysicsWorld<glm::vec3>::native();
template <>
dim2::physics::NativeWorld* BasicPhysicsWorld<glm::vec2>::native();
// The 3D queries, defined in the 3D world's unit. (Instantiated there rather than specialised:
// clang matches no explicit specialisation to a member that carries a requires clause.)
extern template void BasicPhysicsWorld<glm::vec3>::cast_ray(const RayCastOptions& options,
                                                            std::vector<Intersection>& results) const;
extern template std::optional<ShapeCastResult> BasicPhysicsWorld<glm::vec3>::cast_shape(
    const Graph& graph, const physics::NativeShape& shape, const Isometry& shape_position,
    const glm::vec3& shape_velocity, f32 max_toi, bool stop_at_penetration, const ShapeCastFilter& filter) const;
extern template void BasicPhysicsWorld<glm::vec3>::prepare_shape_casts(const Graph& graph, const glm::vec3& low,
                                                                       const glm::vec3& high,
                                                                       const ShapeCastFilter& filter,
                                                                       ShapeCastRegion& region) const;
extern template std::optional<ShapeCastResult> BasicPhysicsWorld<glm::vec3>::cast_shape(
    const ShapeCastRegion& region, const physics::NativeShape& shape, const Isometry& shape_position,
    const glm::vec3& shape_velocity, f32 max_toi, bool stop_at_penetration) const;
extern template void BasicPhysicsWorld<glm::vec3>::remove_joint(NativeHandle joint);

using PhysicsWorld = BasicPhysicsWorld<glm::vec3>;
namespace dim2 {
using PhysicsWorld = BasicPhysicsWorld<glm::vec2>;
}

}  // namespace torvu
