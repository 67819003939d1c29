/*
 * Keeps a scene joint in step with its native counterpart in the physics world. sync_native
 * removes the native joint while the node is disabled, creates it once both bodies exist natively,
 * and afterwards pushes changed variables to it one by one. The anchor lives in local_frames_:
 * creation fills it, a large enough move of the node empties it through
 * on_global_transform_changed, and the next synchronisation computes it again. Saving and loading
 * carry the frames along, so a loaded joint keeps its anchor.
 */
#include "torvu-impl/physics/joint/joint.hpp"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/physics/native_world.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu {

namespace joint_cpp {

// Moves of the joint node smaller than this in every matrix element keep the anchor.
constexpr f32 kJointRebindTolerance = 0.001f;

// The rigid body a handle designates, or null.
const RigidBody* joint_body_at(const NodePool& nodes, Handle<Node> handle) {
  const auto node = nodes.try_borrow(handle);
  return node ? (*node)->cast<RigidBody>() : nullptr;
}

bool joint_flag_needs_sync(VariableFlags flags) { return flags.contains(VariableFlags::NEED_SYNC); }

// Normalising matters because the rotation comes back from the native description and goes into
// the next one; rounding would otherwise build up over repeated changes.
LocalFrame frame_of_isometry(const Isometry& iso) { return LocalFrame{iso.translation, glm::normalize(iso.rotation)}; }

// The axes a kind's motor drives; none for a fixed joint.
u8 motorised_axes(const JointParams& params) {
  using physics::JointAxis;
  using physics::joint_axis_bit;
  if (params.ball() != nullptr)
    return joint_axis_bit(JointAxis::AngX) | joint_axis_bit(JointAxis::AngY) | joint_axis_bit(JointAxis::AngZ);
  if (params.prismatic() != nullptr) return joint_axis_bit(JointAxis::LinX);
  if (params.revolute() != nullptr) return joint_axis_bit(JointAxis::AngX);
  return 0;
}

}  // namespace joint_cpp

using namespace joint_cpp;

GraphNodeConstructor<Node, Graph> Joint::constructor() {
  const auto variant = [](std::string_view name, JointParams params) {
    // name is captured as a view, so the text behind it must outlive the stored constructor; the
    // string literals below do. params is copied, so one variant can create many independent
    // nodes.
    return [name, params](Graph&) {
      JointBuilder builder(BaseBuilder().with_name(name));
      builder.with_params(params);
      return VariantResult<Node>::owned(Node(std::move(builder).build_node()));
    };
  };
  return GraphNodeConstructor<Node, Graph>::of<Joint>()
      .with_group("Physics")
      .with_variant("Revolute Joint", variant("Revolute Joint", RevoluteJoint{}))
      .with_variant("Ball Joint", variant("Ball Joint", BallJoint{}))
      .with_variant("Prismatic Joint", variant("Prismatic Joint", PrismaticJoint{}))
      .with_variant("Fixed Joint", variant("Fixed Joint", FixedJoint{}));
}

// Needs an rvalue because base_builder_ and params_ are moved out, so a builder serves for one
// joint. native_ and local_frames_ keep their defaults, which sends the first synchronisation down
// the creation path.
Joint JointBuilder::build_node() && {
  Joint joint;
  joint.base = std::move(base_builder_).build_base();
  joint.params_ = InheritableVariable<JointParams>(std::move(params_));
  joint.motor_params_ = InheritableVariable<JointMotorParams>(motor_params_);
  joint.body1_ = InheritableVariable<Handle<Node>>(body1_);
  joint.body2_ = InheritableVariable<Handle<Node>>(body2_);
  joint.contacts_enabled_ = InheritableVariable<bool>(contacts_enabled_);
  joint.auto_rebind_ = InheritableVariable<bool>(auto_rebind_);
  return joint;
}

Handle<Node> JointBuilder::build(Graph& graph) && { return graph.add_node(Node(std::move(*this).build_node())); }

