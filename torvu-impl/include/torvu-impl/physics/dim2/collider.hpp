#pragma once

// The 2D collider node: the collision geometry and surface of its parent 2D rigid body, placed
// by its own local position and rotation in the body's XY plane. It mirrors itself into the
// graph's 2D world once the parent body exists there, and pushes its changed properties into the
// native collider afterwards.
#include <optional>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/physics/coefficient_combine_rule.hpp"
#include "torvu-impl/physics/collider/interaction_groups.hpp"
#include "torvu-impl/physics/dim2/collider_shape.hpp"
#include "torvu-impl/physics/dim2/rigidbody.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu::dim2 {

class Collider final : public NodeOf<Collider> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("2b1659ea-a116-4224-bcd4-7931e3ae3b40");

  Base base;

  // The value scene loading starts from: the default base and a ball of radius 0.5, every
  // property MODIFIED.
  Collider() = default;
  // The given base and a 0.5 × 0.5 cuboid, every property MODIFIED.
  explicit Collider(Base b);

  // The registry entry: the default value, group "Physics 2D", variant "Collider" (named
  // "Collider 2D").
  static GraphNodeConstructor<Node, Graph> constructor();

  // ---- Properties: a setter marks the value MODIFIED and NEED_SYNC, even when it is unchanged --------

  const ColliderShape& shape() const { return shape_.get(); }
  ColliderShape& shape_mut() { return shape_.get_mut(); }
  void set_shape(ColliderShape shape) { shape_.replace_and_mark(std::move(shape)); }
  f32 friction() const { return friction_.get(); }
  void set_friction(f32 friction) { friction_.replace_and_mark(friction); }
  std::optional<f32> density() const { return density_.get(); }
  void set_density(std::optional<f32> density) { density_.replace_and_mark(density); }
  f32 restitution() const { return restitution_.get(); }
  void set_restitution(f32 restitution) { restitution_.replace_and_mark(restitution); }
  bool is_sensor() const { return is_sensor_.get(); }
  void set_is_sensor(bool is_sensor) { is_sensor_.replace_and_mark(is_sensor); }
  InteractionGroups collision_groups() const { return collision_groups_.get(); }
  void set_collision_groups(InteractionGroups groups) { collision_groups_.replace_and_mark(groups); }
  InteractionGroups solver_groups() const { return solver_groups_.get(); }
  void set_solver_groups(InteractionGroups groups) { solver_groups_.replace_and_mark(groups); }
  CoefficientCombineRule friction_combine_rule() const { return friction_combine_rule_.get(); }
  void set_friction_combine_rule(CoefficientCombineRule rule) { friction_combine_rule_.replace_and_mark(rule); }
  CoefficientCombineRule restitution_combine_rule() const { return restitution_combine_rule_.get(); }
  void set_restitution_combine_rule(CoefficientCombineRule rule) { restitution_combine_rule_.replace_and_mark(rule); }

  const InheritableVariable<ColliderShape>& shape_variable() const { return shape_; }
  NativeHandle native() const { return native_.get(); }

  // ---- Node interface ---------------------------------------------------------------------------------

  void on_removed_from_graph(Graph& graph) override;
  void on_unlink(Graph& graph) override;
  void sync_native(Handle<Node> self, NativeSyncContext& context) override;
  void on_local_transform_changed(NativeSyncContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  // "Base", then the nine properties; the first entry that fails ends the visit.
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    return visit_fields(name, *this, visitor);
  }

  TORVU_REFLECT(
      Collider, "torvu_impl::scene::dim2::collider::Collider", "torvu-impl",
      reflect_doc(" Collider is a geometric entity that can be attached to a rigid body to allow to "
                  "participate in contact generation, collision response and proximity queries."),
      reflect_derived<Node>(), TORVU_FIELD(base).saved_as("Base"),
      TORVU_FIELD_NAMED("shape", shape_).saved_as("Shape").setter(),
      TORVU_FIELD_NAMED("friction", friction_).min(0.0).step(0.05).saved_as("Friction").setter(),
      TORVU_FIELD_NAMED("density", density_).saved_as("Density").setter(),
      TORVU_FIELD_NAMED("restitution", restitution_).min(0.0).step(0.05).saved_as("Restitution").setter(),
      TORVU_FIELD_NAMED("is_sensor", is_sensor_).saved_as("IsSensor").setter(),
      TORVU_FIELD_NAMED("collision_groups", collision_groups_).saved_as("CollisionGroups").setter(),
      TORVU_FIELD_NAMED("solver_groups", solver_groups_).saved_as("SolverGroups").setter(),
      TORVU_FIELD_NAMED("friction_combine_rule", friction_combine_rule_)
          .saved_as("FrictionCombineRule")
          .setter(),
      TORVU_FIELD_NAMED("restitution_combine_rule", restitution_combine_rule_)
          .saved_as("RestitutionCombineRule")
          .setter())

 private:
  // Removes the native collider, if any.
  void remove_native(dim2::PhysicsWorld& world);

  InheritableVariable<ColliderShape> shape_{ColliderShape::ball(0.5f)};
  InheritableVariable<f32> friction_{0.0f};
  InheritableVariable<std::optional<f32>> density_{std::optional<f32>()};
  InheritableVariable<f32> restitution_{0.0f};
  InheritableVariable<bool> is_sensor_{false};
  InheritableVariable<InteractionGroups> collision_groups_{InteractionGroups::all()};
  InheritableVariable<InteractionGroups> solver_groups_{InteractionGroups::all()};
  InheritableVariable<CoefficientCombineRule> friction_combine_rule_{CoefficientCombineRule::Average};
  InheritableVariable<CoefficientCombineRule> restitution_combine_rule_{CoefficientCombineRule::Average};
  NativeSlot native_;
};

}  // namespace torvu::dim2

namespace torvu {

// Built once, in the library (physics/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(dim2::Collider)

}  // namespace torvu
