/*
 * Keeps a scene node and its body in the native physics world in step, in both directions. Towards
 * the world, sync_native creates the body when there is none, and otherwise pushes the flagged
 * fields and then the queued actions. Back from the world, update copies the pose, the velocities
 * and the sleep state into the node. Values that came from the world are kept from going back to
 * it: velocities are stored without the sync flag, and on_global_transform_changed drops a pose
 * that the world already has. A disabled or removed node gives up its native body and handle, and
 * enabling it again leads to a new body built from the node's fields.
 */
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"

#include <fmt/format.h>

#include <cmath>
#include <deque>

#include "../sync_flags.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/native_world.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu {

namespace rigid_body_cpp {

// The mass is passed on for both kinds of properties; centre of mass and inertia only for the
// additional kind, and otherwise they keep the defaults of AdditionalMass.
physics::AdditionalMass additional_mass(f32 mass, const RigidBodyMassPropertiesType& type) {
  physics::AdditionalMass result;
  result.mass = mass;
  if (const auto* additional = type.additional()) {
    result.center_of_mass = additional->center_of_mass;
    result.principal_inertia = additional->principal_inertia;
  }
  return result;
}

// Moved by more than the tolerance in any of the 16 elements.
bool moved(const glm::mat4& a, const glm::mat4& b) {
  // The tolerance is absolute and applies to each element alone: a shift from 1.0 to 1.0005 is no
  // move, one to 1.002 is. A NaN element compares as false and so does not count as a move.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::abs(a[c][r] - b[c][r]) > 0.001f) return true;
  return false;
}

// A read-back value: MODIFIED only, so it is saved but not pushed back.
template <class T>
void store_read_back(InheritableVariable<T>& variable, const T& value) {
  variable.get_value_mut_silent() = value;
  variable.set_flags(VariableFlags::MODIFIED);
}

}  // namespace rigid_body_cpp

using namespace rigid_body_cpp;
using scene_sync::needs_sync;

// ---- Mass properties type --------------------------------------------------------------------------

VisitResult RigidBodyMassPropertiesType::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The index of the held alternative is what gets saved, 0 for Default and 1 for Additional, so
  // reordering the alternatives would change the meaning of stored data.
  u32 id = static_cast<u32>(value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id == 0) {
      value = Default{};
    } else if (id == 1) {
      // An Additional that is already there is kept, and its fields are read over it below.
      if (!std::holds_alternative<Additional>(value)) value = Additional{};
    } else {
      // An id of 2 or more fails before the value is touched.
      return std::unexpected(
          VisitError::user(fmt::format("Unknown ID for type `RigidBodyMassPropertiesType`: `{}`", id)));
    }
  }
  // When reading, the right alternative has been chosen by now, so the same two lines serve
  // reading and writing. Default has no fields to visit.
  if (auto* additional = std::get_if<Additional>(&value)) {
    TORVU_VISIT_TRY(torvu::visit("CenterOfMass", additional->center_of_mass, visitor));
    TORVU_VISIT_TRY(torvu::visit("PrincipalInertia", additional->principal_inertia, visitor));
  }
  return {};
}

// ---- Action queue ----------------------------------------------------------------------------------

void ActionQueue::push(ApplyAction action) const {
  const auto guard = safe_lock(mutex_);
  actions_.push_back(std::move(action));
  // Raised while the lock is held. The drain in sync_native lowers it under the same lock, so a
  // push can't land between its last look at the queue and the lowering of the flag.
  queued_.store(true, std::memory_order_release);
}

// The caller keeps the returned lock for as long as it works on the queue. The mutex is not
// recursive, so that thread must not call push or len on the same queue meanwhile.
std::unique_lock<std::timed_mutex> ActionQueue::lock() const { return safe_lock(mutex_); }

// The answer holds only for the moment of the call, as another thread may push once the lock is
// released.
usize ActionQueue::len() const {
  const auto guard = safe_lock(mutex_);
  return actions_.size();
}

// ---- Rigid body -------------------------------------------------------------------------------------

