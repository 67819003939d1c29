/*
 * Keeps a 2D joint node in step with a native joint between two rigid bodies. sync_native removes
 * the joint of a disabled node, updates an existing one, or creates it once both bodies are in the
 * native world. The joint's anchor is stored as a frame in each body's space: local_frames_ caches
 * these frames, an empty cache makes the next sync compute them from the global transforms, and
 * saving keeps them with the node. Moving the joint node empties the cache. The cache sits behind
 * a runtime borrow check, so an overlapping mutable borrow ends in a panic or, while visiting, an
 * error.
 */
#include "torvu-impl/physics/dim2/joint.hpp"

#include <fmt/format.h>

#include <cmath>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu::dim2 {

namespace dim2_joint_cpp {

// Moves of the joint node smaller than this in every matrix element keep the anchor.
constexpr f32 kRebindTolerance = 0.001f;

// The object tree's unit-complex field kind, written and read as a field of its own.
VisitResult visit_unit_complex(std::string_view name, UnitComplex& value, Visitor& visitor) {
  VisitorNode& node = visitor.current_node();
  // Reading and writing are opposite in what they demand: a field must exist and hold a
  // UnitComplex to be read, but must not exist yet to be written.
  if (visitor.is_reading()) {
    const Field* field = node.find_field(name);
    if (field == nullptr) return std::unexpected(VisitError::field_does_not_exist(name, visitor));
    const UnitComplex* stored = field->kind.get_if<UnitComplex>();
    if (stored == nullptr)
      return std::unexpected(VisitError::field_type_does_not_match("FieldKind::UnitComplex", field->kind.debug()));
    value = *stored;
    return {};
  }
  if (node.find_field(name) != nullptr) return std::unexpected(VisitError::field_already_exists(std::string(name)));
  node.fields.emplace_back(std::string(name), FieldKind(value));
  return {};
}

// The pair is the cosine and sine of the angle: pi/2 becomes roughly (0, 1), which frame_angle
// turns back into pi/2. Angles outside -pi to pi come back wrapped, so 3pi/2 returns as -pi/2.
UnitComplex complex_of(f32 angle) { return UnitComplex{std::cos(angle), std::sin(angle)}; }
f32 frame_angle(UnitComplex rotation) { return std::atan2(rotation.im, rotation.re); }

// Counter-clockwise for positive angles: pi/2 takes (1, 0) to (0, 1).
glm::vec2 rotated(f32 angle, glm::vec2 v) {
  const f32 c = std::cos(angle);
  const f32 s = std::sin(angle);
  return glm::vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

physics::Pose2 frame_pose(const LocalFrame& frame) { return physics::Pose2{frame.position, frame_angle(frame.rotation)}; }
LocalFrame frame_of(const physics::Pose2& pose) { return LocalFrame{pose.translation, complex_of(pose.angle)}; }

// The rigid body a handle designates, or null.
const RigidBody* rigid_body_at(const NodePool& nodes, Handle<Node> handle) {
  // A dead handle and a node of another type both give null, so callers cannot tell the two apart.
  const auto node = nodes.try_borrow(handle);
  return node ? (*node)->cast<RigidBody>() : nullptr;
}

bool joint_needs_sync(VariableFlags flags) { return flags.contains(VariableFlags::NEED_SYNC); }

}  // namespace dim2_joint_cpp

using namespace dim2_joint_cpp;

// ---- Parameter records ---------------------------------------------------------------------------------

VisitResult BallJoint::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("LimitsEnabled", limits_enabled, visitor));
  return torvu::visit("LimitsAngles", limits_angles, visitor);
}

VisitResult PrismaticJoint::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("LimitsEnabled", limits_enabled, visitor));
  return torvu::visit("Limits", limits, visitor);
}

const BallJoint* JointParams::ball() const {
  const auto* c = std::get_if<BallJointCase>(&value);
  return c ? &c->value : nullptr;
}