std::optional<JointLocalFrames> Joint::local_frames() const {
  // Returns a copy, so the caller holds no borrow. It is empty while no anchor has been computed
  // or loaded, and after a move has cleared it.
  const auto borrow = local_frames_.try_borrow();
  if (!borrow) panic("already mutably borrowed");
  return **borrow;
}

void Joint::on_removed_from_graph(Graph& graph) {
  graph.physics.remove_joint(native_.take());
  Log::info(fmt::format("Native joint was removed for node: {}", base.name_str()));
}

void Joint::sync_native(Handle<Node> self, NativeSyncContext& context) {
  // local_frames_ is left alone here, so a joint that is enabled again gets the anchor it had,
  // unless a move cleared it meanwhile.
  if (!base.is_globally_enabled()) {
    context.physics.remove_joint(native_.take());
    return;
  }
  physics::NativeWorld* world = context.physics.native();
  if (world == nullptr) return;
  const NodePool& nodes = context.nodes;

  const NativeHandle handle = native_.get();
  if (!world->contains_joint(handle)) {
    // A joint is made only between two bodies that both exist natively; until then every
    // synchronisation tries again.
    const auto connected = [&](Handle<Node> h) -> const RigidBody* {
      const RigidBody* body = joint_body_at(nodes, h);
      return body != nullptr && world->contains_body(body->native()) ? body : nullptr;
    };
    const RigidBody* body1 = connected(body1_.get());
    const RigidBody* body2 = connected(body2_.get());
    if (body1 == nullptr || body2 == nullptr) return;
    auto frames = local_frames_.try_borrow_mut();
    if (!frames) panic("already borrowed");
    // Existing frames win over fresh ones: a loaded or re-enabled joint keeps its anchor even if
    // its bodies have drifted apart since.
    const JointLocalFrames used = **frames ? ***frames : torvu::calculate_local_frames(*this, *body1, *body2);
    physics::JointDescription desc = convert_joint_params(params_.get(), used.body1, used.body2);
    desc.contacts_enabled = contacts_enabled_.get();
    const NativeHandle created = world->insert_joint(desc, body1->native(), body2->native(), self);
    // Refused when both handles lead to one body: there is nothing to connect.
    if (!created.is_valid()) return;
    // Handle and frames are stored after the insertion has succeeded; an earlier return leaves
    // both as they were for the next attempt.
    native_.set(created);
    **frames = used;
    Log::info(fmt::format("Native joint was created for node {}", base.name_str()));
    return;
  }

  // Re-pointing waits until the new body exists natively, so the joint is never handed a body
  // the engine does not have. A handle that designates no rigid body is dropped.
  const auto repoint = [&](InheritableVariable<Handle<Node>>& variable, bool first) {
    // The flag is tested before sync_if_needed so that the early return below leaves it set, and a
    // later pass tries again.
    if (!joint_flag_needs_sync(variable.flags())) return;
    const RigidBody* body = joint_body_at(nodes, variable.get());
    if (body != nullptr && !world->contains_body(body->native())) return;
    variable.sync_if_needed([&](Handle<Node>) {
      if (body == nullptr) return;
      if (first) {
        world->set_joint_body1(handle, body->native());
      } else {
        world->set_joint_body2(handle, body->native());
      }
    });
  };
  repoint(body1_, true);
  repoint(body2_, false);

  // The frames are read back from the native joint and put into the new description, so changing
  // limits or even the kind of joint does not shift the anchor.
  params_.sync_if_needed([&](const JointParams& params) {
    const physics::JointDescription current = world->joint(handle)->description;
    world->set_joint_description(handle, convert_joint_params(params, frame_of_isometry(current.local_frame1),
                                                              frame_of_isometry(current.local_frame2)));
  });
  motor_params_.sync_if_needed([&](const JointMotorParams& motor) {
    // Runs after the step for params_, so when both changed in one pass the motor goes on top of
    // the new description and suits the new kind.
    const u8 axes = motorised_axes(params_.get());
    if (axes == 0) {
      Log::warn("Try to modify motor parameters for unsupported joint type, this operation will be ignored.");
      return;
    }
    const physics::JointState state = *world->joint(handle);
    physics::JointDescription desc = state.description;
    const physics::JointMotor native_motor{motor.target_vel, motor.target_pos, motor.stiffness, motor.damping,
                                           motor.max_force, true};
    // Bit n of the mask stands for axis number n. A revolute joint gets one motor; a ball joint
    // gets the same motor on its three angular axes.
    for (u8 axis = 0; axis < 6; ++axis)
      if ((axes & (1u << axis)) != 0) desc.set_motor(static_cast<physics::JointAxis>(axis), native_motor);
    world->set_joint_description(handle, desc);
    // A sleeping body would not react to the new motor until something else woke it. The second
    // body is tried if waking the first reports success.
    if (world->wake_up(state.body1)) world->wake_up(state.body2);
  });
  contacts_enabled_.sync_if_needed([&](bool enabled) { world->set_joint_contacts_enabled(handle, enabled); });

  auto frames = local_frames_.try_borrow_mut();
  if (!frames) panic("already borrowed");
  if (**frames) return;
  // The frames were cleared by a move: anchor again where the joint node is now.
  const RigidBody* body1 = joint_body_at(nodes, body1_.get());
  const RigidBody* body2 = joint_body_at(nodes, body2_.get());
  // The frames stay empty in this case, so the next synchronisation comes back here.
  if (body1 == nullptr || body2 == nullptr) return;
  const JointLocalFrames computed = torvu::calculate_local_frames(*this, *body1, *body2);
  world->set_joint_description(handle, convert_joint_params(params_.get(), computed.body1, computed.body2));
  **frames = computed;
}