GraphNodeConstructor<Node, Graph> RigidBody::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<RigidBody>()
      .with_group("Physics")
      .with_variant("Rigid Body", [](Graph&) {
        return VariantResult<Node>::owned(
            Node(RigidBodyBuilder(BaseBuilder().with_name("Rigid Body")).build_node()));
      });
}

VisitResult RigidBody::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("LinVel", lin_vel_, visitor));
  TORVU_VISIT_TRY(torvu::visit("AngVel", ang_vel_, visitor));
  TORVU_VISIT_TRY(torvu::visit("LinDamping", lin_damping_, visitor));
  TORVU_VISIT_TRY(torvu::visit("AngDamping", ang_damping_, visitor));
  TORVU_VISIT_TRY(torvu::visit("BodyType", body_type_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Mass", mass_, visitor));
  TORVU_VISIT_TRY(torvu::visit("XRotationLocked", x_rotation_locked_, visitor));
  TORVU_VISIT_TRY(torvu::visit("YRotationLocked", y_rotation_locked_, visitor));
  TORVU_VISIT_TRY(torvu::visit("ZRotationLocked", z_rotation_locked_, visitor));
  TORVU_VISIT_TRY(torvu::visit("TranslationLocked", translation_locked_, visitor));
  TORVU_VISIT_TRY(torvu::visit("CcdEnabled", ccd_enabled_, visitor));
  TORVU_VISIT_TRY(torvu::visit("CanSleep", can_sleep_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Dominance", dominance_, visitor));
  TORVU_VISIT_TRY(torvu::visit("GravityScale", gravity_scale_, visitor));
  // A failure of this one field is passed on when writing but dropped when reading, so data
  // without the entry still loads. It is visited last, so nothing else depends on how it ended.
  const VisitResult mass_type = torvu::visit("MassPropertiesType", mass_properties_type_, visitor);
  if (!mass_type && !visitor.is_reading()) return mass_type;
  return {};
}

void RigidBody::on_removed_from_graph(Graph& graph) {
  if (physics::NativeWorld* world = graph.physics.native_if_any_mut()) world->remove_body(native_.get());
  // Cleared even when there is no world, so that the node never keeps a handle to a body it has
  // given up.
  native_.set(NativeHandle::invalid());
  Log::info(fmt::format("Native rigid body was removed for node: {}", base.name_str()));
}

// Takes one of three paths: a disabled node loses its body, a node without a body gets one, and a
// node with a body has its changes pushed. The first two leave the action queue untouched, so
// actions queued then wait until a body exists and a later call drains them.
void RigidBody::sync_native(Handle<Node> self, NativeSyncContext& context) {
  if (!base.is_globally_enabled()) {
    if (physics::NativeWorld* world = context.physics.native_if_any_mut()) world->remove_body(native_.get());
    native_.set(NativeHandle::invalid());
    return;
  }
  // The current field values go into the description in one go, so a new body needs no setter
  // calls.
  if (!native_.get().is_valid()) {
    physics::NativeWorld* world = context.physics.native();
    if (world == nullptr) return;
    physics::BodyDesc desc;
    desc.body_type = body_type_.get();
    // The native body lives in world space, hence the global transform and not the local one.
    desc.position = placement_of(base.global_transform());
    desc.lin_vel = lin_vel_.get();
    desc.ang_vel = ang_vel_.get();
    desc.gravity_scale = gravity_scale_.get();
    desc.lin_damping = lin_damping_.get();
    desc.ang_damping = ang_damping_.get();
    desc.can_sleep = can_sleep_.get();
    desc.ccd_enabled = ccd_enabled_.get();
    desc.dominance = dominance_.get();
    desc.locked_axes = physics::LockedAxes{translation_locked_.get(), x_rotation_locked_.get(),
                                           y_rotation_locked_.get(), z_rotation_locked_.get()};
    desc.additional_mass = additional_mass(mass_.get(), mass_properties_type_.get());
    // Lets whoever finds the native body get back to the scene node.
    desc.user_data = NativeUserData::of_node(self);
    native_.set(world->insert_body(desc));
    Log::info(fmt::format("Native rigid body was created for node {}", base.name_str()));
    // Actions queued before the body existed are applied on the next call, not on this one.
    return;
  }

  physics::NativeWorld* world = context.physics.native_if_any_mut();
  if (world == nullptr) return;
  // Gathered without the lock, so that a body with nothing to push costs only these flag tests.
  const bool flagged =
      needs_sync(lin_vel_.flags()) || needs_sync(ang_vel_.flags()) || needs_sync(lin_damping_.flags()) ||
      needs_sync(ang_damping_.flags()) || needs_sync(body_type_.flags()) || needs_sync(mass_.flags()) ||
      needs_sync(x_rotation_locked_.flags()) || needs_sync(y_rotation_locked_.flags()) ||
      needs_sync(z_rotation_locked_.flags()) || needs_sync(translation_locked_.flags()) ||
      needs_sync(ccd_enabled_.flags()) || needs_sync(can_sleep_.flags()) || needs_sync(dominance_.flags()) ||
      needs_sync(gravity_scale_.flags()) || needs_sync(mass_properties_type_.flags());
  // A pending force reset has to get past this test even when nothing else changed, or a force
  // applied once would go on acting.
  if (!(flagged || reset_forces_ || actions_.may_hold_actions())) return;
  // Held to the end of the method: pushes from other threads wait until the queue is drained and
  // its flag lowered.
  const auto queue_lock = actions_.lock();
  std::deque<ApplyAction>& actions = actions_.actions();
  // Asked again under the lock, because the flag only says that there may be actions.
  if (!(flagged || reset_forces_ || !actions.empty())) {
    actions_.mark_drained();  // emptied since the flag went up
    return;
  }
  const NativeHandle body = native_.get();
  // Leaves before any flag, reset or action is used up, so nothing is lost when the world does not
  // have the body.
  if (!world->contains_body(body)) return;

  // The type goes first, so that velocities, forces and kinematic targets sent in the same call
  // meet a body that already has its new type.
  body_type_.sync_if_needed([&](RigidBodyType type) { world->set_body_type(body, type); });
  lin_vel_.sync_if_needed([&](const glm::vec3& v) { world->set_lin_vel(body, v); });
  ang_vel_.sync_if_needed([&](const glm::vec3& v) { world->set_ang_vel(body, v); });
  // Mass and mass properties form a single native value, so a change to either sends both. If both
  // are flagged, the same value is set twice.
  const auto push_mass = [&](const auto&) {
    world->set_additional_mass(body, additional_mass(mass_.get(), mass_properties_type_.get()));
  };
  mass_.sync_if_needed(push_mass);
  mass_properties_type_.sync_if_needed(push_mass);
  lin_damping_.sync_if_needed([&](f32 v) { world->set_lin_damping(body, v); });
  ang_damping_.sync_if_needed([&](f32 v) { world->set_ang_damping(body, v); });
  ccd_enabled_.sync_if_needed([&](bool v) { world->set_ccd_enabled(body, v); });
  can_sleep_.sync_if_needed([&](bool v) { world->set_can_sleep(body, v); });
  // The world takes the four locks together: flagging only the X rotation still sends the current
  // state of all four.
  const auto push_locks = [&](bool) {
    world->set_locked_axes(body, physics::LockedAxes{translation_locked_.get(), x_rotation_locked_.get(),
                                                     y_rotation_locked_.get(), z_rotation_locked_.get()});
  };
  translation_locked_.sync_if_needed(push_locks);
  x_rotation_locked_.sync_if_needed(push_locks);
  y_rotation_locked_.sync_if_needed(push_locks);
  z_rotation_locked_.sync_if_needed(push_locks);
  dominance_.sync_if_needed([&](i8 v) { world->set_dominance(body, v); });
  gravity_scale_.sync_if_needed([&](f32 v) { world->set_gravity_scale(body, v); });

  // Clears the forces added by the previous sync. This must stay ahead of the loop below, which
  // adds the new ones and raises the flag again. A force queued once is added in one call and
  // cleared in the next, so it acts on the steps between the two; to push steadily, a caller
  // queues it before every sync.
  if (reset_forces_) {
    reset_forces_ = false;
    world->reset_forces(body);
  }
  // Actions run in the order in which they were pushed, after all field changes of this call.
  while (!actions.empty()) {
    const ApplyAction action = std::move(actions.front());
    actions.pop_front();
    std::visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, ApplyAction::Force>) {
            world->add_force(body, a.force);
            reset_forces_ = true;
          } else if constexpr (std::is_same_v<A, ApplyAction::Torque>) {
            world->add_torque(body, a.torque);
            reset_forces_ = true;
          } else if constexpr (std::is_same_v<A, ApplyAction::ForceAtPoint>) {
            world->add_force_at_point(body, a.force, a.point);
            reset_forces_ = true;
          } else if constexpr (std::is_same_v<A, ApplyAction::Impulse>) {
            // Impulses are not continuous forces, so this branch and the next two leave the reset
            // flag alone.
            world->apply_impulse(body, a.impulse);
          } else if constexpr (std::is_same_v<A, ApplyAction::TorqueImpulse>) {
            world->apply_torque_impulse(body, a.torque);
          } else if constexpr (std::is_same_v<A, ApplyAction::ImpulseAtPoint>) {
            world->apply_impulse_at_point(body, a.impulse, a.point);
          } else if constexpr (std::is_same_v<A, ApplyAction::WakeUp>) {
            world->wake_up(body);
          } else if constexpr (std::is_same_v<A, ApplyAction::NextTranslation>) {
            world->set_next_kinematic_translation(body, a.position);
          } else if constexpr (std::is_same_v<A, ApplyAction::NextRotation>) {
            world->set_next_kinematic_rotation(body, a.rotation);
          } else {
            // Takes whatever kind has no branch above. A new kind of action needs its own branch,
            // unless it too has a translation and a rotation.
            world->set_next_kinematic_position(body, Isometry{a.translation, a.rotation});
          }
        },
        action.value);
  }
  // The queue is empty and still locked here, so the flag and the contents agree when the lock is
  // released.
  actions_.mark_drained();
}

