/*
 * Plays a pool of animations and writes their poses into widget properties. On update the player
 * ticks each enabled animation and applies its pose at once; a state machine that drives the same
 * pool switches this off and calls apply_animation_pose with its own blended pose. Messages pick
 * an animation by name to enable, rewind or seek it. Problems met while applying go through a
 * PoseLog, which is kept between updates and lets each distinct one through once.
 */
#include "torvu-ui/animation/player.hpp"

#include <fmt/format.h>

#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu::ui {

namespace player_cpp {

constexpr std::string_view kEmptyHandle =
    "Invalid node handle found for animation pose, most likely it means that animation retargeting failed!";
constexpr std::string_view kNotVector2 = "Unable to apply position, because underlying type is not Vector2!";
constexpr std::string_view kImplementMe = "Implement me!";

// Without a PoseLog the text goes straight out, so a caller that passes null gets the same line
// again on every call.
void write(PoseLog* log, LogLevel level, std::string_view text, Handle<UiNode> node,
           const ValueBinding* binding) {
  if (log != nullptr) {
    log->write(level, text, node, binding);
  } else {
    Log::writeln(level, text);
  }
}

void apply_value(UiNode& node, const BoundValue& bound, PoseLog* log) {
  const Handle<UiNode> handle = node.widget().handle;
  // Binding id 0 is the position and takes only a vec2; another type is logged and leaves the
  // widget as it was. Ids 1 and 2 only log a warning. The remaining ids are handled below as named
  // properties.
  switch (bound.binding.id()) {
    case 0:
      if (const glm::vec2* position = std::get_if<glm::vec2>(&bound.value)) {
        node.widget_mut().desired_local_position.get_mut() = *position;
      } else {
        write(log, LogLevel::Error, kNotVector2, handle, &bound.binding);
      }
      return;
    case 1:
    case 2:
      write(log, LogLevel::Warning, kImplementMe, handle, &bound.binding);
      return;
    default:
      break;
  }
  // The pointer is used unchecked, which relies on the switch having returned for each binding
  // that is not a property. A new kind of binding needs its own case above.
  const ValueBinding::Property* property = bound.binding.as_property();
  // The property is found by name through reflection, so a wrong name or type shows up only at run
  // time; the callback logs the error with this node and binding.
  bound.apply_to_object(node.object().reflect_mut(), property->name.as_str(), property->value_type,
                        [&](std::string text) { write(log, LogLevel::Error, text, handle, &bound.binding); });
}

// The first animation of the pool named `name`.
UiAnimation* find_by_name(UiAnimationContainer& container, std::string_view name) {
  // Names need not be unique: a later animation with the same name is never found.
  for (UiAnimation& animation : container.pool) {
    if (animation.name.as_str() == name) return &animation;
  }
  return nullptr;
}

}  // namespace player_cpp

using namespace player_cpp;

// The key joins node, binding and text: index 5, generation 2 and no binding give "5:2||" followed
// by the text. With the generation in it, a new widget in a reused slot gets its own report. The
// level is not part of the key.
void PoseLog::write(LogLevel level, std::string_view text, Handle<UiNode> node, const ValueBinding* binding) {
  std::string key =
      fmt::format("{}:{}|{}|", node.index(), node.generation(), binding ? binding->debug() : "");
  key += text;
  // insert().second is true only for a key not seen before, so repeats stop here.
  if (seen_.insert(std::move(key)).second) Log::writeln(level, text);
}

void apply_animation_pose(const UiAnimationPose& pose, UserInterface& ui, PoseLog* log) {
  for (const NodePose<Handle<UiNode>>& entry : pose.poses()) {
    // An empty handle is reported, since the animation was never tied to a widget. A handle that
    // no longer resolves is skipped in silence below, and the other entries still apply.
    if (entry.node.is_none()) {
      write(log, LogLevel::Error, kEmptyHandle, entry.node, nullptr);
      continue;
    }
    UiNode* node = ui.try_get_mut(entry.node);
    if (node == nullptr) continue;
    // Done once per node and before its values, whichever properties they set.
    node->widget().invalidate_layout();
    for (const BoundValue& bound : entry.values.values) apply_value(*node, bound, log);
  }
}

