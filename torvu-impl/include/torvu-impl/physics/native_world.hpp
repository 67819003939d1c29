#pragma once

// The 3D physics engine behind a `PhysicsWorld`: stores of bodies, colliders and joints addressed
// by native handles, in the engine's own terms but with none of its types. Physics nodes create,
// change and remove native objects through it; the world steps it once per graph update.
#include <array>
#include <limits>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-impl/physics/coefficient_combine_rule.hpp"
#include "torvu-impl/physics/collider/interaction_groups.hpp"
#include "torvu-impl/physics/contact.hpp"
#include "torvu-impl/physics/native_handle.hpp"
#include "torvu-impl/physics/native_shape.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body_type.hpp"
#include "torvu-impl/scene/physics_world.hpp"

namespace torvu::physics {

struct LockedAxes {
  bool translation = false;
  bool rotation_x = false;
  bool rotation_y = false;
  bool rotation_z = false;
  friend bool operator==(const LockedAxes&, const LockedAxes&) = default;
};

// What the body adds to the mass its colliders give it. Without a centre of mass: `mass` more,
// spread like the colliders' own (a point mass at the body's origin when they have none). With
// one: a mass with that body-local centre and principal inertia.
struct AdditionalMass {
  f32 mass = 0.0f;
  std::optional<glm::vec3> center_of_mass;
  glm::vec3 principal_inertia{0.0f};
  friend bool operator==(const AdditionalMass&, const AdditionalMass&) = default;
};

struct BodyDesc {
  RigidBodyType body_type = RigidBodyType::Dynamic;
  Isometry position;
  glm::vec3 lin_vel{0.0f};
  glm::vec3 ang_vel{0.0f};
  f32 gravity_scale = 1.0f;
  f32 lin_damping = 0.0f;
  f32 ang_damping = 0.0f;
  bool can_sleep = true;
  bool ccd_enabled = false;
  // Kept for the saved settings; the engine has no dominance groups.
  i8 dominance = 0;
  bool enabled = true;
  LockedAxes locked_axes;
  AdditionalMass additional_mass;
  NativeUserData user_data;
};

struct BodyState {
  RigidBodyType body_type = RigidBodyType::Dynamic;
  Isometry position;
  Isometry next_position;
  glm::vec3 lin_vel{0.0f};
  glm::vec3 ang_vel{0.0f};
  f32 lin_damping = 0.0f;
  f32 ang_damping = 0.0f;
  f32 gravity_scale = 1.0f;
  bool can_sleep = true;
  bool ccd_enabled = false;
  i8 dominance = 0;
  bool sleeping = false;
  LockedAxes locked_axes;
  AdditionalMass additional_mass;
  // The total mass and the world-space centre of mass.
  f32 mass = 0.0f;
  glm::vec3 center_of_mass{0.0f};
  // The forces and torques added since they were last reset.
  glm::vec3 force{0.0f};
  glm::vec3 torque{0.0f};
  NativeUserData user_data;
};

inline constexpr f32 kDefaultDensity = 1.0f;

struct ColliderDesc {
  SharedShape shape;
  // The pose on the parent body.
  Isometry position_wrt_parent;
  f32 density = kDefaultDensity;
  f32 friction = 0.5f;
  f32 restitution = 0.0f;
  InteractionGroups collision_groups;
  // Pairs that fail this test touch but are not pushed apart.
  InteractionGroups solver_groups;
  bool is_sensor = false;
  CoefficientCombineRule friction_combine_rule = CoefficientCombineRule::Average;
  CoefficientCombineRule restitution_combine_rule = CoefficientCombineRule::Average;
  bool enabled = true;
  NativeUserData user_data;
};

// ---- Joints ------------------------------------------------------------------------------------

// The six axes of a joint frame, as bits of the masks below.
enum class JointAxis : u8 { LinX = 0, LinY = 1, LinZ = 2, AngX = 3, AngY = 4, AngZ = 5 };
constexpr u8 joint_axis_bit(JointAxis axis) { return static_cast<u8>(1u << static_cast<u8>(axis)); }
inline constexpr u8 kAllJointAxes = 0x3F;

struct JointLimit {
  f32 min = -std::numeric_limits<f32>::max();
  f32 max = std::numeric_limits<f32>::max();
  friend bool operator==(const JointLimit&, const JointLimit&) = default;
};

// Drives an axis towards `target_pos` with `stiffness` and towards `target_vel` with `damping`,
// with at most `max_force`.
struct JointMotor {
  f32 target_vel = 0.0f;
  f32 target_pos = 0.0f;
  f32 stiffness = 0.0f;
  f32 damping = 0.0f;
  f32 max_force = std::numeric_limits<f32>::max();
  // The motor's output is a force (not an acceleration independent of the masses).
  bool force_based = true;
  friend bool operator==(const JointMotor&, const JointMotor&) = default;
};

struct JointDescription {
  // The joint frame on each body, in the body's space.
  Isometry local_frame1;
  Isometry local_frame2;
  u8 locked_axes = 0;
  u8 limit_axes = 0;
  u8 motor_axes = 0;
  std::array<JointLimit, 6> limits{};
  std::array<JointMotor, 6> motors{};
  bool contacts_enabled = true;