const PrismaticJoint* JointParams::prismatic() const {
  const auto* c = std::get_if<PrismaticJointCase>(&value);
  return c ? &c->value : nullptr;
}

VisitResult JointParams::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The id goes first so that the checks below see the right alternative. A fixed joint matches
  // neither and stores nothing beyond its id.
  TORVU_VISIT_TRY(visit_variant_id(value, "JointParams", visitor));
  if (auto* ball = std::get_if<BallJointCase>(&value)) return ball->value.visit("0", visitor);
  if (auto* prismatic = std::get_if<PrismaticJointCase>(&value)) return prismatic->value.visit("0", visitor);
  return {};
}

VisitResult LocalFrame::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
  return visit_unit_complex("Rotation", rotation, visitor);
}

VisitResult JointLocalFrames::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(body1.visit("Body1", visitor));
  return body2.visit("Body2", visitor);
}

// Expresses the joint's world placement in the space of each body: subtract the body's position,
// turn the offset back by the body's angle, and subtract the angles. For a body at (2, 0) turned
// by pi/2 and a joint at (2, 3) with the same angle, the offset (0, 3) becomes (3, 0) and the
// relative angle 0.
JointLocalFrames calculate_local_frames(const NodeTrait& joint, const NodeTrait& body1, const NodeTrait& body2) {
  const Placement2 j = placement2_of(joint.base().global_transform());
  const auto frame = [&](const NodeTrait& body) {
    const Placement2 b = placement2_of(body.base().global_transform());
    return LocalFrame{rotated(-b.angle, j.position - b.position), complex_of(j.angle - b.angle)};
  };
  return JointLocalFrames{frame(body1), frame(body2)};
}

namespace physics {

NativeJointDesc convert_joint_params(const JointParams& params, const LocalFrame& frame1, const LocalFrame& frame2) {
  NativeJointDesc desc;
  desc.frame1 = frame_pose(frame1);
  desc.frame2 = frame_pose(frame2);
  if (const BallJoint* ball = params.ball()) {
    desc.kind = NativeJointKind::Ball;
    // With limits off, limit_min and limit_max keep the defaults of a fresh description, and the
    // stored range is not looked at.
    if (ball->limits_enabled) {
      desc.limit_min = ball->limits_angles.start;
      desc.limit_max = ball->limits_angles.end;
    }
  } else if (const PrismaticJoint* prismatic = params.prismatic()) {
    desc.kind = NativeJointKind::Prismatic;
    if (prismatic->limits_enabled) {
      desc.limit_min = prismatic->limits.start;
      desc.limit_max = prismatic->limits.end;
    }
  } else {
    desc.kind = NativeJointKind::Fixed;
  }
  return desc;
}

}  // namespace physics

// ---- The node ---------------------------------------------------------------------------------------------

GraphNodeConstructor<Node, Graph> Joint::constructor() {
  // The returned lambda runs later, so it holds its own copy of params. name is just a view, which
  // works for the string literals passed below but would dangle for a temporary string.
  const auto variant = [](std::string_view name, JointParams params) {
    return [name, params](Graph&) {
      return VariantResult<Node>::owned(
          Node(std::move(JointBuilder(BaseBuilder().with_name(name)).with_params(params)).build_node()));
    };
  };
  return GraphNodeConstructor<Node, Graph>::of<Joint>()
      .with_group("Physics 2D")
      .with_variant("Ball Joint 2D", variant("Ball Joint 2D", BallJoint{}))
      .with_variant("Prismatic Joint 2D", variant("Prismatic Joint 2D", PrismaticJoint{}))
      .with_variant("Fixed Joint 2D", variant("Fixed Joint 2D", FixedJoint{}));
}

Joint JointBuilder::build_node() && {
  Joint joint;
  joint.base = std::move(base_builder_).build_base();
  joint.params_ = InheritableVariable<JointParams>(std::move(params_));
  joint.motor_params_ = InheritableVariable<JointMotorParams>(motor_params_);
  joint.body1_ = InheritableVariable<Handle<Node>>(body1_);
  joint.body2_ = InheritableVariable<Handle<Node>>(body2_);
  joint.contacts_enabled_ = InheritableVariable<bool>(contacts_enabled_);
  return joint;
}

