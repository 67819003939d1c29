/*
 * Each update copies poses between the bones of a limb tree and their physical bodies, in one of
 * two directions. While the ragdoll is active, simulated bodies place the bones; while it is
 * inactive, the bones place kinematic bodies. The tree is walked parent first, since an active
 * limb is placed relative to its bone's parent, whose global transform must be up to date by then.
 * The character's body takes the opposite role to the limbs: kinematic while they are dynamic,
 * dynamic while they are kinematic.
 */
#include "torvu-impl/physics/ragdoll/ragdoll.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include <glm/matrix.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/pool/multi_borrow.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace ragdoll_cpp {

using LimbResult = std::expected<void, PoolError>;
using LimbBorrows = MultiBorrowContext<Node, NodeContainer>;

// Filled only on the update that wakes the ragdoll, and only if the character handle leads to a
// rigid body; otherwise the limbs keep their own velocities.
struct ActivationVelocities {
  glm::vec3 lin_vel;
  glm::vec3 ang_vel;
};

// The inverse of `m`, or `fallback` when it has none.
glm::mat4 inverse_or(const glm::mat4& m, const glm::mat4& fallback) {
  // Catches exact zeros, such as a matrix with one axis scaled to 0.
  if (glm::determinant(m) == 0.0f) return fallback;
  const glm::mat4 inverse = glm::inverse(m);
  // A nearly singular matrix passes the determinant test and can still overflow here; one infinite
  // or NaN element rejects the whole inverse.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(inverse[c][r])) return fallback;
  return inverse;
}

// Every live collider child of the body becomes a sensor or stops being one; other children are
// left alone.
void switch_limb_sensors(LimbBorrows& borrows, const RigidBody& body, bool is_sensor) {
  // Only direct children are looked at; a collider deeper down keeps its state.
  for (const Handle<Node> child : body.base.children()) {
    auto collider = borrows.try_get_component_mut<Collider>(child);
    if (collider) (*collider)->set_is_sensor(is_sensor);
  }
}

// Active: the simulated body places its bone, in the space of the bone's parent.
LimbResult place_bone_on_body(NodeUpdateContext& context, const Limb& limb,
                              const std::optional<ActivationVelocities>& activation, bool deactivate_colliders) {
  {
    // The borrows live in this block so that they end before the recursive graph updates below,
    // which take the whole node pool.
    LimbBorrows borrows(context.nodes);
    auto body = borrows.try_get_component_mut<RigidBody>(limb.physical_bone);
    if (!body) return std::unexpected(body.error());
    RigidBody& rigid = **body;
    // On later updates the velocities must be left to the simulation, or the limbs could not fall
    // or swing freely.
    if (activation) {
      rigid.set_lin_vel(activation->lin_vel);
      rigid.set_ang_vel(activation->ang_vel);
    }
    if (rigid.body_type() != RigidBodyType::Dynamic) rigid.set_body_type(RigidBodyType::Dynamic);
    // With the option off, neither direction touches the sensor state, so colliders stay as they
    // were set up.
    if (deactivate_colliders) switch_limb_sensors(borrows, rigid, false);
    const glm::mat4 body_global = rigid.base.global_transform();

    // The handle is copied out in a scope of its own: the shared borrow of the bone has to end
    // before the mutable one further down.
    Handle<Node> bone_parent;
    {
      auto bone = borrows.try_get(limb.bone);
      if (!bone) return std::unexpected(bone.error());
      bone_parent = (*bone)->parent();
    }
    glm::mat4 to_parent(1.0f);
    {
      auto parent = borrows.try_get(bone_parent);
      if (!parent) return std::unexpected(parent.error());
      // Under a parent that can't be inverted, the body's global pose is used as the local one.
      to_parent = inverse_or((*parent)->base().global_transform(), glm::mat4(1.0f));
    }
    // With an unturned, unscaled parent at (1, 0, 0) and the body at (3, 0, 0), the bone's local
    // position becomes (2, 0, 0).
    const glm::mat4 local = to_parent * body_global;

    auto bone = borrows.try_get_mut(limb.bone);
    if (!bone) return std::unexpected(bone.error());
    Transform& transform = (*bone)->base_mut().local_transform_mut();
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    transform.set_position(glm::vec3(local[3]));
    // The fitted rotation is the bone's whole local rotation, so the pre and post rotations must
    // add nothing to it. The bone's scale is not written.
    transform.set_pre_rotation(identity);
    transform.set_post_rotation(identity);
    transform.set_rotation(fit_rotation(glm::mat3(local)));
  }
  // At once, so that the limbs below see the bone where it is now.
  Graph::update_global_transform_recursively(context.nodes, context.sound_context, context.physics,
                                             context.physics2d, limb.bone);
  Graph::update_enabled_flag_recursively(context.nodes, limb.bone);
  Graph::update_visibility_recursively(context.nodes, limb.bone);
  return {};
}

// Inactive: the kinematic body follows its animated bone, placed in the ragdoll's space.
LimbResult place_body_on_bone(NodeUpdateContext& context, const Limb& limb, const glm::mat4& to_ragdoll,
                              bool deactivate_colliders) {
  LimbBorrows borrows(context.nodes);
  auto body = borrows.try_get_component_mut<RigidBody>(limb.physical_bone);
  if (!body) return std::unexpected(body.error());
  RigidBody& rigid = **body;
  rigid.set_body_type(RigidBodyType::KinematicPositionBased);
  // The pose alone moves the body now; speed left from an active phase is cleared.
  rigid.set_lin_vel(glm::vec3(0.0f));
  rigid.set_ang_vel(glm::vec3(0.0f));
  if (deactivate_colliders) switch_limb_sensors(borrows, rigid, true);
  auto bone = borrows.try_get(limb.bone);
  if (!bone) return std::unexpected(bone.error());
  // The result is written as the body's local transform, which puts the body on the bone when its
  // parent shares the ragdoll's global transform, as for a direct child of the ragdoll.
  const glm::mat4 local = to_ragdoll * (*bone)->base().global_transform();
  Transform& transform = rigid.base.local_transform_mut();
  transform.set_position(glm::vec3(local[3]));
  transform.set_rotation(fit_rotation(glm::mat3(local)));
  return {};
}

