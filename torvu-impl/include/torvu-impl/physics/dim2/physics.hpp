#pragma once

// The native side of a scene's 2D physics world (what `dim2::PhysicsWorld::native()` gives): the rigid-body engine's stores of bodies,
// colliders and joints, addressed by native handles, and one step of the simulation. The 2D
// physics nodes are the only clients; they create what they mirror here from `sync_native` and
// read the results back in `update`. The engine itself stays inside physics.cpp.
//
// Everything handed in is checked at this boundary: numbers that are not finite, negative
// damping or density, and joints between a body and itself are replaced by safe values or
// refused, so no input from a scene file can stop the engine.
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-impl/physics/coefficient_combine_rule.hpp"
#include "torvu-impl/physics/collider/interaction_groups.hpp"
#include "torvu-impl/physics/dim2/native_shape.hpp"
#include "torvu-impl/physics/native_handle.hpp"
#include "torvu-impl/scene/physics_world.hpp"

namespace torvu {
class Node;
}

namespace torvu::dim2::physics {

// A placement in the plane: translation, then rotation by `angle` (radians, counter-clockwise).
struct Pose2 {
  glm::vec2 translation{0.0f};
  f32 angle = 0.0f;
  friend bool operator==(const Pose2&, const Pose2&) = default;
};

// ---- Bodies --------------------------------------------------------------------------------------

enum class NativeBodyType : u8 { Dynamic, Static, KinematicPositionBased, KinematicVelocityBased };

struct NativeBodyDesc {
  NativeBodyType type = NativeBodyType::Dynamic;
  Pose2 pose;
  glm::vec2 lin_vel{0.0f};
  f32 ang_vel = 0.0f;
  f32 lin_damping = 0.0f;
  f32 ang_damping = 0.0f;
  f32 gravity_scale = 1.0f;
  bool can_sleep = true;
  bool ccd_enabled = false;
  // Kept and reported; the engine has no dominance groups.
  i8 dominance = 0;
  bool translation_locked = false;
  bool rotation_locked = false;
  // Added to the mass the colliders give the body.
  f32 additional_mass = 0.0f;
  Handle<Node> owner;
};

// A body as it is now.
struct NativeBodyState {
  NativeBodyDesc desc;
  // Where a position-based kinematic body goes at the next step (its pose otherwise).
  Pose2 next_pose;
  bool sleeping = false;
  // The mass the engine simulates with and the centre of mass in world space.
  f32 mass = 0.0f;
  glm::vec2 world_center{0.0f};
  // Forces and torque that act during the next step.
  glm::vec2 force{0.0f};
  f32 torque = 0.0f;
};

// ---- Colliders -----------------------------------------------------------------------------------

struct NativeColliderDesc {
  SharedNativeShape shape;
  // Relative to the body.
  Pose2 local_pose;
  f32 density = 1.0f;
  f32 friction = 0.0f;
  f32 restitution = 0.0f;
  bool is_sensor = false;
  InteractionGroups collision_groups;
  InteractionGroups solver_groups;
  CoefficientCombineRule friction_combine_rule = CoefficientCombineRule::Average;
  CoefficientCombineRule restitution_combine_rule = CoefficientCombineRule::Average;
  Handle<Node> owner;
};

struct NativeColliderState {
  NativeColliderDesc desc;
  NativeHandle body;
};

// ---- Joints --------------------------------------------------------------------------------------

// Ball: rotation only. Fixed: no relative motion. Prismatic: translation along the joint
// frame's X axis only.
enum class NativeJointKind : u8 { Ball, Fixed, Prismatic };

// Force-based: force = stiffness × (target_pos − pos) + damping × (target_vel − vel), at most
// `max_force` either way, on the joint's free axis.
struct NativeJointMotor {
  f32 target_vel = 0.0f;
  f32 target_pos = 0.0f;
  f32 stiffness = 0.0f;
  f32 damping = 0.0f;
  f32 max_force = 0.0f;
  friend bool operator==(const NativeJointMotor&, const NativeJointMotor&) = default;
};

inline constexpr f32 kUnlimited = 3.4028235e38f;

struct NativeJointDesc {
  NativeJointKind kind = NativeJointKind::Ball;
  // The joint's placement relative to body 1 and to body 2.
  Pose2 frame1;
  Pose2 frame2;
  // On the free axis (the angle of a ball joint, the X translation of a prismatic one).
  f32 limit_min = -kUnlimited;
  f32 limit_max = kUnlimited;
  std::optional<NativeJointMotor> motor;
  bool contacts_enabled = true;
  friend bool operator==(const NativeJointDesc&, const NativeJointDesc&) = default;
};

struct NativeJointState {
  NativeJointDesc desc;
  NativeHandle body1;
  NativeHandle body2;
  Handle<Node> node;
};

// ---- The world -----------------------------------------------------------------------------------

class NativeWorld final : public PhysicsEngine<glm::vec2> {
 public:
  NativeWorld();
  ~NativeWorld() override;
  NativeWorld(const NativeWorld&) = delete;
  NativeWorld& operator=(const NativeWorld&) = delete;