Handle<Node> JointBuilder::build(Graph& graph) && { return graph.add_node(Node(std::move(*this).build_node())); }

// Returns a copy, so the borrow ends here; calling it while sync_native holds the mutable borrow
// panics.
std::optional<JointLocalFrames> Joint::local_frames() const {
  const auto borrow = local_frames_.try_borrow();
  if (!borrow) panic("already mutably borrowed");
  return **borrow;
}

void Joint::on_removed_from_graph(Graph& graph) {
  const NativeHandle handle = native_.take();
  if (physics::NativeWorld* world = graph.physics2d.native_if_any_mut()) world->remove_joint(handle);
  Log::info(fmt::format("Native joint 2D was removed for node: {}", base.name_str()));
}

void Joint::sync_native(Handle<Node> self, NativeSyncContext& context) {
  if (!base.is_globally_enabled()) {
    // Taking the handle clears native_, so the node returns to the creation path when it is
    // enabled again. local_frames_ is left alone, and the new joint gets the same anchor unless
    // the node has moved since.
    const NativeHandle handle = native_.take();
    if (physics::NativeWorld* world = context.physics2d.native_if_any_mut()) world->remove_joint(handle);
    return;
  }
  physics::NativeWorld* world = context.physics2d.native();
  if (world == nullptr) return;
  const NodePool& nodes = context.nodes;
  // A body node whose native body exists, or null.
  const auto connected_body = [&](Handle<Node> handle) -> const RigidBody* {
    const RigidBody* body = rigid_body_at(nodes, handle);
    return body != nullptr && world->contains_body(body->native()) ? body : nullptr;
  };

  const NativeHandle handle = native_.get();
  // Asks the world instead of just testing the handle, so a joint that vanished on the native side
  // is created again further down.
  if (world->contains_joint(handle)) {
    // Re-pointing waits until the new body exists natively: the joint is never handed a body the
    // engine does not have. A handle that names no rigid body is dropped.
    const auto repoint = [&](InheritableVariable<Handle<Node>>& variable, bool first) {
      if (!joint_needs_sync(variable.flags())) return;
      const RigidBody* node = rigid_body_at(nodes, variable.get());
      if (node != nullptr && !world->contains_body(node->native())) return;
      variable.sync_if_needed([&](Handle<Node>) {
        if (node == nullptr) return;
        // Read inside the callback so that the second repoint sees the body set by the first;
        // otherwise changing both at once would bring the old body1 back.
        const physics::NativeJointState state = *world->joint(handle);
        world->set_joint_bodies(handle, first ? node->native() : state.body1, first ? state.body2 : node->native());
      });
    };
    repoint(body1_, true);
    repoint(body2_, false);
    params_.sync_if_needed([&](const JointParams& params) {
      // The anchor frames are taken from the native joint, so new parameters do not shift the
      // anchor.
      const physics::NativeJointDesc current = world->joint(handle)->desc;
      world->set_joint_desc(handle,
                            physics::convert_joint_params(params, frame_of(current.frame1), frame_of(current.frame2)));
    });
    motor_params_.sync_if_needed([&](const JointMotorParams& motor) {
      if (params_.get().is_fixed()) {
        Log::warn("Try to modify motor parameters for unsupported joint type, this operation will be ignored.");
        return;
      }
      world->set_joint_motor(handle, physics::NativeJointMotor{motor.target_vel, motor.target_pos, motor.stiffness,
                                                               motor.damping, motor.max_force});
    });
    contacts_enabled_.sync_if_needed([&](bool enabled) { world->set_joint_contacts_enabled(handle, enabled); });
    auto frames = local_frames_.try_borrow_mut();
    if (!frames) panic("already borrowed");
    // Filled frames mean that the joint node has not moved far enough to drop them, so the anchor
    // stays. Empty ones are computed from where the joint and bodies are now.
    if (**frames) return;
    const RigidBody* body1 = rigid_body_at(nodes, body1_.get());
    const RigidBody* body2 = rigid_body_at(nodes, body2_.get());
    // Without both nodes the cache stays empty and the next sync tries again.
    if (body1 == nullptr || body2 == nullptr) return;
    const JointLocalFrames computed = dim2::calculate_local_frames(*this, *body1, *body2);
    world->set_joint_desc(handle, physics::convert_joint_params(params_.get(), computed.body1, computed.body2));
    **frames = computed;
    return;
  }

  const RigidBody* body1 = connected_body(body1_.get());
  const RigidBody* body2 = connected_body(body2_.get());
  if (body1 == nullptr || body2 == nullptr) return;
  auto frames = local_frames_.try_borrow_mut();
  if (!frames) panic("already borrowed");
  // Cached frames win over fresh ones. After loading, the joint thus keeps its saved anchor even
  // if the bodies have since been moved apart.
  const JointLocalFrames used = **frames ? ***frames : dim2::calculate_local_frames(*this, *body1, *body2);
  physics::NativeJointDesc desc = physics::convert_joint_params(params_.get(), used.body1, used.body2);
  desc.contacts_enabled = contacts_enabled_.get();
  const NativeHandle created = world->insert_joint(desc, body1->native(), body2->native(), self);
  // Refused when both handles lead to one body: nothing to connect.
  if (!created.is_valid()) return;
  // native_ and the cache are set only after a successful insertion, so a refused one leaves both
  // as they were.
  native_.set(created);
  **frames = used;
  Log::info(fmt::format("Native joint was created for node {}", base.name_str()));
}

