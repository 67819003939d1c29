#pragma once

// The 2D rigid-body node: one body of the graph's 2D physics world, moving in the XY plane with
// one rotation angle. It keeps the body's settings as inheritable properties, creates the native
// body at its first synchronisation, pushes changed settings and queued actions into it before
// each step, is teleported when moved, and writes the body's pose and velocities back after the
// step. Its 2D collider children give the body its shape.
#include <deque>
#include <mutex>
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/visitor/field.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/physics/native_handle.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body_type.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu::dim2 {

// A native handle that copies of its owner do not take: a copied node makes its own native
// object.
class NativeSlot {
 public:
  NativeSlot() = default;
  NativeSlot(const NativeSlot&) {}
  NativeSlot& operator=(const NativeSlot&) {
    handle_ = NativeHandle::invalid();
    return *this;
  }
  NativeSlot(NativeSlot&& other) noexcept : handle_(std::exchange(other.handle_, NativeHandle::invalid())) {}
  NativeSlot& operator=(NativeSlot&& other) noexcept {
    handle_ = std::exchange(other.handle_, NativeHandle::invalid());
    return *this;
  }

  NativeHandle get() const { return handle_; }
  void set(NativeHandle handle) { handle_ = handle; }
  NativeHandle take() { return std::exchange(handle_, NativeHandle::invalid()); }

 private:
  NativeHandle handle_;
};

// What game code asks of a body between two synchronisations. The tag order is fixed.
struct ApplyAction {
  struct Force {
    glm::vec2 force{0.0f};
  };
  struct Torque {
    f32 torque = 0.0f;
  };
  struct ForceAtPoint {
    glm::vec2 force{0.0f};
    glm::vec2 point{0.0f};
  };
  struct Impulse {
    glm::vec2 impulse{0.0f};
  };
  struct TorqueImpulse {
    f32 torque_impulse = 0.0f;
  };
  struct ImpulseAtPoint {
    glm::vec2 impulse{0.0f};
    glm::vec2 point{0.0f};
  };
  struct WakeUp {};
  struct NextTranslation {
    glm::vec2 translation{0.0f};
  };
  struct NextRotation {
    UnitComplex rotation;
  };
  struct NextPosition {
    UnitComplex rotation;
    glm::vec2 translation{0.0f};
  };
  using Value = std::variant<Force, Torque, ForceAtPoint, Impulse, TorqueImpulse, ImpulseAtPoint, WakeUp,
                             NextTranslation, NextRotation, NextPosition>;
  Value value;
};

// The queue of pending actions behind its own lock, so that actions can be queued through a
// shared reference. A copy starts empty.
class ActionQueue {
 public:
  ActionQueue() = default;
  ActionQueue(const ActionQueue&) {}
  ActionQueue& operator=(const ActionQueue&) { return *this; }
  ActionQueue(ActionQueue&& other) noexcept;
  ActionQueue& operator=(ActionQueue&& other) noexcept;

  // Under the 10-second lock.
  void push(ApplyAction action) const;
  bool empty() const;
  usize size() const;

  std::timed_mutex& mutex() const { return mutex_; }
  // Only with `mutex()` held.
  std::deque<ApplyAction>& locked_queue() const { return queue_; }

 private:
  mutable std::timed_mutex mutex_;
  mutable std::deque<ApplyAction> queue_;
};

class RigidBody final : public NodeOf<RigidBody> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("0b242335-75a4-4c65-9685-3e82a8979047");

  Base base;

  // Dynamic with mass 1, gravity scale 1, able to sleep, everything else zero or off; every
  // property MODIFIED.
  RigidBody() = default;

  // The registry entry: the default body, group "Physics 2D", variant "Rigid Body".
  static GraphNodeConstructor<Node, Graph> constructor();

  // ---- Properties: a setter marks the value MODIFIED and NEED_SYNC --------------------------------

  glm::vec2 lin_vel() const { return lin_vel_.get(); }
  void set_lin_vel(glm::vec2 velocity) { lin_vel_.replace_and_mark(velocity); }
  f32 ang_vel() const { return ang_vel_.get(); }
  void set_ang_vel(f32 velocity) { ang_vel_.replace_and_mark(velocity); }
  f32 lin_damping() const { return lin_damping_.get(); }
  void set_lin_damping(f32 damping) { lin_damping_.replace_and_mark(damping); }
  f32 ang_damping() const { return ang_damping_.get(); }
  void set_ang_damping(f32 damping) { ang_damping_.replace_and_mark(damping); }
  RigidBodyType body_type() const { return body_type_.get(); }
  void set_body_type(RigidBodyType type) { body_type_.replace_and_mark(type); }
  f32 mass() const { return mass_.get(); }
  void set_mass(f32 mass) { mass_.replace_and_mark(mass); }
  bool is_rotation_locked() const { return rotation_locked_.get(); }
  void lock_rotations(bool locked) { rotation_locked_.replace_and_mark(locked); }
  bool is_translation_locked() const { return translation_locked_.get(); }
  void lock_translation(bool locked) { translation_locked_.replace_and_mark(locked); }
  bool is_ccd_enabled() const { return ccd_enabled_.get(); }
  void enable_ccd(bool enabled) { ccd_enabled_.replace_and_mark(enabled); }
  bool is_can_sleep() const { return can_sleep_.get(); }
  void set_can_sleep(bool can_sleep) { can_sleep_.replace_and_mark(can_sleep); }
  i8 dominance() const { return dominance_.get(); }
  void set_dominance(i8 dominance) { dominance_.replace_and_mark(dominance); }
  f32 gravity_scale() const { return gravity_scale_.get(); }
  void set_gravity_scale(f32 scale) { gravity_scale_.replace_and_mark(scale); }

  // The flags of every property, for checks of what still waits for synchronisation.
  VariableFlags lin_vel_flags() const { return lin_vel_.flags(); }
  VariableFlags ang_vel_flags() const { return ang_vel_.flags(); }

  // The body's sleeping state as last read back.
  bool is_sleeping() const { return sleeping_; }
  NativeHandle native() const { return native_.get(); }
  bool has_pending_force_reset() const { return reset_forces_; }
  usize pending_action_count() const { return actions_.size(); }

  // ---- Actions: queued, applied at the next synchronisation --------------------------------------

  void apply_force(glm::vec2 force) const { actions_.push({ApplyAction::Force{force}}); }
  void apply_torque(f32 torque) const { actions_.push({ApplyAction::Torque{torque}}); }
  void apply_force_at_point(glm::vec2 force, glm::vec2 point) const {
    actions_.push({ApplyAction::ForceAtPoint{force, point}});
  }
  void apply_impulse(glm::vec2 impulse) const { actions_.push({ApplyAction::Impulse{impulse}}); }
  void apply_torque_impulse(f32 impulse) const { actions_.push({ApplyAction::TorqueImpulse{impulse}}); }
  void apply_impulse_at_point(glm::vec2 impulse, glm::vec2 point) const {
    actions_.push({ApplyAction::ImpulseAtPoint{impulse, point}});
  }
  void wake_up() const { actions_.push({ApplyAction::WakeUp{}}); }
  void set_next_kinematic_translation(glm::vec2 translation) const {
    actions_.push({ApplyAction::NextTranslation{translation}});
  }
  void set_next_kinematic_rotation(UnitComplex rotation) const { actions_.push({ApplyAction::NextRotation{rotation}}); }
  void set_next_kinematic_position(UnitComplex rotation, glm::vec2 translation) const {
    actions_.push({ApplyAction::NextPosition{rotation, translation}});
  }

  // ---- Node interface -----------------------------------------------------------------------------

  void on_removed_from_graph(Graph& graph) override;
  void sync_native(Handle<Node> self, NativeSyncContext& context) override;
  void on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) override;
  void update(NodeUpdateContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  // "Base", then the twelve properties; the first entry that cannot be read ends the loading.
  VisitResult visit(std::string_view name, Visitor& visitor) override { return visit_fields(name, *this, visitor); }
  std::string debug(bool = false) const { return "RigidBody"; }

  TORVU_REFLECT(
      RigidBody, "torvu_impl::scene::dim2::rigidbody::RigidBody", "torvu-impl",
      reflect_doc(" Rigid body is a physics entity that responsible for the dynamics and kinematics of the solid. "
                  "Use this node when you need to simulate real-world physics in your game.\n\n # Sleeping\n\n "
                  "Rigid body that does not move for some time will go asleep. This means that the body will not "
                  "move unless it is woken up by some other moving body. This feature allows to save CPU "
                  "resources."),
      reflect_derived<Node>(), TORVU_FIELD(base).saved_as("Base"),
      TORVU_FIELD_NAMED("lin_vel", lin_vel_).saved_as("LinVel").setter(),
      TORVU_FIELD_NAMED("ang_vel", ang_vel_).saved_as("AngVel").setter(),
      TORVU_FIELD_NAMED("lin_damping", lin_damping_).saved_as("LinDamping").setter(),
      TORVU_FIELD_NAMED("ang_damping", ang_damping_).saved_as("AngDamping").setter(),
      TORVU_FIELD_NAMED("body_type", body_type_).saved_as("BodyType").setter(),
      TORVU_FIELD_NAMED("mass", mass_).min(0.0).step(0.05).saved_as("Mass").setter(),
      TORVU_FIELD_NAMED("rotation_locked", rotation_locked_).saved_as("RotationLocked").setter(),
      TORVU_FIELD_NAMED("translation_locked", translation_locked_).saved_as("TranslationLocked").setter(),
      TORVU_FIELD_NAMED("ccd_enabled", ccd_enabled_).saved_as("CcdEnabled").setter(),
      TORVU_FIELD_NAMED("can_sleep", can_sleep_).saved_as("CanSleep").setter(),
      TORVU_FIELD_NAMED("dominance", dominance_).saved_as("Dominance").setter(),
      TORVU_FIELD_NAMED("gravity_scale", gravity_scale_).saved_as("GravityScale").setter())

 private:
  friend class RigidBodyBuilder;

  InheritableVariable<glm::vec2> lin_vel_{glm::vec2(0.0f)};
  InheritableVariable<f32> ang_vel_{0.0f};
  InheritableVariable<f32> lin_damping_{0.0f};
  InheritableVariable<f32> ang_damping_{0.0f};
  InheritableVariable<RigidBodyType> body_type_{RigidBodyType::Dynamic};
  InheritableVariable<f32> mass_{1.0f};
  InheritableVariable<bool> rotation_locked_{false};
  InheritableVariable<bool> translation_locked_{false};
  InheritableVariable<bool> ccd_enabled_{false};
  InheritableVariable<bool> can_sleep_{true};
  InheritableVariable<i8> dominance_{0};
  InheritableVariable<f32> gravity_scale_{1.0f};

  NativeSlot native_;
  ActionQueue actions_;
  bool reset_forces_ = false;
  bool sleeping_ = false;
};