  bool is_locked(JointAxis axis) const { return (locked_axes & joint_axis_bit(axis)) != 0; }
  bool is_limited(JointAxis axis) const { return (limit_axes & joint_axis_bit(axis)) != 0; }
  bool is_motorised(JointAxis axis) const { return (motor_axes & joint_axis_bit(axis)) != 0; }
  const JointLimit& limit(JointAxis axis) const { return limits[static_cast<u8>(axis)]; }
  const JointMotor& motor(JointAxis axis) const { return motors[static_cast<u8>(axis)]; }
  void set_limit(JointAxis axis, JointLimit limit) {
    limits[static_cast<u8>(axis)] = limit;
    limit_axes |= joint_axis_bit(axis);
  }
  void set_motor(JointAxis axis, JointMotor motor) {
    motors[static_cast<u8>(axis)] = motor;
    motor_axes |= joint_axis_bit(axis);
  }
  friend bool operator==(const JointDescription&, const JointDescription&) = default;
};

struct JointState {
  JointDescription description;
  NativeHandle body1;
  NativeHandle body2;
  Handle<Node> owner;
};

// ---- The world ------------------------------------------------------------------------------------

class NativeWorld final : public PhysicsEngine<glm::vec3> {
 public:
  NativeWorld();
  NativeWorld(const NativeWorld&) = delete;
  NativeWorld& operator=(const NativeWorld&) = delete;
  ~NativeWorld() override;

  // One step of `parameters.dt` seconds (a zero step only refreshes contacts).
  void step(const glm::vec3& gravity, const IntegrationParameters& parameters) override;

  // ---- Bodies. Every operation on a handle that names no body does nothing (and answers none
  // or false).

  NativeHandle insert_body(const BodyDesc& desc);
  // Removes the body with every collider attached to it and every joint that uses it.
  void remove_body(NativeHandle body);
  bool contains_body(NativeHandle body) const;
  usize body_count() const;
  std::optional<BodyState> body(NativeHandle body) const;
  // Where the body's own frame is, without the rest of its state.
  std::optional<Isometry> body_position(NativeHandle body) const;

  // Becoming Static also stops the body.
  bool set_body_type(NativeHandle body, RigidBodyType type);
  // Only on a Dynamic or KinematicVelocityBased body, and only when the value differs; the body
  // is woken. Answers whether the velocity was set.
  bool set_lin_vel(NativeHandle body, const glm::vec3& velocity);
  bool set_ang_vel(NativeHandle body, const glm::vec3& velocity);
  bool set_additional_mass(NativeHandle body, const AdditionalMass& mass);
  bool set_lin_damping(NativeHandle body, f32 damping);
  bool set_ang_damping(NativeHandle body, f32 damping);
  bool set_ccd_enabled(NativeHandle body, bool enabled);
  // The engine's default sleep thresholds, or never sleeping; the body is awake afterwards.
  bool set_can_sleep(NativeHandle body, bool can_sleep);
  bool set_locked_axes(NativeHandle body, const LockedAxes& axes);
  bool set_dominance(NativeHandle body, i8 dominance);
  bool set_gravity_scale(NativeHandle body, f32 scale);
  bool wake_up(NativeHandle body);