void Joint::on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext&) {
  // The first placement after creation or loading is no move: loaded frames must survive it.
  if (!std::exchange(placed_, true)) return;
  // base must still hold the old matrix when this is called, since the comparison is against it.
  // With the tolerance of 0.001, a shift of 0.0005 keeps the anchor and a shift of 0.01 drops the
  // frames.
  if (!moved_beyond(base.global_transform(), new_global_transform, kRebindTolerance)) return;
  auto frames = local_frames_.try_borrow_mut();
  if (!frames) panic("already borrowed");
  **frames = std::nullopt;
}

// Stops at the first problem, so with both handles bad only the first body is reported.
std::expected<void, std::string> Joint::validate(const Scene& scene) const {
  if (scene.graph.try_get_as<RigidBody>(body1_.get()) == nullptr)
    return std::unexpected(
        std::string("2D Joint has invalid or unassigned handle to a first body, the joint will not operate!"));
  if (scene.graph.try_get_as<RigidBody>(body2_.get()) == nullptr)
    return std::unexpected(
        std::string("2D Joint has invalid or unassigned handle to a second body, the joint will not operate!"));
  return {};
}

VisitResult Joint::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  // Makes the next transform change count as the first placement, so that the frames read below
  // are kept.
  if (visitor.is_reading()) placed_ = false;
  TORVU_VISIT_TRY(torvu::visit("Params", params_, visitor));
  TORVU_VISIT_TRY(torvu::visit("MotorParams", motor_params_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Body1", body1_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Body2", body2_, visitor));
  TORVU_VISIT_TRY(torvu::visit("ContactsEnabled", contacts_enabled_, visitor));
  auto frames = local_frames_.try_borrow_mut();
  if (!frames) return std::unexpected(VisitError::ref_cell_already_mutable_borrowed());
  if (!visitor.is_reading()) return torvu::visit("LocalFrames", **frames, visitor);
  // Frames that cannot be read are computed again at the next creation.
  std::optional<JointLocalFrames> read;
  // Reads into a local first, so a failed or partial read never reaches the cache and does not
  // fail the whole load.
  if (!torvu::visit("LocalFrames", read, visitor)) read.reset();
  **frames = read;
  return {};
}

}  // namespace torvu::dim2
