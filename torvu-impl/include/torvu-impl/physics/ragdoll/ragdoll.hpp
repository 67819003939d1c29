#pragma once

// The ragdoll node: couples the bones of a skeleton with one rigid body per limb (the limbs are
// linked by joint nodes of their own). Inactive, the animated bones drive kinematic limb bodies;
// active, the simulated limb bodies drive the bones, and the character's own body, when set, is
// dragged along with the root limb.
#include <expected>
#include <string>
#include <vector>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/pool/pool_error.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

// One limb of the tree: the bone it moves or follows, its rigid body, and the limbs hanging from
// it.
struct Limb {
  Handle<Node> bone;
  Handle<Node> physical_bone;
  std::vector<Limb> children;

  friend bool operator==(const Limb&, const Limb&) = default;

  // The limb, then each child in order, depth first; the first failure stops the walk and is
  // returned. The walk keeps its own stack, so a deep tree cannot exhaust the thread's.
  std::expected<void, PoolError> iterate_recursive(
      FunctionRef<std::expected<void, PoolError>(const Limb&)> action) const;

  // "Bone", "PhysicalBone" and the list "Children"; reading replaces the children.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(Limb, "torvu_impl::scene::ragdoll::Limb", "torvu-impl",
                reflect_doc(" A part of ragdoll, that has a physical rigid body, a bone and zero or more children "
                            "limbs. Multiple limbs together forms a ragdoll."),
                TORVU_FIELD(bone).doc(" A handle of a scene node, that is used as a bone in some other scene node "
                                      "(mesh)."),
                TORVU_FIELD(physical_bone).doc(" A handle to a rigid body scene node."),
                TORVU_FIELD(children).doc(" A set of children limbs."))
};

class Ragdoll final : public NodeOf<Ragdoll> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("f4441683-dcef-472d-9d7d-4adca4579107");

  Base base;

  // What scene loading starts from: the default `Base`, inactive and not active before.
  Ragdoll() = default;
  // What the creation menu makes: named "Ragdoll", active.
  static Ragdoll make_new();

  // The registry entry: group "Physics", variant "Ragdoll".
  static GraphNodeConstructor<Node, Graph> constructor();

  // ---- Properties: setters mark MODIFIED and NEED_SYNC -------------------------------------------

  Handle<Node> character_rigid_body() const { return character_rigid_body_.get(); }
  void set_character_rigid_body(Handle<Node> body) { character_rigid_body_.replace_and_mark(body); }
  bool is_active() const { return is_active_.get(); }
  void set_active(bool active) { is_active_.replace_and_mark(active); }
  const Limb& root_limb() const { return root_limb_.get(); }
  void set_root_limb(Limb limb) { root_limb_.replace_and_mark(std::move(limb)); }
  bool is_deactivate_colliders() const { return deactivate_colliders_.get(); }
  void set_deactivate_colliders(bool deactivate) { deactivate_colliders_.replace_and_mark(deactivate); }

  // The mode at the previous update.
  bool prev_enabled() const { return prev_enabled_; }

  // ---- Node interface -------------------------------------------------------------------------

  void update(NodeUpdateContext& context) override;

  // "Base", "CharacterRigidBody", "IsActive", "RootLimb", "DeactivateColliders" (inheritable),
  // then the plain bool "PrevEnabled".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Ragdoll, "torvu_impl::scene::ragdoll::Ragdoll", "torvu-impl",
                reflect_doc(" Ragdoll is a set of rigid bodies linked with various joints, which can control a set "
                            "of bones of a mesh. Ragdolls are used mostly for body physics.\n\n # How to create\n\n "
                            "Usually, bodies have quite complex hierarchy of bones and total count of the bones "
                            "could be 30+. Manual creation of such ragdoll is very tedious and counterproductive. "
                            "That's why the best way to create a ragdoll is to use the editor, and the ragdoll "
                            "wizard."),
                reflect_derived<Node>(), TORVU_FIELD(base),
                TORVU_FIELD_NAMED("character_rigid_body", character_rigid_body_)
                    .doc(" A handle to a main rigid body of the character to which this ragdoll belongs to. If "
                         "set, the ragdoll will take control over the collider and will move it together with the "
                         "root limb."),
                TORVU_FIELD_NAMED("is_active", is_active_)
                    .doc(" A flag, that defines whether the ragdoll is active or not. Active ragdoll enables limb "
                         "rigid bodies and takes control over `character_rigid_body` (if set)."),
                TORVU_FIELD_NAMED("root_limb", root_limb_)
                    .doc(" Root limb of the ragdoll. Usually it is hips of the body and rest of the limbs are "
                         "forming the rest of the hierarchy."),
                TORVU_FIELD_NAMED("deactivate_colliders", deactivate_colliders_)
                    .doc(" A flag, that defines whether the ragdoll will deactivate colliders when it is not "
                         "active or not. This option could be useful if you want to disable physics of limbs "
                         "while the ragdoll is active."))

 private:
  InheritableVariable<Handle<Node>> character_rigid_body_{Handle<Node>()};
  InheritableVariable<bool> is_active_{false};
  InheritableVariable<Limb> root_limb_{Limb{}};
  InheritableVariable<bool> deactivate_colliders_{false};
  bool prev_enabled_ = false;
  // The last failure logged, so that a limb tree that keeps failing the same way is reported
  // once; cleared by a walk that succeeds. Not saved.
  std::string reported_failure_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (physics/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Ragdoll)

}  // namespace torvu
