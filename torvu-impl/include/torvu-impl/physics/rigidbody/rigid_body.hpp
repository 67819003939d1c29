#pragma once

// The scene node of one body of the 3D physics world. It keeps the body's settings; the native
// body is made at the first synchronisation, follows changed settings and queued forces, is
// teleported when the node moves, and after each step gives its pose and velocities back.
#include <atomic>
#include <deque>
#include <mutex>
#include <variant>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/physics/native_handle.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body_type.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

// What the body adds to the mass properties its colliders give it.
class RigidBodyMassPropertiesType {
 public:
  // The body's mass is added to its colliders'.
  struct Default {
    friend bool operator==(const Default&, const Default&) = default;
    TORVU_REFLECT_CASE(Default, "Default")
  };
  // A mass (the body's `mass`) with this body-local centre and principal inertia.
  struct Additional {
    glm::vec3 center_of_mass{0.0f};
    glm::vec3 principal_inertia{0.0f};
    friend bool operator==(const Additional&, const Additional&) = default;
    TORVU_REFLECT_CASE(Additional, "Additional",
                       TORVU_FIELD(center_of_mass).doc(" Local to rigidbody center of mass"),
                       TORVU_FIELD(principal_inertia).doc(" Resistance of the rigid-body wrt. the angular movements"))
  };

  std::variant<Default, Additional> value;

  RigidBodyMassPropertiesType() = default;
  RigidBodyMassPropertiesType(Default d) : value(d) {}     // NOLINT(google-explicit-constructor)
  RigidBodyMassPropertiesType(Additional a) : value(a) {}  // NOLINT(google-explicit-constructor)

  const Additional* additional() const { return std::get_if<Additional>(&value); }
  friend bool operator==(const RigidBodyMassPropertiesType&, const RigidBodyMassPropertiesType&) = default;

  // A region with u32 "Id" (0 Default, 1 Additional) and, for Additional, "CenterOfMass" and
  // "PrincipalInertia".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(RigidBodyMassPropertiesType, "torvu_impl::scene::rigidbody::RigidBodyMassPropertiesType",
                        "torvu-impl", value, reflect_doc(" Possible types of rigidbody mass properties"))
};

// A change queued for the native body, applied at the next synchronisation.
struct ApplyAction {
  struct Force {
    glm::vec3 force;
  };
  struct Torque {
    glm::vec3 torque;
  };
  struct ForceAtPoint {
    glm::vec3 force;
    glm::vec3 point;
  };
  struct Impulse {
    glm::vec3 impulse;
  };
  struct TorqueImpulse {
    glm::vec3 torque;
  };
  struct ImpulseAtPoint {
    glm::vec3 impulse;
    glm::vec3 point;
  };
  struct WakeUp {};
  struct NextTranslation {
    glm::vec3 position;
  };
  struct NextRotation {
    glm::quat rotation;
  };
  struct NextPosition {
    glm::quat rotation;
    glm::vec3 translation;
  };
  std::variant<Force, Torque, ForceAtPoint, Impulse, TorqueImpulse, ImpulseAtPoint, WakeUp, NextTranslation,
               NextRotation, NextPosition>
      value;
};

// First in, first out, behind its own mutex (taken with the 10-second deadline) so that actions
// can be queued through a shared reference. A copy starts empty.
class ActionQueue {
 public:
  ActionQueue() = default;
  ActionQueue(const ActionQueue&) {}
  ActionQueue& operator=(const ActionQueue&) { return *this; }

  void push(ApplyAction action) const;
  std::unique_lock<std::timed_mutex> lock() const;
  // With the lock held.
  std::deque<ApplyAction>& actions() const { return actions_; }
  usize len() const;
  // Read without the lock, so that an idle body's sync does not take it: every finished push is
  // seen, one still running is left to the next sync.
  bool may_hold_actions() const { return queued_.load(std::memory_order_acquire); }
  // With the lock held, once every action is taken.
  void mark_drained() const { queued_.store(false, std::memory_order_relaxed); }

 private:
  mutable std::timed_mutex mutex_;
  mutable std::deque<ApplyAction> actions_;
  mutable std::atomic<bool> queued_ = false;
};