  // One step of `parameters.dt` seconds (none when it is zero, not finite or negative; contacts
  // are still updated).
  void step(const glm::vec2& gravity, const IntegrationParameters& parameters) override;

  // Bodies. Operations on a handle that names no body do nothing.
  NativeHandle insert_body(const NativeBodyDesc& desc);
  bool contains_body(NativeHandle body) const;
  std::optional<NativeBodyState> body(NativeHandle body) const;
  // Also removes the body's colliders and every joint attached to it, with their bookkeeping.
  void remove_body(NativeHandle body);
  usize body_count() const;

  // A Static body stops.
  void set_body_type(NativeHandle body, NativeBodyType type);
  void set_lin_vel(NativeHandle body, glm::vec2 velocity);
  void set_ang_vel(NativeHandle body, f32 velocity);
  void set_lin_damping(NativeHandle body, f32 damping);
  void set_ang_damping(NativeHandle body, f32 damping);
  void set_gravity_scale(NativeHandle body, f32 scale);
  // The body is awake afterwards.
  void set_can_sleep(NativeHandle body, bool can_sleep);
  void set_ccd_enabled(NativeHandle body, bool enabled);
  void set_dominance(NativeHandle body, i8 dominance);
  void set_locked_axes(NativeHandle body, bool translation_locked, bool rotation_locked);
  void set_additional_mass(NativeHandle body, f32 mass);
  // Both the pose and the next pose; the body is not woken.
  void set_pose(NativeHandle body, const Pose2& pose);
  void set_next_pose(NativeHandle body, const Pose2& pose);
  void wake_up(NativeHandle body);
  // Puts the body to sleep at once (tests and tools; the engine sleeps bodies on its own).
  void sleep(NativeHandle body);

  // Forces act during the next step only; impulses change the velocities now. Neither wakes
  // the body, and only Dynamic bodies take them.
  void add_force(NativeHandle body, glm::vec2 force);
  void add_torque(NativeHandle body, f32 torque);
  void add_force_at_point(NativeHandle body, glm::vec2 force, glm::vec2 point);
  void reset_forces(NativeHandle body);
  void apply_impulse(NativeHandle body, glm::vec2 impulse);
  void apply_torque_impulse(NativeHandle body, f32 impulse);
  void apply_impulse_at_point(NativeHandle body, glm::vec2 impulse, glm::vec2 point);

  // Colliders, attached to a live body (an invalid handle otherwise); the body's mass follows
  // its colliders.
  NativeHandle insert_collider(const NativeColliderDesc& desc, NativeHandle body);
  bool contains_collider(NativeHandle collider) const;
  std::optional<NativeColliderState> collider(NativeHandle collider) const;
  void remove_collider(NativeHandle collider);
  usize collider_count() const;

  // A null shape is ignored.
  void set_collider_shape(NativeHandle collider, SharedNativeShape shape);
  void set_collider_local_pose(NativeHandle collider, const Pose2& pose);
  void set_collider_density(NativeHandle collider, f32 density);
  void set_collider_friction(NativeHandle collider, f32 friction);
  void set_collider_restitution(NativeHandle collider, f32 restitution);
  void set_collider_sensor(NativeHandle collider, bool is_sensor);
  void set_collider_groups(NativeHandle collider, InteractionGroups groups);
  void set_collider_solver_groups(NativeHandle collider, InteractionGroups groups);
  void set_collider_combine_rules(NativeHandle collider, CoefficientCombineRule friction,
                                  CoefficientCombineRule restitution);

  // Joints between two different live bodies (an invalid handle otherwise), recorded with the
  // joint node that owns them.
  NativeHandle insert_joint(const NativeJointDesc& desc, NativeHandle body1, NativeHandle body2, Handle<Node> node);
  bool contains_joint(NativeHandle joint) const;
  std::optional<NativeJointState> joint(NativeHandle joint) const;
  // Removes the joint and its pair in the joint-node map; a dead handle changes nothing.
  void remove_joint(NativeHandle joint);
  usize joint_count() const;
  // The two sides of the joint-node map.
  std::optional<Handle<Node>> node_of_joint(NativeHandle joint) const;
  std::optional<NativeHandle> joint_of_node(Handle<Node> node) const;

  // Re-points the joint; refused (false, nothing changes) unless both bodies are live and differ.
  bool set_joint_bodies(NativeHandle joint, NativeHandle body1, NativeHandle body2);
  // Replaces the whole description.
  void set_joint_desc(NativeHandle joint, const NativeJointDesc& desc);
  // Sets the motor and wakes body 1 and then body 2, stopping at the first that is not live.
  void set_joint_motor(NativeHandle joint, const NativeJointMotor& motor);
  void set_joint_contacts_enabled(NativeHandle joint, bool enabled);

  // How many contacts currently touch (after the last step).
  usize touching_contact_count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torvu::dim2::physics
