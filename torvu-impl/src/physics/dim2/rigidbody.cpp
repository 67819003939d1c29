/*
 * Keeps a scene node and its 2D physics body in step, in both directions. Property edits and
 * queued actions gather on the node, and sync_native pushes them to the native world, creating the
 * body on the first pass with the node enabled and removing it once the node is disabled. After
 * simulation, update reads pose, velocities and sleep state back into the node, while
 * on_global_transform_changed carries a move of the node itself to the body. The action queue has
 * its own mutex, so actions may be pushed through a const body, and they are applied in the order
 * they were pushed.
 */
#include "torvu-impl/physics/dim2/rigidbody.hpp"

#include <fmt/format.h>

#include <cmath>
#include <deque>

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-impl/physics/dim2/collider.hpp"
#include "torvu-impl/physics/dim2/physics.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu::dim2 {

namespace dim2_rigidbody_cpp {

// Moves smaller than this in every element of the global matrix do not teleport the body.
constexpr f32 kTeleportTolerance = 0.001f;

// The switch has no default label; a value outside the four enumerators falls through to Dynamic.
physics::NativeBodyType native_type(RigidBodyType type) {
  switch (type) {
    case RigidBodyType::Dynamic:
      return physics::NativeBodyType::Dynamic;
    case RigidBodyType::Static:
      return physics::NativeBodyType::Static;
    case RigidBodyType::KinematicPositionBased:
      return physics::NativeBodyType::KinematicPositionBased;
    case RigidBodyType::KinematicVelocityBased:
      return physics::NativeBodyType::KinematicVelocityBased;
  }
  return physics::NativeBodyType::Dynamic;
}

bool is_native_kinematic(physics::NativeBodyType type) {
  return type == physics::NativeBodyType::KinematicPositionBased || type == physics::NativeBodyType::KinematicVelocityBased;
}

physics::Pose2 pose_of(const glm::mat4& global_transform) {
  const Placement2 placement = placement2_of(global_transform);
  return physics::Pose2{placement.position, placement.angle};
}

// The result lies in [-pi, pi], and the length of the complex number does not matter: (re 0, im 1)
// and (re 0, im 2) both give pi/2.
f32 complex_angle(UnitComplex rotation) { return std::atan2(rotation.im, rotation.re); }

// Compares element by element, so scale and rotation terms count as well as translation. A shift
// of 0.0005 along one axis returns false, a shift of 0.002 returns true.
bool moved_beyond_tolerance(const glm::mat4& a, const glm::mat4& b) {
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row)
      if (std::abs(a[column][row] - b[column][row]) > kTeleportTolerance) return true;
  return false;
}

// The pose of a 2D body as a 3D matrix: a rotation about Z and a translation in the XY plane.
glm::mat4 body_matrix(const physics::Pose2& pose) {
  // Wraps the angle into [-pi, pi], since a body that keeps spinning can accumulate full turns.
  // For example 3*pi/2 becomes -pi/2, the same direction.
  const f32 angle = std::atan2(std::sin(pose.angle), std::cos(pose.angle));
  glm::mat4 m = glm::mat4_cast(glm::angleAxis(angle, glm::vec3(0.0f, 0.0f, 1.0f)));
  m[3] = glm::vec4(pose.translation, 0.0f, 1.0f);
  return m;
}

// A parent scaled to zero on some axis has determinant 0, and NaN or infinite elements can make it
// non-finite; neither has a usable inverse.
bool invertible(const glm::mat4& m) {
  const f32 determinant = glm::determinant(m);
  return std::isfinite(determinant) && determinant != 0.0f;
}

}  // namespace dim2_rigidbody_cpp

using namespace dim2_rigidbody_cpp;

// ---- Action queue ------------------------------------------------------------------------------------

ActionQueue::ActionQueue(ActionQueue&& other) noexcept {
  // Only the source needs locking: no other thread can see the object under construction yet. The
  // mutex itself stays with each queue and is never moved.
  const auto lock = safe_lock(other.mutex_);
  queue_ = std::move(other.queue_);
}

