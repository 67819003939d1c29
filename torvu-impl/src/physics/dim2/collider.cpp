/*
 * Mirrors a 2D collider node into the 2D native physics world. Each sync_native call takes one of
 * three paths: remove the counterpart of a disabled node, create a missing one under the parent
 * rigid body, or pass changed properties to the one that exists. native_ chooses between the last
 * two, and remove_native empties it together with the native removal, so the next sync can start
 * again. Poses are flattened to x, y and an angle about Z before they leave the node.
 */
#include "torvu-impl/physics/dim2/collider.hpp"

#include <fmt/format.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "torvu-core/log.hpp"
#include "torvu-impl/physics/dim2/physics.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu::dim2 {

namespace dim2_collider_cpp {

// The collider's place on its body: x and y of the local position and the local rotation's
// angle about Z (none when the rotation turns X out of the plane).
physics::Pose2 local_pose_of(const Transform& transform) {
  // Column 0 is where the rotation sends the X axis. A quarter turn about Z gives (0, 1, 0), so
  // the angle is atan2(1, 0), or pi/2.
  const glm::mat3 r = glm::mat3_cast(transform.rotation().get());
  // glm is column-major: r[column][row].
  const f32 angle = std::abs(r[0][2]) < 1.0f ? std::atan2(r[0][1], r[0][0]) : 0.0f;
  return physics::Pose2{glm::vec2(transform.position().get()), angle};
}

// Gathers the node's current properties for insertion; later changes go through the single setters
// in sync_native, so a new property has to be added in both places.
physics::NativeColliderDesc describe(const Collider& collider, physics::SharedNativeShape shape, Handle<Node> self) {
  physics::NativeColliderDesc desc;
  desc.shape = std::move(shape);
  desc.local_pose = local_pose_of(collider.base.local_transform());
  // The same fallback of 1 is used when a changed density is pushed, so an unset density means the
  // same in both cases.
  desc.density = collider.density().value_or(1.0f);
  desc.friction = collider.friction();
  desc.restitution = collider.restitution();
  desc.is_sensor = collider.is_sensor();
  desc.collision_groups = collider.collision_groups();
  desc.solver_groups = collider.solver_groups();
  desc.friction_combine_rule = collider.friction_combine_rule();
  desc.restitution_combine_rule = collider.restitution_combine_rule();
  desc.owner = self;
  return desc;
}

bool collider_needs_sync(VariableFlags flags) { return flags.contains(VariableFlags::NEED_SYNC); }

}  // namespace dim2_collider_cpp

using namespace dim2_collider_cpp;

Collider::Collider(Base b) : base(std::move(b)), shape_(ColliderShape::cuboid(glm::vec2(0.5f))) {}

GraphNodeConstructor<Node, Graph> Collider::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Collider>().with_group("Physics 2D").with_variant("Collider", [](Graph&) {
    return VariantResult<Node>::owned(Node(Collider(BaseBuilder().with_name("Collider 2D").build_base())));
  });
}

void Collider::remove_native(dim2::PhysicsWorld& world) {
  // take() empties native_ whether or not a world exists, so a second call finds an invalid handle
  // and returns.
  const NativeHandle handle = native_.take();
  if (!handle.is_valid()) return;
  if (physics::NativeWorld* native = world.native_if_any_mut()) native->remove_collider(handle);
}

void Collider::on_removed_from_graph(Graph& graph) {
  remove_native(graph.physics2d);
  Log::info(fmt::format("Native collider 2D was removed for node: {}", base.name_str()));
}

void Collider::on_unlink(Graph& graph) { remove_native(graph.physics2d); }

