/*
 * Moves bones by a blended pose: on update the node follows its handle to an animation player,
 * lets its machine turn that player's animations into one pose and writes the pose to the nodes it
 * names. The player owns the animations and the machine keeps the playing state, so an update
 * without a valid player does nothing. Update also turns off the player's own playback, as
 * otherwise both would write poses to the same nodes.
 */
#include "torvu-impl/scene/animation/absm.hpp"

#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu {

std::optional<AnyRef> AnimationBlendingStateMachine::query_component_ref(TypeId type) const {
  // The types compared are the InheritableVariable wrappers, not the values inside, so a query for
  // a bare NodeMachine falls through to NodeOf.
  if (type == TypeId::of<InheritableVariable<NodeMachine>>()) return AnyRef{&machine, type};
  if (type == TypeId::of<InheritableVariable<Handle<Node>>>()) return AnyRef{&animation_player, type};
  return NodeOf::query_component_ref(type);
}

std::optional<AnyMut> AnimationBlendingStateMachine::query_component_mut(TypeId type) {
  if (type == TypeId::of<InheritableVariable<NodeMachine>>()) return AnyMut{&machine, type};
  if (type == TypeId::of<InheritableVariable<Handle<Node>>>()) return AnyMut{&animation_player, type};
  return NodeOf::query_component_mut(type);
}

void AnimationBlendingStateMachine::update(NodeUpdateContext& context) {
  // The handle is looked up again on each update: if the player is gone, the update ends here and
  // the machine does not advance for that tick.
  auto found = context.nodes.try_borrow_mut(animation_player.get());
  if (!found) return;
  AnimationPlayer* player = ComponentProvider<Node>::query_component_mut<AnimationPlayer>(**found);
  if (player == nullptr) return;
  // The machine alone moves the player's animations from now on.
  player->auto_apply = false;
  // Time positions and layer states move as the machine plays: not an edit a prefab instance
  // should start to keep as its own.
  const AnimationPose<Handle<Node>>& pose =
      machine.get_value_mut_silent().evaluate_pose(player->animations.get_value_mut_silent(), context.dt);
  apply_animation_pose(context.nodes, pose);
}

std::expected<void, std::string> AnimationBlendingStateMachine::validate(const Scene& scene) const {
  // Tests the same two things that update needs, a handle that resolves and a node that yields an
  // AnimationPlayer, so an error here means that update would return early.
  if (auto node = scene.graph.try_get_node(animation_player.get());
      node && ComponentProvider<Node>::query_component_ref<AnimationPlayer>(**node) != nullptr)
    return {};
  return std::unexpected(
      std::string("Animation player is not set or invalid! Animation blending state machine won't operate! "
                  "Set the animation "
                  "player handle in the Inspector."));
}

GraphNodeConstructor<Node, Graph> AnimationBlendingStateMachine::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<AnimationBlendingStateMachine>()
      .with_group("Animation")
      .with_variant("Animation Blending State Machine", [](Graph&) {
        return VariantResult<Node>::owned(
            AnimationBlendingStateMachineBuilder(BaseBuilder().with_name("Animation Blending State Machine"))
                .build_node());
      });
}

VisitResult AnimationBlendingStateMachine::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("Machine", machine, visitor));
  return torvu::visit("AnimationPlayer", animation_player, visitor);
}

AnimationBlendingStateMachineBuilder::AnimationBlendingStateMachineBuilder(BaseBuilder base_builder)
    : base_builder_(std::move(base_builder)) {}

Node AnimationBlendingStateMachineBuilder::build_node() && {
  // The base and the machine are moved out of the builder, hence the rvalue qualifier: a second
  // build would start from moved-from parts.
  AnimationBlendingStateMachine node(std::move(base_builder_).build_base());
  node.machine = InheritableVariable<NodeMachine>(std::move(machine_));
  node.animation_player = InheritableVariable<Handle<Node>>(animation_player_);
  return Node(std::move(node));
}

Handle<Node> AnimationBlendingStateMachineBuilder::build(Graph& graph) && {
  return graph.add_node(std::move(*this).build_node());
}

}  // namespace torvu
