/*
 * Keeps a 3D collider node and its counterpart in the native physics world in step. sync_native
 * carries the main work: it drops the counterpart of a disabled node, creates one once the parent
 * rigid body exists natively, and otherwise pushes just the properties flagged as changed. native_
 * links the two sides, and its validity decides between creation and update, so code that removes
 * the native collider must also reset it. The body therefore has to reach the native world before
 * its colliders can. The rest covers saving, building, placement updates and checks that report a
 * broken setup as text.
 */
#include "torvu-impl/physics/collider/collider.hpp"

#include <fmt/format.h>

#include "../sync_flags.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/physics/native_world.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/physics/shape_conversion.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu {

namespace collider_cpp {

std::string handle_text(Handle<Node> handle) { return fmt::format("{}:{}", handle.index(), handle.generation()); }

// Position and rotation relative to the parent body; the node's local scale is left out because an
// isometry cannot hold it.
Isometry local_pose(const Base& base) {
  return Isometry{base.local_transform().position().get(), base.local_transform().rotation().get()};
}

// Brings world-space points into the collider's own frame. Since the inverted matrix is isometric,
// it undoes rotation and translation but no scale.
glm::mat4 inverse_isometric_transform(const NodePool& nodes, Handle<Node> self) {
  return glm::inverse(Graph::isometric_global_transform(nodes, self));
}

}  // namespace collider_cpp

using namespace collider_cpp;
using scene_sync::needs_sync;

GraphNodeConstructor<Node, Graph> Collider::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Collider>()
      .with_group("Physics")
      .with_variant("Collider", [](Graph&) {
        return VariantResult<Node>::owned(Node(ColliderBuilder(BaseBuilder().with_name("Collider")).build_node()));
      });
}

VisitResult Collider::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("Shape", shape_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Friction", friction_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Density", density_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Restitution", restitution_, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsSensor", is_sensor_, visitor));
  TORVU_VISIT_TRY(torvu::visit("CollisionGroups", collision_groups_, visitor));
  TORVU_VISIT_TRY(torvu::visit("SolverGroups", solver_groups_, visitor));
  TORVU_VISIT_TRY(torvu::visit("FrictionCombineRule", friction_combine_rule_, visitor));
  return torvu::visit("RestitutionCombineRule", restitution_combine_rule_, visitor);
}

// Resets native_ even when there is no native world, so that a later sync_native starts from
// creation instead of using a stale handle.
void Collider::remove_native(Graph& graph) {
  if (physics::NativeWorld* world = graph.physics.native_if_any_mut()) world->remove_collider(native_.get());
  native_.set(NativeHandle::invalid());
}

void Collider::on_removed_from_graph(Graph& graph) {
  remove_native(graph);
  Log::info(fmt::format("Native collider was removed for node: {}", base.name_str()));
}

void Collider::on_unlink(Graph& graph) { remove_native(graph); }

void Collider::sync_native(Handle<Node> self, NativeSyncContext& context) {
  // Disabling removes the native collider instead of pausing it. Once enabled again, the node
  // takes the creation path and its current properties are read afresh.
  if (!base.is_globally_enabled()) {
    if (physics::NativeWorld* world = context.physics.native_if_any_mut()) world->remove_collider(native_.get());
    native_.set(NativeHandle::invalid());
    return;
  }
  physics::NativeWorld* world = context.physics.native_if_any_mut();
  if (!native_.get().is_valid()) {
    if (world == nullptr) return;
    // A missing parent, a parent of another type or a body not yet in the native world is no
    // error: the method returns with native_ still invalid, and the next call tries again.
    auto parent = context.nodes.try_borrow(base.parent());
    if (!parent) return;
    const RigidBody* body = (*parent)->cast<RigidBody>();
    if (body == nullptr || !world->contains_body(body->native())) return;
    std::optional<physics::SharedShape> shape = collider_shape_into_native_shape(
        shape_.get(), inverse_isometric_transform(context.nodes, self), self, context.nodes);
    if (!shape) return;
    physics::ColliderDesc desc;
    desc.shape = std::move(*shape);
    desc.position_wrt_parent = local_pose(base);
    // An unset density falls back to the same default that the update path uses below, so both
    // ways agree.
    desc.density = density_.get().value_or(physics::kDefaultDensity);
    desc.friction = friction_.get();
    desc.restitution = restitution_.get();
    desc.collision_groups = collision_groups_.get();
    desc.solver_groups = solver_groups_.get();
    desc.is_sensor = is_sensor_.get();
    desc.friction_combine_rule = friction_combine_rule_.get();
    desc.restitution_combine_rule = restitution_combine_rule_.get();
    desc.user_data = NativeUserData::of_node(self);
    native_.set(world->insert_collider(desc, body->native()));
    if (native_.get().is_valid()) Log::info(fmt::format("Native collider was created for node {}", base.name_str()));
    return;
  }

  // Checks all nine flags first, so an unchanged collider costs no native lookup. A new property
  // needs an entry here as well as its own sync call below, or a change to it alone would be
  // passed over.
  const bool flagged = needs_sync(restitution_.flags()) || needs_sync(collision_groups_.flags()) ||
                       needs_sync(solver_groups_.flags()) || needs_sync(friction_.flags()) ||
                       needs_sync(is_sensor_.flags()) || needs_sync(friction_combine_rule_.flags()) ||
                       needs_sync(restitution_combine_rule_.flags()) || needs_sync(shape_.flags()) ||
                       needs_sync(density_.flags());
  // Returning here happens before any sync_if_needed call, so the flags stay as they are and the
  // changes wait for a later sync.
  if (!flagged || world == nullptr || !world->contains_collider(native_.get())) return;
  const NativeHandle collider = native_.get();
  restitution_.sync_if_needed([&](f32 v) { world->set_restitution(collider, v); });
  collision_groups_.sync_if_needed([&](InteractionGroups v) { world->set_collision_groups(collider, v); });
  solver_groups_.sync_if_needed([&](InteractionGroups v) { world->set_solver_groups(collider, v); });
  friction_.sync_if_needed([&](f32 v) { world->set_friction(collider, v); });
  is_sensor_.sync_if_needed([&](bool v) { world->set_sensor(collider, v); });
  friction_combine_rule_.sync_if_needed([&](CoefficientCombineRule v) { world->set_friction_combine_rule(collider, v); });
  restitution_combine_rule_.sync_if_needed(
      [&](CoefficientCombineRule v) { world->set_restitution_combine_rule(collider, v); });
  // A changed density reaches the existing collider too.
  density_.sync_if_needed(
      [&](const std::optional<f32>& v) { world->set_density(collider, v.value_or(physics::kDefaultDensity)); });
  // Comes last because a shape that cannot be converted removes the collider, after which the
  // other setters would have nothing to act on.
  shape_.sync_if_needed([&](const ColliderShape& shape) {
    std::optional<physics::SharedShape> converted = collider_shape_into_native_shape(
        shape, inverse_isometric_transform(context.nodes, self), self, context.nodes);
    if (converted) {
      world->set_collider_shape(collider, std::move(*converted));
    } else {
      world->remove_collider(collider);
      // With the handle reset, the next sync tries to create the collider from scratch.
      native_.set(NativeHandle::invalid());
    }
  });
}