ActionQueue& ActionQueue::operator=(ActionQueue&& other) noexcept {
  if (this == &other) return *this;
  // The actions pass through a local so that the two mutexes are held one after the other, never
  // together. Two threads running a = b and b = a at once therefore cannot deadlock. Actions
  // already queued in this object are replaced.
  std::deque<ApplyAction> taken;
  {
    const auto lock = safe_lock(other.mutex_);
    taken = std::move(other.queue_);
  }
  const auto lock = safe_lock(mutex_);
  queue_ = std::move(taken);
  return *this;
}

// Being const, it lets callers queue work through a read-only body. Adding at the back while
// sync_native takes from the front keeps the order of the calls.
void ActionQueue::push(ApplyAction action) const {
  const auto lock = safe_lock(mutex_);
  queue_.push_back(std::move(action));
}

// The answer holds only while the lock is held; another thread may push right after the return.
bool ActionQueue::empty() const {
  const auto lock = safe_lock(mutex_);
  return queue_.empty();
}

usize ActionQueue::size() const {
  const auto lock = safe_lock(mutex_);
  return queue_.size();
}

// ---- Registry and builder ---------------------------------------------------------------------------

GraphNodeConstructor<Node, Graph> RigidBody::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<RigidBody>()
      .with_group("Physics 2D")
      .with_variant("Rigid Body", [](Graph&) {
        return VariantResult<Node>::owned(
            Node(RigidBodyBuilder(BaseBuilder().with_name("Rigid Body 2D")).build_node()));
      });
}

// Consumes the builder, because the base builder is moved out. No native body is made here: that
// waits until sync_native finds the handle invalid.
RigidBody RigidBodyBuilder::build_node() && {
  RigidBody body;
  body.base = std::move(base_builder_).build_base();
  body.lin_vel_ = InheritableVariable<glm::vec2>(lin_vel_);
  body.ang_vel_ = InheritableVariable<f32>(ang_vel_);
  body.lin_damping_ = InheritableVariable<f32>(lin_damping_);
  body.ang_damping_ = InheritableVariable<f32>(ang_damping_);
  body.body_type_ = InheritableVariable<RigidBodyType>(body_type_);
  body.mass_ = InheritableVariable<f32>(mass_);
  body.rotation_locked_ = InheritableVariable<bool>(rotation_locked_);
  body.translation_locked_ = InheritableVariable<bool>(translation_locked_);
  body.ccd_enabled_ = InheritableVariable<bool>(ccd_enabled_);
  body.can_sleep_ = InheritableVariable<bool>(can_sleep_);
  body.dominance_ = InheritableVariable<i8>(dominance_);
  body.gravity_scale_ = InheritableVariable<f32>(gravity_scale_);
  body.sleeping_ = sleeping_;
  return body;
}

Handle<Node> RigidBodyBuilder::build(Graph& graph) && {
  return graph.add_node(Node(std::move(*this).build_node()));
}

// ---- Node interface ------------------------------------------------------------------------------------

void RigidBody::on_removed_from_graph(Graph& graph) {
  const NativeHandle handle = native_.take();
  if (physics::NativeWorld* world = graph.physics2d.native_if_any_mut()) world->remove_body(handle);
  Log::info(fmt::format("Native rigid body was removed for node: {}", base.name_str()));
}

