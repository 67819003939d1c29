#pragma once

// What a 3D joint allows between its two bodies (its kind with the limits of that kind), how its
// motor drives it, and where it is anchored on each body; and how these become the physics
// engine's joint description.
#include <variant>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/visitor/range.hpp"

namespace torvu {

class NodeTrait;

namespace physics {
struct JointDescription;
}

// The f32 value of pi that every limit range starts from.
inline constexpr f32 kJointLimitPi = 3.1415927f;

// Rotation about all three axes of the joint frame, no relative translation.
struct BallJoint {
  bool x_limits_enabled = false;
  Range<f32> x_limits_angles{-kJointLimitPi, kJointLimitPi};
  bool y_limits_enabled = false;
  Range<f32> y_limits_angles{-kJointLimitPi, kJointLimitPi};
  bool z_limits_enabled = false;
  Range<f32> z_limits_angles{-kJointLimitPi, kJointLimitPi};

  friend bool operator==(const BallJoint&, const BallJoint&) = default;
  // "XLimitsEnabled", "XLimitsAngles", then the same for Y and Z.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(BallJoint, "torvu_impl::scene::joint::BallJoint", "torvu-impl",
                reflect_doc(" Ball joint locks any translational moves between two objects on the axis between "
                            "objects, but allows rigid bodies to perform relative rotations. The real world example "
                            "is a human shoulder, pendulum, etc."),
                TORVU_FIELD(x_limits_enabled).doc(" Whether X angular limits are enabled or not. Default is `false`"),
                TORVU_FIELD(x_limits_angles)
                    .doc(" Allowed angle range around local X axis of the joint (in radians)."),
                TORVU_FIELD(y_limits_enabled).doc(" Whether Y angular limits are enabled or not. Default is `false`"),
                TORVU_FIELD(y_limits_angles)
                    .doc(" Allowed angle range around local Y axis of the joint (in radians)."),
                TORVU_FIELD(z_limits_enabled).doc(" Whether Z angular limits are enabled or not. Default is `false`"),
                TORVU_FIELD(z_limits_angles)
                    .doc(" Allowed angle range around local Z axis of the joint (in radians)."))
};

// No relative motion.
struct FixedJoint {
  friend bool operator==(const FixedJoint&, const FixedJoint&) = default;

  TORVU_REFLECT(FixedJoint, "torvu_impl::scene::joint::FixedJoint", "torvu-impl",
                reflect_doc(" A fixed joint ensures that two rigid bodies does not move relative to each other. "
                            "There is no straightforward real-world example, but it can be thought as two bodies "
                            "were \"welded\" together."))
};

// Translation along the joint frame's X axis only; the limits are distances.
struct PrismaticJoint {
  bool limits_enabled = false;
  Range<f32> limits{-kJointLimitPi, kJointLimitPi};

  friend bool operator==(const PrismaticJoint&, const PrismaticJoint&) = default;
  // "LimitsEnabled", "Limits".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(PrismaticJoint, "torvu_impl::scene::joint::PrismaticJoint", "torvu-impl",
                reflect_doc(" Prismatic joint prevents any relative movement between two rigid-bodies, except for "
                            "relative translations along one axis. The real world example is a sliders that used "
                            "to support drawers."),
                TORVU_FIELD(limits_enabled)
                    .doc(" Whether linear limits along local joint X axis are enabled or not. Default is `false`"),
                TORVU_FIELD(limits).doc(
                    " The min and max relative position of the attached bodies along local X axis of the joint."))
};

// Rotation about the joint frame's X axis only; the limits are angles.
struct RevoluteJoint {
  bool limits_enabled = false;
  Range<f32> limits{-kJointLimitPi, kJointLimitPi};

  friend bool operator==(const RevoluteJoint&, const RevoluteJoint&) = default;
  // "LimitsEnabled", "Limits".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(RevoluteJoint, "torvu_impl::scene::joint::RevoluteJoint", "torvu-impl",
                reflect_doc(" Revolute joint prevents any relative movement between two rigid bodies, except relative "
                            "rotation along one axis. The real world example is wheels, fans, etc. It can also be "
                            "used to simulate door hinge."),
                TORVU_FIELD(limits_enabled)
                    .doc(" Whether angular limits around local X axis of the joint are enabled or not. Default is "
                         "`false`"),
                TORVU_FIELD(limits).doc(" Allowed angle range around local X axis of the joint (in radians)."))
};