class RigidBody final : public NodeOf<RigidBody> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("4be15a7c-3566-49c4-bba8-2f4ccc57ffed");

  Base base;

  RigidBody() = default;

  // The registry entry: group "Physics", variant "Rigid Body".
  static GraphNodeConstructor<Node, Graph> constructor();

  // ---- Properties: setters mark MODIFIED and NEED_SYNC. The velocities read back the body's.

  glm::vec3 lin_vel() const { return lin_vel_.get(); }
  void set_lin_vel(const glm::vec3& v) { lin_vel_.replace_and_mark(v); }
  glm::vec3 ang_vel() const { return ang_vel_.get(); }
  void set_ang_vel(const glm::vec3& v) { ang_vel_.replace_and_mark(v); }
  f32 lin_damping() const { return lin_damping_.get(); }
  void set_lin_damping(f32 v) { lin_damping_.replace_and_mark(v); }
  f32 ang_damping() const { return ang_damping_.get(); }
  void set_ang_damping(f32 v) { ang_damping_.replace_and_mark(v); }
  RigidBodyType body_type() const { return body_type_.get(); }
  void set_body_type(RigidBodyType v) { body_type_.replace_and_mark(v); }
  f32 mass() const { return mass_.get(); }
  void set_mass(f32 v) { mass_.replace_and_mark(v); }
  bool is_x_rotation_locked() const { return x_rotation_locked_.get(); }
  void lock_x_rotations(bool v) { x_rotation_locked_.replace_and_mark(v); }
  bool is_y_rotation_locked() const { return y_rotation_locked_.get(); }
  void lock_y_rotations(bool v) { y_rotation_locked_.replace_and_mark(v); }
  bool is_z_rotation_locked() const { return z_rotation_locked_.get(); }
  void lock_z_rotations(bool v) { z_rotation_locked_.replace_and_mark(v); }
  bool is_translation_locked() const { return translation_locked_.get(); }
  void lock_translation(bool v) { translation_locked_.replace_and_mark(v); }
  bool is_ccd_enabled() const { return ccd_enabled_.get(); }
  void enable_ccd(bool v) { ccd_enabled_.replace_and_mark(v); }
  bool is_can_sleep() const { return can_sleep_.get(); }
  void set_can_sleep(bool v) { can_sleep_.replace_and_mark(v); }
  i8 dominance() const { return dominance_.get(); }
  void set_dominance(i8 v) { dominance_.replace_and_mark(v); }
  f32 gravity_scale() const { return gravity_scale_.get(); }
  void set_gravity_scale(f32 v) { gravity_scale_.replace_and_mark(v); }
  const RigidBodyMassPropertiesType& mass_properties_type() const { return mass_properties_type_.get(); }
  void set_mass_properties_type(RigidBodyMassPropertiesType v) { mass_properties_type_.replace_and_mark(v); }

  const InheritableVariable<glm::vec3>& lin_vel_variable() const { return lin_vel_; }
  const InheritableVariable<RigidBodyType>& body_type_variable() const { return body_type_; }

  // The body's sleeping state as last read back.
  bool is_sleeping() const { return sleeping_; }
  NativeHandle native() const { return native_.get(); }

  // ---- Actions, queued for the next synchronisation.

  void apply_force(const glm::vec3& force) const { actions_.push({ApplyAction::Force{force}}); }
  void apply_torque(const glm::vec3& torque) const { actions_.push({ApplyAction::Torque{torque}}); }
  void apply_force_at_point(const glm::vec3& force, const glm::vec3& point) const {
    actions_.push({ApplyAction::ForceAtPoint{force, point}});
  }
  void apply_impulse(const glm::vec3& impulse) const { actions_.push({ApplyAction::Impulse{impulse}}); }
  void apply_torque_impulse(const glm::vec3& torque) const { actions_.push({ApplyAction::TorqueImpulse{torque}}); }
  void apply_impulse_at_point(const glm::vec3& impulse, const glm::vec3& point) const {
    actions_.push({ApplyAction::ImpulseAtPoint{impulse, point}});
  }
  void wake_up() const { actions_.push({ApplyAction::WakeUp{}}); }
  void set_next_kinematic_translation(const glm::vec3& position) const {
    actions_.push({ApplyAction::NextTranslation{position}});
  }
  void set_next_kinematic_rotation(const glm::quat& rotation) const {
    actions_.push({ApplyAction::NextRotation{rotation}});
  }
  void set_next_kinematic_position(const glm::quat& rotation, const glm::vec3& translation) const {
    actions_.push({ApplyAction::NextPosition{rotation, translation}});
  }
  usize pending_actions() const { return actions_.len(); }

  // ---- Node operations.

  void on_removed_from_graph(Graph& graph) override;
  void sync_native(Handle<Node> self, NativeSyncContext& context) override;
  void on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) override;
  void update(NodeUpdateContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  // "Base", then the fifteen properties from "LinVel" to "MassPropertiesType"; an unreadable
  // "MassPropertiesType" is ignored (older files have none).
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      RigidBody, "torvu_impl::scene::rigidbody::RigidBody", "torvu-impl",
      reflect_doc(" Rigid body is a physics entity that responsible for the dynamics and kinematics of the "
                  "solid. Use this node when you need to simulate real-world physics in your game.\n\n # "
                  "Sleeping\n\n Rigid body that does not move for some time will go asleep. This means "
                  "that the body will not move unless it is woken up by some other moving body. This "
                  "feature allows to save CPU resources."),
      reflect_derived<Node>(), TORVU_FIELD(base), TORVU_FIELD_NAMED("lin_vel", lin_vel_).setter(),
      TORVU_FIELD_NAMED("ang_vel", ang_vel_).setter(),
      TORVU_FIELD_NAMED("lin_damping", lin_damping_).setter(),
      TORVU_FIELD_NAMED("ang_damping", ang_damping_).setter(),
      TORVU_FIELD_NAMED("body_type", body_type_).setter(),
      TORVU_FIELD_NAMED("mass", mass_).min(0.0).step(0.05).setter(),
      TORVU_FIELD_NAMED("x_rotation_locked", x_rotation_locked_).setter(),
      TORVU_FIELD_NAMED("y_rotation_locked", y_rotation_locked_).setter(),
      TORVU_FIELD_NAMED("z_rotation_locked", z_rotation_locked_).setter(),
      TORVU_FIELD_NAMED("translation_locked", translation_locked_).setter(),
      TORVU_FIELD_NAMED("ccd_enabled", ccd_enabled_).setter(),
      TORVU_FIELD_NAMED("can_sleep", can_sleep_).setter(),
      TORVU_FIELD_NAMED("dominance", dominance_).setter(),
      TORVU_FIELD_NAMED("gravity_scale", gravity_scale_).setter(),
      TORVU_FIELD_NAMED("mass_properties_type", mass_properties_type_).setter())

 private:
  friend class RigidBodyBuilder;

  InheritableVariable<glm::vec3> lin_vel_{glm::vec3(0.0f)};
  InheritableVariable<glm::vec3> ang_vel_{glm::vec3(0.0f)};
  InheritableVariable<f32> lin_damping_{0.0f};
  InheritableVariable<f32> ang_damping_{0.0f};
  InheritableVariable<RigidBodyType> body_type_{RigidBodyType::Dynamic};
  InheritableVariable<f32> mass_{1.0f};
  InheritableVariable<bool> x_rotation_locked_{false};
  InheritableVariable<bool> y_rotation_locked_{false};
  InheritableVariable<bool> z_rotation_locked_{false};
  InheritableVariable<bool> translation_locked_{false};
  InheritableVariable<bool> ccd_enabled_{false};
  InheritableVariable<bool> can_sleep_{true};
  InheritableVariable<i8> dominance_{0};
  InheritableVariable<f32> gravity_scale_{1.0f};
  InheritableVariable<RigidBodyMassPropertiesType> mass_properties_type_;
  NativeHandleCell native_;
  ActionQueue actions_;
  // Set when a force or torque was added, so that the next synchronisation clears the body's
  // accumulated ones first.
  mutable bool reset_forces_ = false;
  mutable bool sleeping_ = false;
};

