#pragma once

// The 3D joint node: ties two rigid-body nodes together through one joint of the graph's 3D
// world. The joint node's own placement is the anchor: where it sits when the anchor frames are
// computed is where the two bodies stay connected. The frames are computed once, cached, saved
// with the scene, and recomputed only after the node moved while `auto_rebind` is set.
#include <optional>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/visitor/cell.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/physics/joint/joint_params.hpp"
#include "torvu-impl/physics/native_handle.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

class Joint final : public NodeOf<Joint> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("439d48f5-e3a3-4255-aa08-353c1ca42e3b");

  Base base;

  // A ball joint without bodies and without motor, contacts enabled, re-anchored when moved;
  // every property MODIFIED.
  Joint() = default;

  // The registry entry: the default joint, group "Physics", variants "Revolute Joint",
  // "Ball Joint", "Prismatic Joint" and "Fixed Joint".
  static GraphNodeConstructor<Node, Graph> constructor();

  // ---- Properties: a setter marks the value MODIFIED and NEED_SYNC ------------------------------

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
  bool is_auto_rebind() const { return auto_rebind_.get(); }
  void set_auto_rebind(bool enabled) { auto_rebind_.replace_and_mark(enabled); }

  VariableFlags params_flags() const { return params_.flags(); }
  VariableFlags motor_params_flags() const { return motor_params_.flags(); }
  VariableFlags body1_flags() const { return body1_.flags(); }
  VariableFlags body2_flags() const { return body2_.flags(); }

  // The cached anchor frames, if any.
  std::optional<JointLocalFrames> local_frames() const;
  NativeHandle native() const { return native_.get(); }

  // ---- Node interface ---------------------------------------------------------------------------

  void on_removed_from_graph(Graph& graph) override;
  void sync_native(Handle<Node> self, NativeSyncContext& context) override;
  void on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  // "Base", the six properties, then "LocalFrames" (IsSome and Data), whose failure on reading
  // leaves the frames absent.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      Joint, "torvu_impl::scene::joint::Joint", "torvu-impl",
      reflect_doc(" Joint is used to restrict motion of two rigid bodies. There are numerous examples of "
                  "joints in real life: door hinge, ball joints in human arms, etc."),
      reflect_derived<Node>(), TORVU_FIELD(base), TORVU_FIELD_NAMED("params", params_).setter(),
      TORVU_FIELD_NAMED("motor_params", motor_params_).setter(), TORVU_FIELD_NAMED("body1", body1_).setter(),
      TORVU_FIELD_NAMED("body2", body2_).setter(),
      TORVU_FIELD_NAMED("contacts_enabled", contacts_enabled_).setter(),
      TORVU_FIELD_NAMED("auto_rebind", auto_rebind_).setter())

 private:
  friend class JointBuilder;

  InheritableVariable<JointParams> params_{JointParams()};
  InheritableVariable<JointMotorParams> motor_params_{JointMotorParams()};
  InheritableVariable<Handle<Node>> body1_{Handle<Node>()};
  InheritableVariable<Handle<Node>> body2_{Handle<Node>()};
  InheritableVariable<bool> contacts_enabled_{true};
  InheritableVariable<bool> auto_rebind_{true};
  RefCell<std::optional<JointLocalFrames>> local_frames_;
  NativeHandleCell native_;
  // Whether the global transform the node holds was computed in a graph. A loaded node holds
  // none yet, and its first placement is no move: the saved frames stay.
  bool placed_ = false;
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
  JointBuilder& with_auto_rebind(bool enabled) {
    auto_rebind_ = enabled;
    return *this;
  }

  // The six properties MODIFIED only (none waits to be pushed), no frames, no native joint.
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
  bool auto_rebind_ = true;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (physics/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Joint)

}  // namespace torvu
