#pragma once

// The scene node that gives a rigid body (its parent) collision geometry and surface settings.
// Its native collider is made once the parent body has its native body, follows changed
// settings in place, and goes away when the node is disabled, unlinked or removed.
#include <optional>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/physics/coefficient_combine_rule.hpp"
#include "torvu-impl/physics/collider/collider_shape.hpp"
#include "torvu-impl/physics/collider/interaction_groups.hpp"
#include "torvu-impl/physics/native_handle.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

class Collider final : public NodeOf<Collider> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("bfaa2e82-9c19-4b99-983b-3bc115744a1d");

  Base base;

  // What scene loading starts from: the default `Base` and a ball of radius 0.5.
  Collider() = default;

  // The registry entry: group "Physics", variant "Collider".
  static GraphNodeConstructor<Node, Graph> constructor();

  // ---- Properties: setters mark MODIFIED and NEED_SYNC, whether or not the value differs.

  const ColliderShape& shape() const { return shape_.get(); }
  void set_shape(ColliderShape shape) { shape_.replace_and_mark(std::move(shape)); }
  f32 friction() const { return friction_.get(); }
  void set_friction(f32 v) { friction_.replace_and_mark(v); }
  std::optional<f32> density() const { return density_.get(); }
  void set_density(std::optional<f32> v) { density_.replace_and_mark(v); }
  f32 restitution() const { return restitution_.get(); }
  void set_restitution(f32 v) { restitution_.replace_and_mark(v); }
  bool is_sensor() const { return is_sensor_.get(); }
  void set_is_sensor(bool v) { is_sensor_.replace_and_mark(v); }
  InteractionGroups collision_groups() const { return collision_groups_.get(); }
  void set_collision_groups(InteractionGroups v) { collision_groups_.replace_and_mark(v); }
  InteractionGroups solver_groups() const { return solver_groups_.get(); }
  void set_solver_groups(InteractionGroups v) { solver_groups_.replace_and_mark(v); }
  CoefficientCombineRule friction_combine_rule() const { return friction_combine_rule_.get(); }
  void set_friction_combine_rule(CoefficientCombineRule v) { friction_combine_rule_.replace_and_mark(v); }
  CoefficientCombineRule restitution_combine_rule() const { return restitution_combine_rule_.get(); }
  void set_restitution_combine_rule(CoefficientCombineRule v) { restitution_combine_rule_.replace_and_mark(v); }

  const InheritableVariable<ColliderShape>& shape_variable() const { return shape_; }
  const InheritableVariable<f32>& friction_variable() const { return friction_; }

  NativeHandle native() const { return native_.get(); }

  // ---- Node operations.

  void on_removed_from_graph(Graph& graph) override;
  void on_unlink(Graph& graph) override;
  void sync_native(Handle<Node> self, NativeSyncContext& context) override;
  void on_local_transform_changed(NativeSyncContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  // "Base", "Shape", "Friction", "Density", "Restitution", "IsSensor", "CollisionGroups",
  // "SolverGroups", "FrictionCombineRule", "RestitutionCombineRule"; the first error stops it.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      Collider, "torvu_impl::scene::collider::Collider", "torvu-impl",
      reflect_doc(" Collider is a geometric entity that can be attached to a rigid body to allow "
                  "participate it participate in contact generation, collision response and proximity "
                  "queries."),
      reflect_derived<Node>(), TORVU_FIELD(base), TORVU_FIELD_NAMED("shape", shape_).setter(),
      TORVU_FIELD_NAMED("friction", friction_).min(0.0).step(0.05).setter(),
      TORVU_FIELD_NAMED("density", density_).setter(),
      TORVU_FIELD_NAMED("restitution", restitution_).min(0.0).step(0.05).setter(),
      TORVU_FIELD_NAMED("is_sensor", is_sensor_).setter(),
      TORVU_FIELD_NAMED("collision_groups", collision_groups_).setter(),
      TORVU_FIELD_NAMED("solver_groups", solver_groups_).setter(),
      TORVU_FIELD_NAMED("friction_combine_rule", friction_combine_rule_).setter(),
      TORVU_FIELD_NAMED("restitution_combine_rule", restitution_combine_rule_).setter())

 private:
  friend class ColliderBuilder;

  // Removes the native collider, if any.
  void remove_native(Graph& graph);

  InheritableVariable<ColliderShape> shape_{ColliderShape::ball(0.5f)};
  InheritableVariable<f32> friction_{0.0f};
  InheritableVariable<std::optional<f32>> density_{std::nullopt};
  InheritableVariable<f32> restitution_{0.0f};
  InheritableVariable<bool> is_sensor_{false};
  InheritableVariable<InteractionGroups> collision_groups_{InteractionGroups::all()};
  InheritableVariable<InteractionGroups> solver_groups_{InteractionGroups::all()};
  InheritableVariable<CoefficientCombineRule> friction_combine_rule_{CoefficientCombineRule::Average};
  InheritableVariable<CoefficientCombineRule> restitution_combine_rule_{CoefficientCombineRule::Average};
  NativeHandleCell native_;
};

class ColliderBuilder {
 public:
  explicit ColliderBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

  ColliderBuilder&& with_shape(ColliderShape shape) && {
    shape_ = std::move(shape);
    return std::move(*this);
  }
  ColliderBuilder&& with_density(std::optional<f32> density) && {
    density_ = density;
    return std::move(*this);
  }
  ColliderBuilder&& with_friction(f32 friction) && {
    friction_ = friction;
    return std::move(*this);
  }
  ColliderBuilder&& with_restitution(f32 restitution) && {
    restitution_ = restitution;
    return std::move(*this);
  }
  ColliderBuilder&& with_sensor(bool sensor) && {
    is_sensor_ = sensor;
    return std::move(*this);
  }
  ColliderBuilder&& with_collision_groups(InteractionGroups groups) && {
    collision_groups_ = groups;
    return std::move(*this);
  }
  ColliderBuilder&& with_solver_groups(InteractionGroups groups) && {
    solver_groups_ = groups;
    return std::move(*this);
  }
  ColliderBuilder&& with_friction_combine_rule(CoefficientCombineRule rule) && {
    friction_combine_rule_ = rule;
    return std::move(*this);
  }
  ColliderBuilder&& with_restitution_combine_rule(CoefficientCombineRule rule) && {
    restitution_combine_rule_ = rule;
    return std::move(*this);
  }

  // Every property MODIFIED, no native collider.
  Collider build_node() &&;
  // Added at the handle the graph's pool hands out next, under the root; linking it under a
  // rigid body is the caller's business.
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  ColliderShape shape_ = ColliderShape::cuboid(glm::vec3(0.5f));
  f32 friction_ = 0.0f;
  std::optional<f32> density_;
  f32 restitution_ = 0.0f;
  bool is_sensor_ = false;
  InteractionGroups collision_groups_ = InteractionGroups::all();
  InteractionGroups solver_groups_ = InteractionGroups::all();
  CoefficientCombineRule friction_combine_rule_ = CoefficientCombineRule::Average;
  CoefficientCombineRule restitution_combine_rule_ = CoefficientCombineRule::Average;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (physics/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Collider)

}  // namespace torvu