class RigidBodyBuilder {
 public:
  explicit RigidBodyBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

  RigidBodyBuilder&& with_body_type(RigidBodyType v) && { return set(body_type_, v); }
  RigidBodyBuilder&& with_mass(f32 v) && { return set(mass_, v); }
  RigidBodyBuilder&& with_lin_vel(const glm::vec3& v) && { return set(lin_vel_, v); }
  RigidBodyBuilder&& with_ang_vel(const glm::vec3& v) && { return set(ang_vel_, v); }
  RigidBodyBuilder&& with_lin_damping(f32 v) && { return set(lin_damping_, v); }
  RigidBodyBuilder&& with_ang_damping(f32 v) && { return set(ang_damping_, v); }
  RigidBodyBuilder&& with_x_rotation_locked(bool v) && { return set(x_rotation_locked_, v); }
  RigidBodyBuilder&& with_y_rotation_locked(bool v) && { return set(y_rotation_locked_, v); }
  RigidBodyBuilder&& with_z_rotation_locked(bool v) && { return set(z_rotation_locked_, v); }
  RigidBodyBuilder&& with_translation_locked(bool v) && { return set(translation_locked_, v); }
  RigidBodyBuilder&& with_ccd_enabled(bool v) && { return set(ccd_enabled_, v); }
  RigidBodyBuilder&& with_can_sleep(bool v) && { return set(can_sleep_, v); }
  RigidBodyBuilder&& with_sleeping(bool v) && { return set(sleeping_, v); }
  RigidBodyBuilder&& with_dominance(i8 v) && { return set(dominance_, v); }
  RigidBodyBuilder&& with_gravity_scale(f32 v) && { return set(gravity_scale_, v); }
  RigidBodyBuilder&& with_mass_properties_type(RigidBodyMassPropertiesType v) && {
    return set(mass_properties_type_, std::move(v));
  }

  // Every property MODIFIED, no native body, no queued action.
  RigidBody build_node() &&;
  // Added at the handle the graph's pool hands out next, under the root.
  Handle<Node> build(Graph& graph) &&;

 private:
  template <class T, class V>
  RigidBodyBuilder&& set(T& field, V value) {
    field = std::move(value);
    return std::move(*this);
  }

  BaseBuilder base_builder_;
  glm::vec3 lin_vel_{0.0f};
  glm::vec3 ang_vel_{0.0f};
  f32 lin_damping_ = 0.0f;
  f32 ang_damping_ = 0.0f;
  RigidBodyType body_type_ = RigidBodyType::Dynamic;
  f32 mass_ = 1.0f;
  bool x_rotation_locked_ = false;
  bool y_rotation_locked_ = false;
  bool z_rotation_locked_ = false;
  bool translation_locked_ = false;
  bool ccd_enabled_ = false;
  bool can_sleep_ = true;
  bool sleeping_ = false;
  i8 dominance_ = 0;
  f32 gravity_scale_ = 1.0f;
  RigidBodyMassPropertiesType mass_properties_type_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (physics/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(RigidBody)

}  // namespace torvu
