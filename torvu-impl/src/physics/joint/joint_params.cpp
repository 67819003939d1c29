/*
 * Describes the kinds of joint, saves and loads them, and turns them into what the physics engine
 * takes. JointParams holds one kind at a time, and its ball, prismatic and revolute accessors tell
 * which by returning null for the others. calculate_local_frames expresses the joint's placement
 * relative to both bodies, and convert_joint_params combines those frames with the kind's locked
 * axes and limits into one native description.
 */
#include "torvu-impl/physics/joint/joint_params.hpp"

#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-impl/physics/native_world.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

namespace joint_params_cpp {

// Shared by the prismatic and revolute kinds, so a renamed field here changes the saved form of
// both.
VisitResult visit_limited_axis(std::string_view name, bool& enabled, Range<f32>& limits, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("LimitsEnabled", enabled, visitor));
  return torvu::visit("Limits", limits, visitor);
}

// The pointer refers into the variant itself and goes stale once another case is assigned.
template <class Case, class Variant>
const auto* case_value(const Variant& value) {
  const auto* found = std::get_if<Case>(&value);
  return found ? &found->value : nullptr;
}

Isometry isometry_of(const LocalFrame& frame) { return Isometry{frame.position, frame.rotation}; }

// With the limit switched off the range is ignored, and the description gets no limit for the
// axis.
void limit_if(physics::JointDescription& desc, physics::JointAxis axis, bool enabled, const Range<f32>& range) {
  if (enabled) desc.set_limit(axis, physics::JointLimit{range.start, range.end});
}

u8 axis_bits(std::initializer_list<physics::JointAxis> axes) {
  u8 bits = 0;
  for (const physics::JointAxis axis : axes) bits |= physics::joint_axis_bit(axis);
  return bits;
}

}  // namespace joint_params_cpp

using namespace joint_params_cpp;

VisitResult BallJoint::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("XLimitsEnabled", x_limits_enabled, visitor));
  TORVU_VISIT_TRY(torvu::visit("XLimitsAngles", x_limits_angles, visitor));
  TORVU_VISIT_TRY(torvu::visit("YLimitsEnabled", y_limits_enabled, visitor));
  TORVU_VISIT_TRY(torvu::visit("YLimitsAngles", y_limits_angles, visitor));
  TORVU_VISIT_TRY(torvu::visit("ZLimitsEnabled", z_limits_enabled, visitor));
  return torvu::visit("ZLimitsAngles", z_limits_angles, visitor);
}

VisitResult PrismaticJoint::visit(std::string_view name, Visitor& visitor) {
  return visit_limited_axis(name, limits_enabled, limits, visitor);
}

VisitResult RevoluteJoint::visit(std::string_view name, Visitor& visitor) {
  return visit_limited_axis(name, limits_enabled, limits, visitor);
}

const BallJoint* JointParams::ball() const { return case_value<BallJointCase>(value); }
const PrismaticJoint* JointParams::prismatic() const { return case_value<PrismaticJointCase>(value); }
const RevoluteJoint* JointParams::revolute() const { return case_value<RevoluteJointCase>(value); }

VisitResult JointParams::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The id comes before the payload: on loading it has to select the alternative first, because
  // std::visit below reads into whichever one value holds.
  TORVU_VISIT_TRY(visit_variant_id(value, "JointParams", visitor));
  return std::visit(
      [&](auto& c) -> VisitResult {
        // A fixed joint has no settings, so its id is all that is stored.
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, FixedJointCase>) {
          return {};
        } else {
          return c.value.visit("0", visitor);
        }
      },
      value);
}

VisitResult LocalFrame::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
  return torvu::visit("Rotation", rotation, visitor);
}

VisitResult JointLocalFrames::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(body1.visit("Body1", visitor));
  return body2.visit("Body2", visitor);
}

JointLocalFrames calculate_local_frames(const NodeTrait& joint, const NodeTrait& body1, const NodeTrait& body2) {
  const Isometry j = placement_of(joint.base().global_transform());
  // Moves the joint's pose into the body's own space; for a unit quaternion the conjugate undoes
  // the body's rotation. With the body at (2, 0, 0), turned 90 degrees about +Y, and the joint at
  // (3, 0, 0), the offset (1, 0, 0) becomes the local position (0, 0, 1).
  const auto frame = [&](const NodeTrait& body) {
    const Isometry b = placement_of(body.base().global_transform());
    const glm::quat inverse = glm::conjugate(b.rotation);
    return LocalFrame{inverse * (j.translation - b.translation), inverse * j.rotation};
  };
  return JointLocalFrames{frame(body1), frame(body2)};
}

physics::JointDescription convert_joint_params(const JointParams& params, const LocalFrame& frame1,
                                               const LocalFrame& frame2) {
  using physics::JointAxis;
  physics::JointDescription desc;
  desc.local_frame1 = isometry_of(frame1);
  desc.local_frame2 = isometry_of(frame2);
  if (const BallJoint* ball = params.ball()) {
    // Locking removes a degree of freedom. Here the three translations go, so the anchor points
    // stay together while rotation is free within the limits.
    desc.locked_axes = axis_bits({JointAxis::LinX, JointAxis::LinY, JointAxis::LinZ});
    limit_if(desc, JointAxis::AngX, ball->x_limits_enabled, ball->x_limits_angles);
    limit_if(desc, JointAxis::AngY, ball->y_limits_enabled, ball->y_limits_angles);
    limit_if(desc, JointAxis::AngZ, ball->z_limits_enabled, ball->z_limits_angles);
  } else if (const PrismaticJoint* prismatic = params.prismatic()) {
    // What is left unlocked is sliding along the frame's X axis, so this is also the axis that
    // carries the limit and the motor.
    desc.locked_axes = axis_bits({JointAxis::LinY, JointAxis::LinZ, JointAxis::AngX, JointAxis::AngY, JointAxis::AngZ});
    limit_if(desc, JointAxis::LinX, prismatic->limits_enabled, prismatic->limits);
  } else if (const RevoluteJoint* revolute = params.revolute()) {
    desc.locked_axes = axis_bits({JointAxis::LinX, JointAxis::LinY, JointAxis::LinZ, JointAxis::AngY, JointAxis::AngZ});
    limit_if(desc, JointAxis::AngX, revolute->limits_enabled, revolute->limits);
  } else {
    // Reached when the three accessors return null, which is the fixed kind: no axis is left free.
    desc.locked_axes = physics::kAllJointAxes;
  }
  return desc;
}

}  // namespace torvu