std::string AnimationPlayerMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, SetEnabled>) {
          return fmt::format("SetEnabled {{ animation: \"{}\", enabled: {} }}", c.animation, c.enabled);
        } else if constexpr (std::is_same_v<C, Rewind>) {
          return fmt::format("Rewind {{ animation: \"{}\" }}", c.animation);
        } else {
          return fmt::format("SetTimePosition {{ animation: \"{}\", time: {} }}", c.animation,
                             ui_text::float_text(c.time));
        }
      },
      value);
}

void AnimationPlayer::update(f32 dt, UserInterface& ui) {
  // With auto_apply off the animations are not ticked either; the state machine that took over
  // advances them, and ticking here too would move them twice.
  if (!auto_apply) return;
  // Playing moves time positions only: not an edit an instance of a saved scene should keep.
  for (UiAnimation& animation : animations.get_value_mut_silent().pool) {
    if (!animation.enabled) continue;
    animation.tick(dt);
    // Poses are applied one after another in pool order without blending: if two enabled
    // animations set the same property, the later one's value stays.
    apply_animation_pose(animation.pose(), ui, &pose_log_);
  }
}

void AnimationPlayer::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const AnimationPlayerMessage* request = message.data<AnimationPlayerMessage>();
  if (request == nullptr) return;
  // A request counts as an edit of the animations, unlike playing in update(). The mark is set by
  // hand because the access below is silent.
  animations.mark_modified();
  std::visit(
      [&](const auto& c) {
        UiAnimation* animation = find_by_name(animations.get_value_mut_silent(), c.animation);
        // A name that is not in the pool leaves the animations as they are.
        if (animation == nullptr) return;
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, AnimationPlayerMessage::SetEnabled>) {
          animation->enabled = c.enabled;
        } else if constexpr (std::is_same_v<C, AnimationPlayerMessage::Rewind>) {
          // Rewinding goes to the start of the time slice, not to zero: a slice from 2 to 5
          // restarts at 2.
          animation->set_time_position(animation->time_slice.start);
        } else {
          animation->set_time_position(c.time);
        }
      },
      request->value);
}

std::optional<AnyRef> AnimationPlayer::query_component_ref(TypeId type) const {
  if (type == TypeId::of<InheritableVariable<UiAnimationContainer>>()) return AnyRef{&animations, type};
  if (type == TypeId::of<bool>()) return AnyRef{&auto_apply, type};
  if (type == TypeId::of<AnimationPlayer>()) return AnyRef{this, type};
  return std::nullopt;
}

std::optional<AnyMut> AnimationPlayer::query_component_mut(TypeId type) {
  if (type == TypeId::of<InheritableVariable<UiAnimationContainer>>()) return AnyMut{&animations, type};
  // A query for a plain bool gives auto_apply, so a second bool field could not be reached this
  // way.
  if (type == TypeId::of<bool>()) return AnyMut{&auto_apply, type};
  if (type == TypeId::of<AnimationPlayer>()) return AnyMut{this, type};
  return std::nullopt;
}

VisitResult AnimationPlayer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(animations.visit("Animations", visitor));
  return torvu::visit("AutoApply", auto_apply, visitor);
}

WidgetConstructor AnimationPlayer::constructor() {
  return WidgetConstructor::of<AnimationPlayer>()
      .with_variant("Animation Player",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          AnimationPlayerBuilder(WidgetBuilder().with_name("Animation Player"))
                              .build(BuildContext(ui)));
                    })
      .with_group("Animation");
}

Handle<UiNode> AnimationPlayerBuilder::build(const BuildContext& ctx) && {
  // Requests updates for the node; without them update() would not advance the animations.
  AnimationPlayer player(std::move(widget_builder_).with_need_update(true).build(ctx));
  player.animations = InheritableVariable<UiAnimationContainer>(std::move(animations_));
  player.auto_apply = auto_apply_;
  return ctx.add(std::move(player));
}

}  // namespace torvu::ui

namespace torvu {
TORVU_INSTANTIATE_WIDGET(ui::AnimationPlayer)
}  // namespace torvu