void RigidBody::sync_native(Handle<Node> self, NativeSyncContext& context) {
  // A disabled node has its body removed rather than paused. Taking the handle out of native_
  // sends a later sync, once the node is enabled again, through the creation branch, which
  // rebuilds the body from the values stored on the node.
  if (!base.is_globally_enabled()) {
    const NativeHandle handle = native_.take();
    if (handle.is_valid())
      if (physics::NativeWorld* world = context.physics2d.native_if_any_mut()) world->remove_body(handle);
    return;
  }

  physics::NativeWorld* native = context.physics2d.native();
  if (native == nullptr) return;
  physics::NativeWorld& world = *native;
  // Creation copies the current value of every property and then returns, so queued actions stay
  // in the queue until the next sync, when the body already exists.
  if (!native_.get().is_valid()) {
    physics::NativeBodyDesc desc;
    desc.type = native_type(body_type_.get());
    desc.pose = pose_of(base.global_transform());
    desc.lin_vel = lin_vel_.get();
    desc.ang_vel = ang_vel_.get();
    desc.gravity_scale = gravity_scale_.get();
    desc.lin_damping = lin_damping_.get();
    desc.ang_damping = ang_damping_.get();
    desc.can_sleep = can_sleep_.get();
    desc.ccd_enabled = ccd_enabled_.get();
    desc.dominance = dominance_.get();
    desc.translation_locked = translation_locked_.get();
    desc.rotation_locked = rotation_locked_.get();
    desc.additional_mass = mass_.get();
    desc.owner = self;
    const NativeHandle handle = world.insert_body(desc);
    // The description carries no sleep state, so it has to be applied after the insertion.
    if (sleeping_) world.sleep(handle);
    native_.set(handle);
    Log::info(fmt::format("Native rigid body was created for node {}", base.name_str()));
    return;
  }

  // Held until the function ends, so a push from another thread waits until the queue is drained.
  // The code below works on locked_queue() because push, empty and size would lock the same mutex
  // again.
  const auto lock = safe_lock(actions_.mutex());
  std::deque<ApplyAction>& queue = actions_.locked_queue();
  const auto pending = [](const auto& variable) { return variable.flags().contains(VariableFlags::NEED_SYNC); };
  // Lets an idle body leave early. Every property synced below must be listed here, otherwise a
  // change to that property alone would not reach the world.
  const bool anything = pending(body_type_) || pending(lin_vel_) || pending(ang_vel_) || pending(mass_) ||
                        pending(lin_damping_) || pending(ang_damping_) || pending(ccd_enabled_) ||
                        pending(can_sleep_) || pending(translation_locked_) || pending(rotation_locked_) ||
                        pending(dominance_) || pending(gravity_scale_) || reset_forces_ || !queue.empty();
  const NativeHandle handle = native_.get();
  // With the body absent from the world, the return comes before any flag or action is consumed.
  if (!anything || !world.contains_body(handle)) return;

  // Reads a fresh copy on each call, so a step sees what earlier steps changed. Dereferencing
  // without a test relies on the contains_body check above.
  auto state = [&] { return *world.body(handle); };
  // The type goes first because the velocity steps test it: a body switched from Static to Dynamic
  // along with a new velocity must already count as Dynamic when the velocity arrives.
  body_type_.sync_if_needed([&](RigidBodyType type) {
    if (state().desc.type != native_type(type)) world.set_body_type(handle, native_type(type));
  });
  lin_vel_.sync_if_needed([&](glm::vec2 velocity) {
    const physics::NativeBodyState s = state();
    const bool moves_by_velocity =
        s.desc.type == physics::NativeBodyType::Dynamic || s.desc.type == physics::NativeBodyType::KinematicVelocityBased;
    // Static and position-based kinematic bodies are not driven by velocity, so the value is not
    // passed on. An equal value is skipped too, which avoids waking a sleeping body for nothing.
    if (moves_by_velocity && s.desc.lin_vel != velocity) {
      world.set_lin_vel(handle, velocity);
      world.wake_up(handle);
    }
  });
  ang_vel_.sync_if_needed([&](f32 velocity) {
    const physics::NativeBodyState s = state();
    const bool moves_by_velocity =
        s.desc.type == physics::NativeBodyType::Dynamic || s.desc.type == physics::NativeBodyType::KinematicVelocityBased;
    if (moves_by_velocity && s.desc.ang_vel != velocity) {
      world.set_ang_vel(handle, velocity);
      world.wake_up(handle);
    }
  });
  mass_.sync_if_needed([&](f32 mass) {
    const physics::NativeBodyState s = state();
    if (s.desc.additional_mass == mass) return;
    world.set_additional_mass(handle, mass);
    if (s.desc.type != physics::NativeBodyType::Static) world.wake_up(handle);
  });
  lin_damping_.sync_if_needed([&](f32 damping) { world.set_lin_damping(handle, damping); });
  ang_damping_.sync_if_needed([&](f32 damping) { world.set_ang_damping(handle, damping); });
  ccd_enabled_.sync_if_needed([&](bool enabled) { world.set_ccd_enabled(handle, enabled); });
  can_sleep_.sync_if_needed([&](bool can_sleep) { world.set_can_sleep(handle, can_sleep); });
  // The world takes both locks in one call, so a change to either variable sends the pair. If both
  // changed, the second call finds no difference and does nothing.
  const auto push_locks = [&] {
    const physics::NativeBodyState s = state();
    const bool translation = translation_locked_.get();
    const bool rotation = rotation_locked_.get();
    if (s.desc.translation_locked != translation || s.desc.rotation_locked != rotation)
      world.set_locked_axes(handle, translation, rotation);
  };
  translation_locked_.sync_if_needed([&](bool) { push_locks(); });
  rotation_locked_.sync_if_needed([&](bool) { push_locks(); });
  dominance_.sync_if_needed([&](i8 dominance) {
    if (state().desc.dominance != dominance) world.set_dominance(handle, dominance);
  });
  gravity_scale_.sync_if_needed([&](f32 scale) {
    if (state().desc.gravity_scale != scale) world.set_gravity_scale(handle, scale);
  });

  // Clears the forces added by the previous sync, and must run before the queue is drained or it
  // would wipe the new ones. A force queued once is added in sync 1 and removed in sync 2; to keep
  // pushing, it has to be queued before each sync.
  if (reset_forces_) {
    reset_forces_ = false;
    world.reset_forces(handle);
  }

  while (!queue.empty()) {
    const ApplyAction action = std::move(queue.front());
    queue.pop_front();
    // Read again for each action, since pose actions build on each other. NextTranslation (1, 2)
    // followed by NextRotation keeps (1, 2), because the second starts from the next_pose left by
    // the first.
    const physics::NativeBodyState s = state();
    const bool dynamic = s.desc.type == physics::NativeBodyType::Dynamic;
    const bool kinematic = is_native_kinematic(s.desc.type);
    std::visit(
        [&]<class A>(const A& a) {
          using AA = ApplyAction;
          // Forces, torques and impulses reach dynamic bodies only; for other types the action is
          // simply used up. The reset flag is raised in either case.
          if constexpr (std::is_same_v<A, AA::Force>) {
            if (dynamic && a.force != glm::vec2(0.0f)) world.add_force(handle, a.force);
            reset_forces_ = true;
          } else if constexpr (std::is_same_v<A, AA::Torque>) {
            if (dynamic && a.torque != 0.0f) world.add_torque(handle, a.torque);
            reset_forces_ = true;
          } else if constexpr (std::is_same_v<A, AA::ForceAtPoint>) {
            if (dynamic && a.force != glm::vec2(0.0f)) world.add_force_at_point(handle, a.force, a.point);
            reset_forces_ = true;
          } else if constexpr (std::is_same_v<A, AA::Impulse>) {
            // Impulses raise no reset flag: they change the velocity at once and leave no lasting
            // force to clear.
            if (dynamic && a.impulse != glm::vec2(0.0f)) world.apply_impulse(handle, a.impulse);
          } else if constexpr (std::is_same_v<A, AA::TorqueImpulse>) {
            if (dynamic && a.torque_impulse != 0.0f) world.apply_torque_impulse(handle, a.torque_impulse);
          } else if constexpr (std::is_same_v<A, AA::ImpulseAtPoint>) {
            if (dynamic && a.impulse != glm::vec2(0.0f)) world.apply_impulse_at_point(handle, a.impulse, a.point);
          } else if constexpr (std::is_same_v<A, AA::WakeUp>) {
            world.wake_up(handle);
          } else if (kinematic) {
            // Only the three pose actions get here, and only for kinematic bodies. An action that
            // sets one part keeps the other part of the pending target.
            physics::Pose2 next = s.next_pose;
            if constexpr (std::is_same_v<A, AA::NextTranslation>) {
              next.translation = a.translation;
            } else if constexpr (std::is_same_v<A, AA::NextRotation>) {
              next.angle = complex_angle(a.rotation);
            } else {
              next = physics::Pose2{a.translation, complex_angle(a.rotation)};
            }
            world.set_next_pose(handle, next);
            const physics::Pose2& current = s.desc.pose;
            // The target is always stored, but the body is woken only if a part set by this action
            // differs from the current pose. The current angle is wrapped first, because
            // complex_angle yields values in [-pi, pi].
            bool differs = false;
            if constexpr (!std::is_same_v<A, AA::NextRotation>) differs = differs || next.translation != current.translation;
            if constexpr (!std::is_same_v<A, AA::NextTranslation>)
              differs = differs || next.angle != std::atan2(std::sin(current.angle), std::cos(current.angle));
            if (differs) world.wake_up(handle);
          }
        },
        action.value);
  }
}

