#include "torvu-impl/scene/animation/animation_player.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "torvu-core/reflect/path.hpp"
#include "torvu-impl/graph.hpp"

namespace torvu {

namespace animation_player_detail {

// Writes a sampled real into the scalar a property path designates, converted to its type.
template <class T>
bool store_scalar(ReflectMut target, f32 value) {
  bool stored = false;
  downcast_mut<T>(target, [&](T* slot) {
    if (slot == nullptr) return;
    if constexpr (std::is_same_v<T, bool>) {
      *slot = value != 0.0f;
    } else if constexpr (std::is_floating_point_v<T>) {
      *slot = static_cast<T>(value);
    } else {
      // Out-of-range and NaN samples would be undefined as integers.
      const f64 clamped =
          std::clamp(static_cast<f64>(value), static_cast<f64>(std::numeric_limits<T>::lowest()),
                     static_cast<f64>(std::numeric_limits<T>::max()));
      if (std::isnan(value)) return;
      *slot = static_cast<T>(clamped);
    }
    stored = true;
  });
  return stored;
}

void store_property(ReflectMut target, ValueType type, f32 value) {
  switch (type) {
    case ValueType::Bool:
      store_scalar<bool>(target, value);
      break;
    case ValueType::F32:
      store_scalar<f32>(target, value);
      break;
    case ValueType::F64:
      store_scalar<f64>(target, value);
      break;
    case ValueType::U64:
      store_scalar<u64>(target, value);
      break;
    case ValueType::I64:
      store_scalar<i64>(target, value);
      break;
    case ValueType::U32:
      store_scalar<u32>(target, value);
      break;
    case ValueType::I32:
      store_scalar<i32>(target, value);
      break;
    case ValueType::U16:
      store_scalar<u16>(target, value);
      break;
    case ValueType::I16:
      store_scalar<i16>(target, value);
      break;
    case ValueType::U8:
      store_scalar<u8>(target, value);
      break;
    case ValueType::I8:
      store_scalar<i8>(target, value);
      break;
    default:
      // Vector and quaternion properties arrive with the blending layer.
      break;
  }
}

}  // namespace animation_player_detail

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
  const f32* real = std::get_if<f32>(&value);
  if (property == nullptr || real == nullptr) return;
  resolve_path_mut(node->reflect_mut(), property->name.as_str(), [&](PathResult result) {
    if (result) animation_player_detail::store_property(*result, property->value_type, *real);
  });
}

void AnimationPlayer::update(NodeUpdateContext& context) {
  if (!auto_apply) return;
  // Playing moves time positions only: that is not an edit of the animations a prefab instance
  // should start to keep as its own.
  for (NodeAnimation& animation : animations.get_value_mut_silent().pool) {
    if (!animation.enabled) continue;
    animation.sample([&](Handle<Node> target, const ValueBinding& binding, const TrackValue& value) {
      apply_track_value(context.nodes, target, binding, value);
    });
    animation.tick(context.dt);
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
