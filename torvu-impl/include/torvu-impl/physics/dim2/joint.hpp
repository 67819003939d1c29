#pragma once

// The 2D joint node: ties two 2D rigid bodies together through one joint of the graph's 2D
// world. The joint node's own placement is the anchor: where it sits when the anchor frames are
// computed is where the two bodies stay connected. The frames are computed once, cached, saved
// with the scene, and recomputed whenever the joint node moves.
#include <optional>
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/visitor/cell.hpp"
#include "torvu-core/visitor/field.hpp"
#include "torvu-core/visitor/range.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/physics/dim2/physics.hpp"
#include "torvu-impl/physics/dim2/rigidbody.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu::dim2 {

// The f32 value of pi that the limits start from.
inline constexpr f32 kJointPi = 3.1415927f;

// Rotation only; optionally limited (radians).
struct BallJoint {
  bool limits_enabled = false;
  Range<f32> limits_angles{-kJointPi, kJointPi};

  friend bool operator==(const BallJoint&, const BallJoint&) = default;
  // "LimitsEnabled", "LimitsAngles".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(BallJoint, "torvu_impl::scene::dim2::joint::BallJoint", "torvu-impl",
                reflect_doc(" Ball joint locks any translational moves between two objects on the axis between "
                            "objects, but allows rigid bodies to perform relative rotations. The real world example "
                            "is a human shoulder, pendulum, etc."),
                TORVU_FIELD(limits_enabled).doc(" Whether angular limits are enabled or not. Default is `false`"),
                TORVU_FIELD(limits_angles).doc(" Allowed angles range for the joint (in radians)."))
};

// No relative motion.
struct FixedJoint {
  friend bool operator==(const FixedJoint&, const FixedJoint&) = default;

  TORVU_REFLECT(FixedJoint, "torvu_impl::scene::dim2::joint::FixedJoint", "torvu-impl",
                reflect_doc(" A fixed joint ensures that two rigid bodies does not move relative to each other. "
                            "There is no straightforward real-world example, but it can be thought as two bodies "
                            "were \"welded\" together."))
};

// Translation along the joint frame's X axis only; optionally limited.
struct PrismaticJoint {
  bool limits_enabled = false;
  Range<f32> limits{-kJointPi, kJointPi};

  friend bool operator==(const PrismaticJoint&, const PrismaticJoint&) = default;
  // "LimitsEnabled", "Limits".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(PrismaticJoint, "torvu_impl::scene::dim2::joint::PrismaticJoint", "torvu-impl",
                reflect_doc(" Prismatic joint prevents any relative movement between two rigid-bodies, except for "
                            "relative translations along one axis. The real world example is a sliders that used "
                            "to support drawers."),
                TORVU_FIELD(limits_enabled)
                    .doc(" Whether linear limits along local X axis of the joint are enabled or not. Default is "
                         "`false`"),
                TORVU_FIELD(limits).doc(" Allowed linear distance range along local X axis of the joint."))
};

class JointParams {
 public:
#define TORVU_DIM2_JOINT_CASE(Case, Record)                              \
  struct Case {                                                          \
    Record value;                                                        \
    friend bool operator==(const Case&, const Case&) = default;          \
    TORVU_REFLECT_CASE(Case, #Record, TORVU_FIELD_NAMED("0", value))     \
  }
  TORVU_DIM2_JOINT_CASE(BallJointCase, BallJoint);
  TORVU_DIM2_JOINT_CASE(FixedJointCase, FixedJoint);
  TORVU_DIM2_JOINT_CASE(PrismaticJointCase, PrismaticJoint);
#undef TORVU_DIM2_JOINT_CASE

  // The case index is the saved "Id".
  using Value = std::variant<BallJointCase, FixedJointCase, PrismaticJointCase>;
  Value value;

  // A ball joint with its limits (-pi, pi), disabled.
  JointParams() = default;
  JointParams(BallJoint joint) : value(BallJointCase{joint}) {}            // NOLINT(google-explicit-constructor)
  JointParams(FixedJoint joint) : value(FixedJointCase{joint}) {}          // NOLINT(google-explicit-constructor)
  JointParams(PrismaticJoint joint) : value(PrismaticJointCase{joint}) {}  // NOLINT(google-explicit-constructor)

  u32 index() const { return static_cast<u32>(value.index()); }
  const BallJoint* ball() const;
  const PrismaticJoint* prismatic() const;
  bool is_fixed() const { return std::holds_alternative<FixedJointCase>(value); }

  friend bool operator==(const JointParams&, const JointParams&) = default;

  // A region with u32 "Id" and, except for a fixed joint, the record under "0". Reading starts
  // from the defaults of the saved case; an id of 3 or more fails with
  // "Unknown ID for type `JointParams`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(JointParams, "torvu_impl::scene::dim2::joint::JointParams", "torvu-impl", value,
                        reflect_doc(" The exact kind of the joint."))
};

// A force-based motor: force = stiffness × (target_pos − pos) + damping × (target_vel − vel),
// at most `max_force`.
struct JointMotorParams {
  f32 target_vel = 0.0f;
  f32 target_pos = 0.0f;
  f32 stiffness = 0.0f;
  f32 damping = 0.0f;
  f32 max_force = 0.0f;