  // Forces and torques accumulate until reset and act on every step meanwhile; only on Dynamic
  // bodies and only non-zero ones. The body is not woken.
  bool reset_forces(NativeHandle body);
  bool add_force(NativeHandle body, const glm::vec3& force);
  bool add_torque(NativeHandle body, const glm::vec3& torque);
  bool add_force_at_point(NativeHandle body, const glm::vec3& force, const glm::vec3& point);
  // Immediate velocity changes; only on Dynamic bodies and only non-zero ones, not woken.
  bool apply_impulse(NativeHandle body, const glm::vec3& impulse);
  bool apply_torque_impulse(NativeHandle body, const glm::vec3& impulse);
  bool apply_impulse_at_point(NativeHandle body, const glm::vec3& impulse, const glm::vec3& point);
  // Only on kinematic bodies; the body is woken when the target differs from where it is.
  bool set_next_kinematic_translation(NativeHandle body, const glm::vec3& translation);
  bool set_next_kinematic_rotation(NativeHandle body, const glm::quat& rotation);
  bool set_next_kinematic_position(NativeHandle body, const Isometry& position);
  // Teleports: the position and the next position both become `position`. Answers false when
  // the body already sits exactly there. The body is not woken.
  bool set_position(NativeHandle body, const Isometry& position);

  // ---- Colliders.

  // Attached to a live body (its mass properties follow); the invalid handle otherwise, or when
  // the description has no shape.
  NativeHandle insert_collider(const ColliderDesc& desc, NativeHandle parent);
  // Detaches the collider from its body and removes it.
  void remove_collider(NativeHandle collider);
  bool contains_collider(NativeHandle collider) const;
  usize collider_count() const;
  // The collider's settings as they are now (shape included).
  std::optional<ColliderDesc> collider(NativeHandle collider) const;
  NativeHandle collider_parent(NativeHandle collider) const;

  bool set_collider_shape(NativeHandle collider, SharedShape shape);
  bool set_collider_position(NativeHandle collider, const Isometry& position_wrt_parent);
  bool set_density(NativeHandle collider, f32 density);
  bool set_friction(NativeHandle collider, f32 friction);
  bool set_restitution(NativeHandle collider, f32 restitution);
  bool set_collision_groups(NativeHandle collider, InteractionGroups groups);
  bool set_solver_groups(NativeHandle collider, InteractionGroups groups);
  bool set_sensor(NativeHandle collider, bool is_sensor);
  bool set_friction_combine_rule(NativeHandle collider, CoefficientCombineRule rule);
  bool set_restitution_combine_rule(NativeHandle collider, CoefficientCombineRule rule);

  // ---- Joints: each has an owner, the joint node, found from either side.

  // Between two live bodies; the invalid handle otherwise.
  NativeHandle insert_joint(const JointDescription& description, NativeHandle body1, NativeHandle body2,
                            Handle<Node> owner);
  // Removes the joint and its owner entry.
  void remove_joint(NativeHandle joint);
  bool contains_joint(NativeHandle joint) const;
  usize joint_count() const;
  std::optional<JointState> joint(NativeHandle joint) const;
  NativeHandle joint_of_owner(Handle<Node> owner) const;
  // Re-points one side of the joint, keeping its description; refused (false) when `body` is not
  // a live body.
  bool set_joint_body1(NativeHandle joint, NativeHandle body);
  bool set_joint_body2(NativeHandle joint, NativeHandle body);
  bool set_joint_description(NativeHandle joint, const JointDescription& description);
  bool set_joint_motor(NativeHandle joint, JointAxis axis, const JointMotor& motor);
  bool set_joint_contacts_enabled(NativeHandle joint, bool enabled);

  // ---- Contacts after the last step: one pair per two touching colliders (named by the owners in
  // their user data), with the manifolds whose bodies still have owners.
  void for_each_contact_pair(FunctionRef<void(const ContactPair&)> visit) const;

  // The adapter's own part (the engine's objects), for the queries.
  struct Engine;
  Engine& engine() { return *engine_; }
  const Engine& engine() const { return *engine_; }

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace torvu::physics