void RigidBody::on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) {
  // The node must still hold its old global transform at this point; if the new one were stored
  // first, no move would ever be seen.
  if (!moved(base.global_transform(), new_global_transform)) return;
  physics::NativeWorld* world = context.physics.native_if_any_mut();
  if (world == nullptr) return;
  // The pose the last step read back is where the world has the body already: only a move of the
  // node's own goes to the world.
  if (const auto pose = world->body_position(native_.get()); pose && !moved(pose->matrix(), new_global_transform))
    return;
  world->set_position(native_.get(), placement_of(new_global_transform));
}

// Runs after the world has stepped and writes only to the node. With physics switched off, no
// world or no native body, the node keeps its values.
void RigidBody::update(NodeUpdateContext& context) {
  if (!context.physics.enabled.get()) return;
  const physics::NativeWorld* world = context.physics.native_if_any();
  if (world == nullptr) return;
  const std::optional<physics::BodyState> state = world->body(native_.get());
  // A step does not move a static body, so there is nothing to read back.
  if (!state || state->body_type == RigidBodyType::Static) return;
  // Looked up only for a body that moves: most of a map's bodies are static.
  glm::mat4 parent_global(1.0f);
  // Without a parent the matrix stays the identity, and the world pose is used as the local one.
  if (auto parent = context.nodes.try_borrow(base.parent())) parent_global = (*parent)->base().global_transform();

  // The rotation is brought to unit length before it is compared, turned into a matrix or stored.
  const Isometry pose{state->position.translation, glm::normalize(state->position.rotation)};
  glm::vec3 position = pose.translation;
  glm::quat rotation = pose.rotation;
  // Under a parent at the origin (most bodies) the pose is the local transform as it is; only a
  // moved, turned or scaled parent needs the rotation fitted to the product.
  if (parent_global != glm::mat4(1.0f)) {
    glm::mat4 to_parent(1.0f);
    // A parent that can't be inverted, for example one with a zero scale, is treated as if it were
    // the identity.
    if (glm::determinant(parent_global) != 0.0f) {
      to_parent = glm::inverse(parent_global);
      // The sum stops being finite as soon as one of the four diagonal elements does, so one test
      // covers them all.
      if (!std::isfinite(to_parent[0][0] + to_parent[1][1] + to_parent[2][2] + to_parent[3][3]))
        to_parent = glm::mat4(1.0f);
    }
    // Under an unturned parent at (5, 0, 0) with scale 2, a body at (7, 0, 0) gets the local
    // position (1, 0, 0).
    const glm::mat4 local = to_parent * pose.matrix();
    position = glm::vec3(local[3]);
    rotation = fit_rotation(glm::mat3(local));
  }
  const Transform& transform = base.local_transform();
  const glm::quat& old_rotation = transform.rotation().get();
  // A quaternion and its negative describe the same rotation, so a mere change of sign is not a
  // change.
  const bool same_rotation = old_rotation == rotation || old_rotation == -rotation;
  // Mutable access is asked for only when the pose differs, so a body at rest leaves its node's
  // transform untouched.
  if (!(transform.position().get() == position && same_rotation)) {
    Transform& writable = base.local_transform_mut();
    writable.set_position(position);
    writable.set_rotation(rotation);
  }
  store_read_back(lin_vel_, state->lin_vel);
  store_read_back(ang_vel_, state->ang_vel);
  sleeping_ = state->sleeping;
}

