#include "torvu-impl/scene/animation/animation_player.hpp"

#include "torvu-impl/scene/graph.hpp"

namespace torvu {

void apply_track_value(NodePool& nodes, Handle<Node> target, const ValueBinding& binding,
                       const TrackValue& value) {
  auto found = nodes.try_borrow_mut(target);
  if (!found) return;
  Node& node = **found;
  switch (binding.id()) {
    case 0:
      if (const auto* v = std::get_if<glm::vec3>(&value))
        node->base_mut().local_transform_mut().set_position(*v);
      return;
    case 1:
      if (const auto* v = std::get_if<glm::vec3>(&value))
        node->base_mut().local_transform_mut().set_scale(*v);
      return;
    case 2:
      if (const auto* q = std::get_if<glm::quat>(&value))
        node->base_mut().local_transform_mut().set_rotation(*q);
      return;
    default:
      break;
  }
  const ValueBinding::Property* property = binding.as_property();
  if (property == nullptr) return;
  BoundValue{binding, value}.apply_to_object(node->reflect_mut(), property->name.as_str(), property->value_type);
}

void apply_animation_pose(NodePool& nodes, const AnimationPose<Handle<Node>>& pose) {
  for (const NodePose<Handle<Node>>& node_pose : pose.poses()) {
    for (const BoundValue& bound : node_pose.values.values)
      apply_track_value(nodes, node_pose.node, bound.binding, bound.value);
  }
}

void AnimationPlayer::update(NodeUpdateContext& context) {
  if (!auto_apply) return;
  // Playing moves time positions only: that is not an edit of the animations a prefab instance
  // should start to keep as its own.
  for (NodeAnimation& animation : animations.get_value_mut_silent().pool) {
    if (!animation.enabled) continue;
    animation.tick(context.dt);
    apply_animation_pose(context.nodes, animation.pose());
  }
}

GraphNodeConstructor<Node, Graph> AnimationPlayer::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<AnimationPlayer>()
      .with_group("Animation")
      .with_variant("Animation Player", [](Graph&) {
        return VariantResult<Node>::owned(
            AnimationPlayerBuilder(BaseBuilder().with_name("Animation Player")).build_node());
      });
}

VisitResult AnimationPlayer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("Animations", animations, visitor));
  return torvu::visit("AutoApply", auto_apply, visitor);
}

Node AnimationPlayerBuilder::build_node() && {
  AnimationPlayer player(std::move(base_builder_).build_base());
  player.animations = InheritableVariable<NodeAnimationContainer>(std::move(animations_));
  player.auto_apply = auto_apply_;
  return Node(std::move(player));
}

Handle<Node> AnimationPlayerBuilder::build(Graph& graph) && {
  return graph.add_node(std::move(*this).build_node());
}

}  // namespace torvu