void Collider::sync_native(Handle<Node> self, NativeSyncContext& context) {
  if (!base.is_globally_enabled()) {
    remove_native(context.physics2d);
    return;
  }

  if (!native_.get().is_valid()) {
    const auto parent = context.nodes.try_borrow(base.parent());
    if (!parent) return;
    const RigidBody* body = (*parent)->cast<RigidBody>();
    if (body == nullptr) return;
    physics::NativeWorld* world = context.physics2d.native_if_any_mut();
    // The body must be in the native world first. Until then each call returns here and native_
    // stays invalid, so creation is tried again at the next sync.
    if (world == nullptr || !world->contains_body(body->native())) return;
    const glm::mat4 inverse = glm::inverse(Graph::isometric_global_transform(context.nodes, self));
    physics::SharedNativeShape shape = physics::collider_shape_into_native_shape(shape_.get(), inverse, context.nodes);
    // Null comes back for triangle meshes, height fields and tile maps that cannot be read, so
    // such a node gets no native collider.
    if (!shape) return;
    native_.set(world->insert_collider(describe(*this, std::move(shape), self), body->native()));
    Log::info(fmt::format("Native collider was created for node {}", base.name_str()));
    return;
  }

  const bool anything = collider_needs_sync(restitution_.flags()) || collider_needs_sync(collision_groups_.flags()) ||
                        collider_needs_sync(solver_groups_.flags()) || collider_needs_sync(friction_.flags()) ||
                        collider_needs_sync(is_sensor_.flags()) || collider_needs_sync(friction_combine_rule_.flags()) ||
                        collider_needs_sync(restitution_combine_rule_.flags()) || collider_needs_sync(density_.flags()) ||
                        collider_needs_sync(shape_.flags());
  // Leaves before touching the native world when no property changed.
  if (!anything) return;
  physics::NativeWorld* world = context.physics2d.native_if_any_mut();
  const NativeHandle handle = native_.get();
  // No sync_if_needed call has run at this point, so the changes stay flagged if the collider
  // cannot be reached now.
  if (world == nullptr || !world->contains_collider(handle)) return;

  restitution_.sync_if_needed([&](f32 value) { world->set_collider_restitution(handle, value); });
  collision_groups_.sync_if_needed([&](InteractionGroups groups) { world->set_collider_groups(handle, groups); });
  solver_groups_.sync_if_needed([&](InteractionGroups groups) { world->set_collider_solver_groups(handle, groups); });
  friction_.sync_if_needed([&](f32 value) { world->set_collider_friction(handle, value); });
  is_sensor_.sync_if_needed([&](bool value) { world->set_collider_sensor(handle, value); });
  // The native call takes both rules at once, so a change of either one sends the current pair. If
  // both changed, the pair is sent twice with the same result.
  const auto push_rules = [&] {
    world->set_collider_combine_rules(handle, friction_combine_rule_.get(), restitution_combine_rule_.get());
  };
  friction_combine_rule_.sync_if_needed([&](CoefficientCombineRule) { push_rules(); });
  restitution_combine_rule_.sync_if_needed([&](CoefficientCombineRule) { push_rules(); });
  // The body's mass follows a changed density at once, not only when the collider is made anew.
  density_.sync_if_needed([&](std::optional<f32> value) { world->set_collider_density(handle, value.value_or(1.0f)); });
  bool shape_lost = false;
  shape_.sync_if_needed([&](const ColliderShape& shape) {
    const glm::mat4 inverse = glm::inverse(Graph::isometric_global_transform(context.nodes, self));
    physics::SharedNativeShape converted = physics::collider_shape_into_native_shape(shape, inverse, context.nodes);
    if (converted) {
      world->set_collider_shape(handle, std::move(converted));
    } else {
      shape_lost = true;
    }
  });
  // Removal waits until the callback is over, as remove_native changes native_ and the world that
  // the steps above still use. The following sync then takes the creation path with whatever shape
  // is set.
  if (shape_lost) remove_native(context.physics2d);
}

void Collider::on_local_transform_changed(NativeSyncContext& context) {
  physics::NativeWorld* world = context.physics2d.native_if_any_mut();
  // Without a native collider there is nothing to move; creation reads the local transform itself.
  if (world == nullptr || !world->contains_collider(native_.get())) return;
  world->set_collider_local_pose(native_.get(), local_pose_of(base.local_transform()));
}

std::expected<void, std::string> Collider::validate(const Scene& scene) const {
  const Graph& graph = scene.graph;
  std::string messages;
  if (graph.try_get_as<RigidBody>(base.parent()) == nullptr)
    messages += "2D Collider must be a direct child of a 2D Rigid Body node, otherwise it will not have any effect!";
  // A handle counts as dead when the graph finds no node for it; the type of the node is not
  // checked here.
  const auto dead = [&](Handle<Node> handle) { return !graph.try_get_node(handle).has_value(); };
  if (const auto* trimesh = shape().as<ColliderShape::Trimesh>()) {
    for (const GeometrySource& source : trimesh->value.sources)
      if (dead(source.handle)) messages += fmt::format("Trimesh shape data handle {} is invalid!", source.handle);
  } else if (const auto* heightfield = shape().as<ColliderShape::Heightfield>()) {
    if (dead(heightfield->value.geometry_source.handle))
      messages += fmt::format("Heightfield shape data handle {} is invalid!", heightfield->value.geometry_source.handle);
  } else if (const auto* tile_map = shape().as<ColliderShape::TileMap>()) {
    if (dead(tile_map->value.tile_map.handle))
      messages += fmt::format("Tile map shape data handle {} is invalid!", tile_map->value.tile_map.handle);
  }
  if (messages.empty()) return {};
  return std::unexpected(std::move(messages));
}

}  // namespace torvu::dim2