class RigidBodyBuilder {
 public:
  explicit RigidBodyBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

  RigidBodyBuilder& with_lin_vel(glm::vec2 v) { return set(lin_vel_, v); }
  RigidBodyBuilder& with_ang_vel(f32 v) { return set(ang_vel_, v); }
  RigidBodyBuilder& with_lin_damping(f32 v) { return set(lin_damping_, v); }
  RigidBodyBuilder& with_ang_damping(f32 v) { return set(ang_damping_, v); }
  RigidBodyBuilder& with_body_type(RigidBodyType v) { return set(body_type_, v); }
  RigidBodyBuilder& with_mass(f32 v) { return set(mass_, v); }
  RigidBodyBuilder& with_rotation_locked(bool v) { return set(rotation_locked_, v); }
  RigidBodyBuilder& with_translation_locked(bool v) { return set(translation_locked_, v); }
  RigidBodyBuilder& with_ccd_enabled(bool v) { return set(ccd_enabled_, v); }
  RigidBodyBuilder& with_can_sleep(bool v) { return set(can_sleep_, v); }
  RigidBodyBuilder& with_dominance(i8 v) { return set(dominance_, v); }
  RigidBodyBuilder& with_gravity_scale(f32 v) { return set(gravity_scale_, v); }
  RigidBodyBuilder& with_sleeping(bool v) { return set(sleeping_, v); }

  // Every property MODIFIED, no native body, no actions.
  RigidBody build_node() &&;
  // The node at the pool's next free handle, linked under the root.
  Handle<Node> build(Graph& graph) &&;

 private:
  template <class T>
  RigidBodyBuilder& set(T& field, T value) {
    field = std::move(value);
    return *this;
  }

  BaseBuilder base_builder_;
  glm::vec2 lin_vel_{0.0f};
  f32 ang_vel_ = 0.0f;
  f32 lin_damping_ = 0.0f;
  f32 ang_damping_ = 0.0f;
  RigidBodyType body_type_ = RigidBodyType::Dynamic;
  f32 mass_ = 1.0f;
  bool rotation_locked_ = false;
  bool translation_locked_ = false;
  bool ccd_enabled_ = false;
  bool can_sleep_ = true;
  i8 dominance_ = 0;
  f32 gravity_scale_ = 1.0f;
  bool sleeping_ = false;
};

}  // namespace torvu::dim2

namespace torvu {

// Built once, in the library (physics/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(dim2::RigidBody)

}  // namespace torvu
