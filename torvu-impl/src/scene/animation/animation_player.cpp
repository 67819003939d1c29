#include "torvu-impl/scene/animation/animation_player.hpp"

#include "torvu-impl/graph.hpp"

namespace torvu {

GraphNodeConstructor<Node, Graph> AnimationPlayer::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<AnimationPlayer>().with_group("Animation").with_variant(
      "Animation Player", [](Graph&) {
        return VariantResult<Node>::owned(AnimationPlayerBuilder(BaseBuilder().with_name("Animation Player")).build_node());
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

Handle<Node> AnimationPlayerBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
