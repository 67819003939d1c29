#include "torvu-impl/scene/animation/animation_player.hpp"

#include <cstring>

#include "torvu-core/log.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace animation_player_cpp {

// A value the property already holds, to the bit, and whose flags a write would leave as they
// are: writing it would change nothing but queue a message and drop the cached matrix. A pose
// played again (most bones of a held pose, every tick) is not written again.
template <class T>
bool already_holds(const InheritableVariable<T>& variable, const T& value) {
  return variable.flags().contains(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC) &&
         std::memcmp(&variable.get(), &value, sizeof(T)) == 0;
}

// Whether `bound` is a position, scale or rotation of the right shape that `transform` already
// holds as `already_holds` tells it: the common answer when a held pose is applied again.
[[gnu::always_inline]] inline bool already_held(const Transform& transform, const BoundValue& bound) {
  // Rotations first: most bones of a skeleton only turn.
  const u32 id = bound.binding.id();
  if (id == 2) {
    const auto* q = std::get_if<glm::quat>(&bound.value);
    return q != nullptr && already_holds(transform.rotation(), *q);
  }
  if (id > 1) return false;
  const auto* v = std::get_if<glm::vec3>(&bound.value);
  return v != nullptr && already_holds(id == 0 ? transform.position() : transform.scale(), *v);
}

// Most values of a held pose are held already: those are told apart here, with the node's
// transform found once (writes leave it where it is), and only the others go through the general
// write with its own checks. Inline: a pose has a value or two for each of its many nodes.
[[gnu::always_inline]] inline void apply_values(const BoundValueCollection& values, Node& node) {
  const Transform& transform = node.base().local_transform();
  for (const BoundValue& bound : values.values) {
    if (already_held(transform, bound)) continue;
    apply_track_value(node, bound.binding, bound.value);
  }
}

}  // namespace animation_player_cpp

void apply_track_value(Node& node, const ValueBinding& binding, const TrackValue& value) {
  using animation_player_cpp::already_holds;
  switch (binding.id()) {
    case 0:
      if (const auto* v = std::get_if<glm::vec3>(&value)) {
        if (!already_holds(node->base().local_transform().position(), *v))
          node->base_mut().local_transform_mut().set_position(*v);
      } else {
        Log::err("Unable to apply position, because underlying type is not Vector3!");
      }
      return;
    case 1:
      if (const auto* v = std::get_if<glm::vec3>(&value)) {
        if (!already_holds(node->base().local_transform().scale(), *v))
          node->base_mut().local_transform_mut().set_scale(*v);
      } else {
        Log::err("Unable to apply scaling, because underlying type is not Vector3!");
      }
      return;
    case 2:
      if (const auto* q = std::get_if<glm::quat>(&value)) {
        if (!already_holds(node->base().local_transform().rotation(), *q))
          node->base_mut().local_transform_mut().set_rotation(*q);
      } else {
        Log::err("Unable to apply rotation, because underlying type is not UnitQuaternion!");
      }
      return;
    default:
      break;
  }
  const ValueBinding::Property* property = binding.as_property();
  if (property == nullptr) return;
  BoundValue{binding, value}.apply_to_object(node->reflect_mut(), property->name.as_str(),
                                             property->value_type);
}

void apply_track_value(NodePool& nodes, Handle<Node> target, const ValueBinding& binding,
                       const TrackValue& value) {
  if (auto found = nodes.try_borrow_mut(target)) apply_track_value(**found, binding, value);
}

void apply_bound_values(const BoundValueCollection& values, Node& node) {
  animation_player_cpp::apply_values(values, node);
}

void apply_animation_pose(NodePool& nodes, const AnimationPose<Handle<Node>>& pose) {
  for (const NodePose<Handle<Node>>& node_pose : pose.poses()) {
    if (node_pose.node.is_none()) {
      Log::err(
          "Invalid node handle found for animation pose, most likely it means that animation retargeting "
          "failed!");
      continue;
    }
    if (auto found = nodes.try_borrow_mut(node_pose.node))
      animation_player_cpp::apply_values(node_pose.values, **found);
  }
}

std::optional<AnyRef> AnimationPlayer::query_component_ref(TypeId type) const {
  if (type == TypeId::of<InheritableVariable<NodeAnimationContainer>>()) return AnyRef{&animations, type};
  if (type == TypeId::of<bool>()) return AnyRef{&auto_apply, type};
  return NodeOf::query_component_ref(type);
}

std::optional<AnyMut> AnimationPlayer::query_component_mut(TypeId type) {
  if (type == TypeId::of<InheritableVariable<NodeAnimationContainer>>()) return AnyMut{&animations, type};
  if (type == TypeId::of<bool>()) return AnyMut{&auto_apply, type};
  return NodeOf::query_component_mut(type);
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
