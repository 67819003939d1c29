#pragma once

// The animation player node: the animations of a model (or of any part of a scene), each track
// bound to a node of the same graph. Copies of the player (prefab instances) get their track
// targets remapped to the copied nodes like every other node handle.
#include "torvu-animation/animation.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

class Graph;

using NodeAnimation = Animation<Handle<Node>>;
using NodeAnimationContainer = AnimationContainer<Handle<Node>>;

// Made once, with their tables, in the library (scene/animation/animation_instances.cpp).
TORVU_EXTERN_ANIMATIONS(Handle<Node>)

class AnimationPlayer final : public NodeOf<AnimationPlayer> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("44d1c94e-354f-4f9a-b918-9d31c28aa16a");

  Base base;
  InheritableVariable<NodeAnimationContainer> animations;
  // Off: the player leaves its animations to a controller (a state machine).
  bool auto_apply = true;

  AnimationPlayer() = default;
  explicit AnimationPlayer(Base b) : base(std::move(b)) {}

  // The registry entry: a default player, group "Animation", and the variant "Animation Player".
  static GraphNodeConstructor<Node, Graph> constructor();

  // For its own type, the inheritable container (so a state machine can reach any node's
  // animations) and the `auto_apply` flag.
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;

  // With `auto_apply`: every enabled animation is ticked by the step (its pose holds the values
  // at the time position before the advance) and its pose is written to the bound nodes; later
  // animations win over earlier ones on the same property.
  void update(NodeUpdateContext& context) override;

  // "Base", "Animations" (inheritable) and "AutoApply".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(AnimationPlayer, "torvu_impl::scene::animation::AnimationPlayer", "torvu-impl",
                reflect_doc(" A node that holds animations of the nodes of its graph."),
                reflect_derived<Node>(), TORVU_FIELD(base), TORVU_FIELD(animations), TORVU_FIELD(auto_apply))
};

// Writes one sampled value into a node: position, rotation and scale into the local transform,
// a property through its reflection path, converted to the binding's value type. A value of
// another shape, a path that leads nowhere and a property of another type are logged at ERROR
// level and left out.
void apply_track_value(Node& node, const ValueBinding& binding, const TrackValue& value);
// The same for a node of the pool; a target that is not in it is left alone.
void apply_track_value(NodePool& nodes, Handle<Node> target, const ValueBinding& binding,
                       const TrackValue& value);
// Every value of the list, in order; a failed one does not stop the others.
void apply_bound_values(const BoundValueCollection& values, Node& node);

// Every node of the pose gets its values. The empty handle (a retargeting that failed) is logged
// at ERROR level; a node that is no longer there is skipped in silence.
void apply_animation_pose(NodePool& nodes, const AnimationPose<Handle<Node>>& pose);

// Builds a player: no animations, `auto_apply` on.
class AnimationPlayerBuilder {
 public:
  explicit AnimationPlayerBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

  AnimationPlayerBuilder& with_animations(NodeAnimationContainer animations) & {
    animations_ = std::move(animations);
    return *this;
  }
  AnimationPlayerBuilder&& with_animations(NodeAnimationContainer animations) && {
    return std::move(with_animations(std::move(animations)));
  }
  AnimationPlayerBuilder& with_auto_apply(bool auto_apply) & {
    auto_apply_ = auto_apply;
    return *this;
  }
  AnimationPlayerBuilder&& with_auto_apply(bool auto_apply) && {
    return std::move(with_auto_apply(auto_apply));
  }

  Node build_node() &&;
  // Added to `graph` at its next free handle, under the root.
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  NodeAnimationContainer animations_;
  bool auto_apply_ = true;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(AnimationPlayer)

}  // namespace torvu