// A root limb with neither handle nor children: nothing was set up yet.
bool limbs_unset(const Limb& root) {
  // A root with just one handle set counts as set up, so it is walked and its failure reported.
  return !root.bone.is_some() && !root.physical_bone.is_some() && root.children.empty();
}

}  // namespace ragdoll_cpp

using namespace ragdoll_cpp;

// ---- Limb -------------------------------------------------------------------------------------------

std::expected<void, PoolError> Limb::iterate_recursive(
    FunctionRef<std::expected<void, PoolError>(const Limb&)> action) const {
  // The stack holds pointers into the child lists, so the action must not add or remove limbs.
  std::vector<const Limb*> stack{this};
  while (!stack.empty()) {
    const Limb* limb = stack.back();
    stack.pop_back();
    if (auto result = action(*limb); !result) return result;
    // Pushed in reverse so that the first child is popped first: children A and B give A,
    // everything below A, then B.
    for (auto child = limb->children.rbegin(); child != limb->children.rend(); ++child) stack.push_back(&*child);
  }
  return {};
}

VisitResult Limb::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Bone", bone, visitor));
  TORVU_VISIT_TRY(torvu::visit("PhysicalBone", physical_bone, visitor));
  return torvu::visit("Children", children, visitor);
}

// ---- Ragdoll ----------------------------------------------------------------------------------------

Ragdoll Ragdoll::make_new() {
  Ragdoll ragdoll;
  ragdoll.base = BaseBuilder().with_name("Ragdoll").build_base();
  ragdoll.is_active_ = InheritableVariable<bool>(true);
  // Starts as true, so the first update of a new active ragdoll is not taken for a wake.
  ragdoll.prev_enabled_ = true;
  return ragdoll;
}

GraphNodeConstructor<Node, Graph> Ragdoll::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Ragdoll>()
      .with_group("Physics")
      .with_variant("Ragdoll", [](Graph&) { return VariantResult<Node>::owned(Node(Ragdoll::make_new())); });
}

void Ragdoll::update(NodeUpdateContext& context) {
  NodePool& nodes = context.nodes;
  const bool active = is_active_.get();
  const Handle<Node> character = character_rigid_body_.get();

  // The character's velocities go to the limbs on the update at which the ragdoll wakes.
  std::optional<ActivationVelocities> activation;
  // The velocities must be read here, before the end of this method sets them to zero.
  if (active && !prev_enabled_) {
    if (auto node = nodes.try_borrow(character)) {
      if (const RigidBody* body = (*node)->cast<RigidBody>())
        activation = ActivationVelocities{body->lin_vel(), body->ang_vel()};
    }
  }
  // Stored before the walk, so a failing walk does not hand out the velocities again.
  prev_enabled_ = active;

  const Limb& root = root_limb_.get();
  if (!limbs_unset(root)) {
    const bool deactivate = deactivate_colliders_.get();
    // The zero fallback puts each body's local position at (0, 0, 0). Only the inactive direction
    // uses this matrix.
    const glm::mat4 to_ragdoll = inverse_or(base.global_transform(), glm::mat4(0.0f));
    const auto walked = root.iterate_recursive([&](const Limb& limb) {
      return active ? place_bone_on_body(context, limb, activation, deactivate)
                    : place_body_on_bone(context, limb, to_ragdoll, deactivate);
    });
    if (walked) {
      // Forgetting the reason after a good walk lets the same failure be logged again if it
      // returns.
      reported_failure_.clear();
    } else if (std::string reason = walked.error().to_string(); reason != reported_failure_) {
      // A tree that keeps failing the same way is reported once, not at every update.
      Log::err(fmt::format("Operation failed! Reason: {}", reason));
      reported_failure_ = std::move(reason);
    }
  }

  // The character's body rides on the root limb's bone while active and is simulated otherwise.
  std::optional<glm::vec3> root_position;
  // Read after the walk, so an active ragdoll gives the bone's position from this update. Without
  // a bone the character's body is left alone.
  if (auto bone = nodes.try_borrow(root.bone)) root_position = glm::vec3((*bone)->base().global_transform()[3]);
  if (!root_position) return;
  auto node = nodes.try_borrow_mut(character);
  if (!node) return;
  RigidBody* body = (*node)->cast<RigidBody>();
  if (body == nullptr) return;
  if (active) {
    body->set_lin_vel(glm::vec3(0.0f));
    body->set_ang_vel(glm::vec3(0.0f));
    // Only the position follows the bone; the body's rotation stays.
    body->base.local_transform_mut().set_position(*root_position);
    body->set_body_type(RigidBodyType::KinematicPositionBased);
  } else {
    body->set_body_type(RigidBodyType::Dynamic);
  }
}

VisitResult Ragdoll::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("CharacterRigidBody", character_rigid_body_, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsActive", is_active_, visitor));
  TORVU_VISIT_TRY(torvu::visit("RootLimb", root_limb_, visitor));
  TORVU_VISIT_TRY(torvu::visit("DeactivateColliders", deactivate_colliders_, visitor));
  // Saved so that a ragdoll stored while inactive still notices its next wake after loading.
  return torvu::visit("PrevEnabled", prev_enabled_, visitor);
}

}  // namespace torvu