void RigidBody::on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) {
  // Must run while the node still holds its old global transform, since that is what the new one
  // is measured against.
  if (!moved_beyond_tolerance(base.global_transform(), new_global_transform)) return;
  physics::NativeWorld* world = context.physics2d.native_if_any_mut();
  if (world == nullptr) return;
  const std::optional<physics::NativeBodyState> state = world->body(native_.get());
  if (!state) return;
  const physics::Pose2 pose = pose_of(new_global_transform);
  // Both poses have to match before the call is skipped: a body already at this pose but with
  // another pending target still gets set_pose.
  if (state->desc.pose == pose && state->next_pose == pose) return;
  world->set_pose(native_.get(), pose);
}

void RigidBody::update(NodeUpdateContext& context) {
  glm::mat4 parent_global(1.0f);
  if (auto parent = context.nodes.try_borrow(base.parent())) parent_global = (*parent)->base().global_transform();
  if (!context.physics2d.enabled.get()) return;
  const physics::NativeWorld* world = context.physics2d.native_if_any();
  if (world == nullptr) return;
  const std::optional<physics::NativeBodyState> state = world->body(native_.get());
  if (!state || state->desc.type == physics::NativeBodyType::Static) return;

  // Without a usable inverse the body pose is taken as the local pose directly, which keeps
  // infinities and NaN out of the transform.
  const glm::mat4 parent_inverse = invertible(parent_global) ? glm::inverse(parent_global) : glm::mat4(1.0f);
  // Turns the global body pose into one relative to the parent. With an unrotated, unscaled parent
  // at (10, 0) and the body at (12, 3), the local position is (2, 3).
  const glm::mat4 local = parent_inverse * body_matrix(state->desc.pose);
  const glm::vec2 position(local[3]);
  const glm::quat rotation = fit_rotation(glm::mat3(local));
  const Transform& transform = base.local_transform();
  const glm::vec3 old_position = transform.position().get();
  const glm::quat old_rotation = transform.rotation().get();
  const bool same_position = position.x == old_position.x && position.y == old_position.y;
  // A quaternion and its negation describe the same rotation, so a mere sign flip must not count
  // as a change.
  const bool same_rotation = rotation == old_rotation || rotation == -old_rotation;
  if (!same_position || !same_rotation) {
    Transform& writable = base.local_transform_mut();
    // The simulation knows nothing of depth, so the node keeps its own z; a node at z = 5 stays
    // there.
    writable.set_position(glm::vec3(position, old_position.z));
    writable.set_rotation(rotation);
  }

  // Written silently and flagged MODIFIED rather than NEED_SYNC, so that the simulated velocity is
  // not sent back to the world as if someone had edited it.
  lin_vel_.get_value_mut_silent() = state->desc.lin_vel;
  lin_vel_.set_flags(VariableFlags::MODIFIED);
  ang_vel_.get_value_mut_silent() = state->desc.ang_vel;
  ang_vel_.set_flags(VariableFlags::MODIFIED);
  // Kept so that a body recreated after its node was disabled goes back to sleep if it was asleep.
  sleeping_ = state->sleeping;
}

std::expected<void, std::string> RigidBody::validate(const Scene& scene) const {
  // Looks at direct children only; a collider deeper in the hierarchy does not count. Children of
  // other kinds are skipped, and a body without any collider child ends at the error below.
  for (const Handle<Node> child : base.children()) {
    const Collider* collider = scene.graph.try_get_as<Collider>(child);
    if (collider == nullptr) continue;
    const ColliderShape& shape = collider->shape();
    // Triangle meshes and heightfields are refused for Dynamic only; static and both kinematic
    // types may use them.
    const bool static_only = shape.as<ColliderShape::Trimesh>() != nullptr || shape.as<ColliderShape::Heightfield>() != nullptr;
    if (static_only && body_type_.get() == RigidBodyType::Dynamic)
      return std::unexpected(std::string(
          "The 2D rigid body is marked as dynamic, but uses the collider that cannot be dynamic. Consider making the "
          "rigid body static."));
    return {};
  }
  return std::unexpected(
      std::string("The 2D rigid body must have at least one 2D collider as a direct child node to work correctly!"));
}

}  // namespace torvu::dim2