void Collider::on_local_transform_changed(NativeSyncContext& context) {
  physics::NativeWorld* world = context.physics.native_if_any_mut();
  if (world == nullptr) return;
  world->set_collider_position(native_.get(), local_pose(base));
}

std::expected<void, std::string> Collider::validate(const Scene& scene) const {
  // Problems are gathered into one string, so several can be reported together; an empty string
  // means success.
  std::string errors;
  const Graph& graph = scene.graph;
  // Looks at the direct parent only, as sync_native does: a body further up the tree does not
  // count.
  if (graph.try_get_as<RigidBody>(base.parent()) == nullptr)
    errors += "3D Collider must be a direct child of a 3D Rigid Body node, otherwise it will not have any effect!";
  const auto dead = [&](Handle<Node> handle) { return !graph.pool().is_valid_handle(handle); };
  // These shapes take their geometry from other nodes, whose handles may have died since they were
  // set.
  if (const auto* trimesh = shape_.get().as<ColliderShape::Trimesh>()) {
    for (const GeometrySource& source : trimesh->value.sources)
      if (dead(source.handle)) errors += fmt::format("Trimesh data source {} handle is invalid!", handle_text(source.handle));
  } else if (const auto* field = shape_.get().as<ColliderShape::Heightfield>()) {
    if (dead(field->value.geometry_source.handle))
      errors += fmt::format("Heightfield data source {} handle is invalid!", handle_text(field->value.geometry_source.handle));
  } else if (const auto* hull = shape_.get().as<ColliderShape::Polyhedron>()) {
    if (dead(hull->value.geometry_source.handle))
      errors += fmt::format("Polyhedron data source {} handle is invalid!", handle_text(hull->value.geometry_source.handle));
  }
  if (errors.empty()) return {};
  return std::unexpected(std::move(errors));
}

// Consumes the builder: base and shape are moved out, so it must not be built twice.
Collider ColliderBuilder::build_node() && {
  Collider collider;
  collider.base = std::move(base_builder_).build_base();
  collider.shape_ = InheritableVariable<ColliderShape>(std::move(shape_));
  collider.friction_ = InheritableVariable<f32>(friction_);
  collider.density_ = InheritableVariable<std::optional<f32>>(density_);
  collider.restitution_ = InheritableVariable<f32>(restitution_);
  collider.is_sensor_ = InheritableVariable<bool>(is_sensor_);
  collider.collision_groups_ = InheritableVariable<InteractionGroups>(collision_groups_);
  collider.solver_groups_ = InheritableVariable<InteractionGroups>(solver_groups_);
  collider.friction_combine_rule_ = InheritableVariable<CoefficientCombineRule>(friction_combine_rule_);
  collider.restitution_combine_rule_ = InheritableVariable<CoefficientCombineRule>(restitution_combine_rule_);
  return collider;
}

Handle<Node> ColliderBuilder::build(Graph& graph) && { return graph.add_node(Node(std::move(*this).build_node())); }

}  // namespace torvu