void Joint::on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext&) {
  // The first placement after construction or loading just sets placed_. Treating it as a move
  // would throw away the frames that came with a loaded joint.
  if (!std::exchange(placed_, true)) return;
  if (!auto_rebind_.get()) return;
  // base must still hold the old transform at this point; if the new one were stored first, the
  // two would be equal and no move would be noticed.
  if (!moved_beyond(base.global_transform(), new_global_transform, kJointRebindTolerance)) return;
  auto frames = local_frames_.try_borrow_mut();
  if (!frames) panic("already borrowed");
  **frames = std::nullopt;
}

std::expected<void, std::string> Joint::validate(const Scene& scene) const {
  if (scene.graph.try_get_as<RigidBody>(body1_.get()) == nullptr)
    return std::unexpected(
        std::string("3D Joint has invalid or unassigned handle to a first body, the joint will not operate!"));
  if (scene.graph.try_get_as<RigidBody>(body2_.get()) == nullptr)
    return std::unexpected(
        std::string("3D Joint has invalid or unassigned handle to a second body, the joint will not operate!"));
  return {};
}

VisitResult Joint::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  if (visitor.is_reading()) placed_ = false;
  TORVU_VISIT_TRY(torvu::visit("Params", params_, visitor));
  TORVU_VISIT_TRY(torvu::visit("MotorParams", motor_params_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Body1", body1_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Body2", body2_, visitor));
  TORVU_VISIT_TRY(torvu::visit("ContactsEnabled", contacts_enabled_, visitor));
  TORVU_VISIT_TRY(torvu::visit("AutoRebind", auto_rebind_, visitor));
  auto frames = local_frames_.try_borrow_mut();
  if (!frames) return std::unexpected(VisitError::ref_cell_already_mutable_borrowed());
  if (!visitor.is_reading()) return torvu::visit("LocalFrames", **frames, visitor);
  // Frames that cannot be read are computed again at the next creation.
  std::optional<JointLocalFrames> read;
  // Reading goes into a separate optional, so a failed or partial read cannot leave half-filled
  // frames in the joint, and the failure is not passed on to the caller.
  if (!torvu::visit("LocalFrames", read, visitor)) read.reset();
  **frames = read;
  return {};
}

}  // namespace torvu