class JointParams {
 public:
#define TORVU_JOINT_CASE(Case, Record)                          \
  struct Case {                                                 \
    Record value;                                               \
    friend bool operator==(const Case&, const Case&) = default; \
    TORVU_REFLECT_CASE(Case, #Record, TORVU_FIELD_NAMED("0", value)) \
  }
  TORVU_JOINT_CASE(BallJointCase, BallJoint);
  TORVU_JOINT_CASE(FixedJointCase, FixedJoint);
  TORVU_JOINT_CASE(PrismaticJointCase, PrismaticJoint);
  TORVU_JOINT_CASE(RevoluteJointCase, RevoluteJoint);
#undef TORVU_JOINT_CASE

  // The case index is the saved "Id".
  using Value = std::variant<BallJointCase, FixedJointCase, PrismaticJointCase, RevoluteJointCase>;
  Value value;

  // A ball joint with all three limits (-pi, pi), disabled.
  JointParams() = default;
  JointParams(BallJoint joint) : value(BallJointCase{joint}) {}            // NOLINT(google-explicit-constructor)
  JointParams(FixedJoint joint) : value(FixedJointCase{joint}) {}          // NOLINT(google-explicit-constructor)
  JointParams(PrismaticJoint joint) : value(PrismaticJointCase{joint}) {}  // NOLINT(google-explicit-constructor)
  JointParams(RevoluteJoint joint) : value(RevoluteJointCase{joint}) {}    // NOLINT(google-explicit-constructor)

  u32 index() const { return static_cast<u32>(value.index()); }
  const BallJoint* ball() const;
  const PrismaticJoint* prismatic() const;
  const RevoluteJoint* revolute() const;
  bool is_fixed() const { return std::holds_alternative<FixedJointCase>(value); }

  friend bool operator==(const JointParams&, const JointParams&) = default;

  // A region with u32 "Id" and, except for a fixed joint, the record under "0". Reading starts
  // from the defaults of the saved kind; an id of 4 or more fails with
  // "Unknown ID for type `JointParams`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(JointParams, "torvu_impl::scene::joint::JointParams", "torvu-impl", value,
                        reflect_doc(" The exact kind of the joint."))
};

// A force-based motor: force = stiffness × (target_pos − pos) + damping × (target_vel − vel), at
// most `max_force` (so a zero `max_force` delivers none).
struct JointMotorParams {
  f32 target_vel = 0.0f;
  f32 target_pos = 0.0f;
  f32 stiffness = 0.0f;
  f32 damping = 0.0f;
  f32 max_force = 0.0f;

  friend bool operator==(const JointMotorParams&, const JointMotorParams&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(JointMotorParams, "torvu_impl::scene::joint::JointMotorParams", "torvu-impl",
                reflect_doc(" Parameters that define how the joint motor will behave."),
                TORVU_FIELD(target_vel).doc(" The target velocity of the motor.").saved_as("TargetVel"),
                TORVU_FIELD(target_pos).doc(" The target position of the motor.").saved_as("TargetPos"),
                TORVU_FIELD(stiffness)
                    .doc(" The stiffness coefficient of the motor\u2019s spring-like equation.")
                    .saved_as("Stiffness"),
                TORVU_FIELD(damping)
                    .doc(" The damping coefficient of the motor\u2019s spring-like equation.")
                    .saved_as("Damping"),
                TORVU_FIELD(max_force).doc(" The maximum force this motor can deliver.").saved_as("MaxForce"))
};

// The joint's placement relative to one body: applying the body's placement to it gives the
// joint node's own.
struct LocalFrame {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

  friend bool operator==(const LocalFrame&, const LocalFrame&) = default;
  // A region with the vector "Position" and the quaternion "Rotation".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

struct JointLocalFrames {
  LocalFrame body1;
  LocalFrame body2;

  friend bool operator==(const JointLocalFrames&, const JointLocalFrames&) = default;
  // A region holding "Body1" and then "Body2".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

// The joint node's placement in each body's space, from the current global transforms: frame k
// turns by conjugate(qk) × qj and sits at conjugate(qk) applied to (pj − pk).
JointLocalFrames calculate_local_frames(const NodeTrait& joint, const NodeTrait& body1, const NodeTrait& body2);

// The engine's description of a joint of this kind anchored at the two frames: locked axes for
// the kind, limits where the kind's flags are set, no motor, contacts between the bodies enabled.
physics::JointDescription convert_joint_params(const JointParams& params, const LocalFrame& frame1,
                                               const LocalFrame& frame2);

}  // namespace torvu