std::expected<void, std::string> RigidBody::validate(const Scene& scene) const {
  // Children that are not colliders are passed over, and the first collider found decides the
  // result. Running out of children means that there is none, which is the error at the end.
  for (const Handle<Node> child : base.children()) {
    const Collider* collider = scene.graph.try_get_as<Collider>(child);
    if (collider == nullptr) continue;
    // Triangle meshes and height fields are refused for dynamic bodies only; a static or kinematic
    // body may use them.
    const bool static_only = collider->shape().as<ColliderShape::Trimesh>() != nullptr ||
                             collider->shape().as<ColliderShape::Heightfield>() != nullptr;
    if (static_only && body_type_.get() == RigidBodyType::Dynamic)
      return std::unexpected(std::string(
          "The 3D rigid body is marked as dynamic, but uses the collider that cannot be dynamic. Consider making "
          "the rigid body static."));
    return {};
  }
  return std::unexpected(
      std::string("The 3D rigid body must have at least one 3D collider as a direct child node to work correctly!"));
}

// ---- Builder ----------------------------------------------------------------------------------------

RigidBody RigidBodyBuilder::build_node() && {
  // Makes only the node's side: no native body is created until sync_native runs. The base builder
  // is moved out, so the builder can be used once, which is why this is called on an rvalue.
  RigidBody body;
  body.base = std::move(base_builder_).build_base();
  body.lin_vel_ = InheritableVariable<glm::vec3>(lin_vel_);
  body.ang_vel_ = InheritableVariable<glm::vec3>(ang_vel_);
  body.lin_damping_ = InheritableVariable<f32>(lin_damping_);
  body.ang_damping_ = InheritableVariable<f32>(ang_damping_);
  body.body_type_ = InheritableVariable<RigidBodyType>(body_type_);
  body.mass_ = InheritableVariable<f32>(mass_);
  body.x_rotation_locked_ = InheritableVariable<bool>(x_rotation_locked_);
  body.y_rotation_locked_ = InheritableVariable<bool>(y_rotation_locked_);
  body.z_rotation_locked_ = InheritableVariable<bool>(z_rotation_locked_);
  body.translation_locked_ = InheritableVariable<bool>(translation_locked_);
  body.ccd_enabled_ = InheritableVariable<bool>(ccd_enabled_);
  body.can_sleep_ = InheritableVariable<bool>(can_sleep_);
  body.dominance_ = InheritableVariable<i8>(dominance_);
  body.gravity_scale_ = InheritableVariable<f32>(gravity_scale_);
  body.mass_properties_type_ = InheritableVariable<RigidBodyMassPropertiesType>(mass_properties_type_);
  // A plain value and not an inheritable variable, as update overwrites it with the world's state.
  body.sleeping_ = sleeping_;
  return body;
}

// The graph takes over the node; the caller keeps only the handle.
Handle<Node> RigidBodyBuilder::build(Graph& graph) && { return graph.add_node(Node(std::move(*this).build_node())); }

}  // namespace torvu