  friend bool operator==(const JointMotorParams&, const JointMotorParams&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(JointMotorParams, "torvu_impl::scene::dim2::joint::JointMotorParams", "torvu-impl",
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

// The joint's placement relative to one body.
struct LocalFrame {
  glm::vec2 position{0.0f};
  // The cosine and sine of the angle.
  UnitComplex rotation;

  friend bool operator==(const LocalFrame&, const LocalFrame&) = default;
  // A region with the 2D vector "Position" and the unit-complex field "Rotation".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

struct JointLocalFrames {
  LocalFrame body1;
  LocalFrame body2;

  friend bool operator==(const JointLocalFrames&, const JointLocalFrames&) = default;
  // A region holding "Body1" and then "Body2".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

// The frames of `joint` on the two bodies from the current global transforms. Frame k turns by
// the joint's angle minus body k's, and sits at the joint's position in body k's own space:
// R(−ak)·(pj − pk), which is where the engine takes a joint's local anchor.
JointLocalFrames calculate_local_frames(const NodeTrait& joint, const NodeTrait& body1, const NodeTrait& body2);

class Joint final : public NodeOf<Joint> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("b8d66eda-b69f-4c57-80ba-d76665573565");

  Base base;

  // A ball joint without bodies and without motor, contacts enabled; every property MODIFIED.
  Joint() = default;

  // The registry entry: the default joint, group "Physics 2D", variants "Ball Joint 2D",
  // "Prismatic Joint 2D" and "Fixed Joint 2D".
  static GraphNodeConstructor<Node, Graph> constructor();

  // ---- Properties: a setter marks the value MODIFIED and NEED_SYNC ------------------------------------

  const JointParams& params() const { return params_.get(); }
  void set_params(JointParams params) { params_.replace_and_mark(std::move(params)); }
  const JointMotorParams& motor_params() const { return motor_params_.get(); }
  void set_motor_params(JointMotorParams params) { motor_params_.replace_and_mark(params); }
  Handle<Node> body1() const { return body1_.get(); }
  void set_body1(Handle<Node> body) { body1_.replace_and_mark(body); }
  Handle<Node> body2() const { return body2_.get(); }
  void set_body2(Handle<Node> body) { body2_.replace_and_mark(body); }
  bool is_contacts_enabled() const { return contacts_enabled_.get(); }
  void set_contacts_enabled(bool enabled) { contacts_enabled_.replace_and_mark(enabled); }

  VariableFlags body1_flags() const { return body1_.flags(); }
  VariableFlags body2_flags() const { return body2_.flags(); }

  // The cached anchor frames, if any.
  std::optional<JointLocalFrames> local_frames() const;
  NativeHandle native() const { return native_.get(); }

  // ---- Node interface -------------------------------------------------------------------------------------

  void on_removed_from_graph(Graph& graph) override;
  void sync_native(Handle<Node> self, NativeSyncContext& context) override;
  void on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  // "Base", the five properties, then "LocalFrames" (IsSome and Data), whose failure on reading
  // leaves the frames absent.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      Joint, "torvu_impl::scene::dim2::joint::Joint", "torvu-impl",
      reflect_doc(" Joint is used to restrict motion of two rigid bodies. There are numerous examples of "
                  "joints in real life: door hinge, ball joints in human arms, etc."),
      reflect_derived<Node>(), TORVU_FIELD(base), TORVU_FIELD_NAMED("params", params_).setter(),
      TORVU_FIELD_NAMED("motor_params", motor_params_).setter(), TORVU_FIELD_NAMED("body1", body1_).setter(),
      TORVU_FIELD_NAMED("body2", body2_).setter(),
      TORVU_FIELD_NAMED("contacts_enabled", contacts_enabled_).setter())

 private:
  friend class JointBuilder;

  InheritableVariable<JointParams> params_{JointParams()};
  InheritableVariable<JointMotorParams> motor_params_{JointMotorParams()};
  InheritableVariable<Handle<Node>> body1_{Handle<Node>()};
  InheritableVariable<Handle<Node>> body2_{Handle<Node>()};
  InheritableVariable<bool> contacts_enabled_{true};
  RefCell<std::optional<JointLocalFrames>> local_frames_;
  // Set by the first global-transform change; only later changes count as moves.
  bool placed_ = false;
  NativeSlot native_;
};

class JointBuilder {
 public:
  explicit JointBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

  JointBuilder& with_params(JointParams params) {
    params_ = std::move(params);
    return *this;
  }
  JointBuilder& with_motor_params(JointMotorParams params) {
    motor_params_ = params;
    return *this;
  }
  JointBuilder& with_body1(Handle<Node> body) {
    body1_ = body;
    return *this;
  }
  JointBuilder& with_body2(Handle<Node> body) {
    body2_ = body;
    return *this;
  }
  JointBuilder& with_contacts_enabled(bool enabled) {
    contacts_enabled_ = enabled;
    return *this;
  }

  // The five properties MODIFIED only (none waits to be pushed), no frames, no native joint.
  Joint build_node() &&;
  // The node at the pool's next free handle, linked under the root.
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  JointParams params_;
  JointMotorParams motor_params_;
  Handle<Node> body1_;
  Handle<Node> body2_;
  bool contacts_enabled_ = true;
};

namespace physics {

// The engine's description of a joint of this kind anchored at the two frames: limits where the
// flag is set, no motor, contacts between the bodies enabled.
NativeJointDesc convert_joint_params(const JointParams& params, const LocalFrame& frame1, const LocalFrame& frame2);

}  // namespace physics

}  // namespace torvu::dim2

namespace torvu {

// Built once, in the library (physics/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(dim2::Joint)

}  // namespace torvu
