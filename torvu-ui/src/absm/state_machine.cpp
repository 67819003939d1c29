/*
 * Plays a layered animation machine on each UI update and applies the blended pose to the widgets.
 * The node holds the machine and only a handle to an AnimationPlayer, whose container supplies the
 * animations. Each update resolves that handle, stops the player from applying its animations
 * itself, evaluates the pose and passes it to apply_animation_pose.
 */
#include "torvu-ui/absm/state_machine.hpp"

#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::ui {

// Clears whatever layers a default-constructed machine starts with, so callers can add their own
// from none.
UiMachine empty_machine() {
  UiMachine machine;
  machine.layers_mut().clear();
  return machine;
}

void AnimationBlendingStateMachine::update(f32 dt, UserInterface& ui) {
  UiNode* node = ui.try_get_mut(animation_player.get());
  // Without a live node that has an AnimationPlayer, the update ends before the machine is
  // evaluated, so its states do not advance either.
  if (node == nullptr) return;
  AnimationPlayer* player = node->query_component_mut<AnimationPlayer>();
  if (player == nullptr) return;
  // The machine alone moves the player's animations from now on.
  player->auto_apply = false;
  // Time positions and layer states move as the machine plays: not an edit of either field.
  const UiAnimationPose& pose =
      machine.get_value_mut_silent().evaluate_pose(player->animations.get_value_mut_silent(), dt);
  // The log lives as long as the widget, so a problem that recurs on every update is reported
  // once.
  apply_animation_pose(pose, ui, &pose_log_);
}

std::optional<AnyRef> AnimationBlendingStateMachine::query_component_ref(TypeId type) const {
  if (type == TypeId::of<InheritableVariable<Handle<UiNode>>>()) return AnyRef{&animation_player, type};
  if (type == TypeId::of<InheritableVariable<UiMachine>>()) return AnyRef{&machine, type};
  if (type == TypeId::of<AnimationBlendingStateMachine>()) return AnyRef{this, type};
  return std::nullopt;
}

// Types must match exactly: the machine is found under its InheritableVariable wrapper, and a
// query for a bare UiMachine gives nothing. Keep the list the same as in the const version.
std::optional<AnyMut> AnimationBlendingStateMachine::query_component_mut(TypeId type) {
  if (type == TypeId::of<InheritableVariable<Handle<UiNode>>>()) return AnyMut{&animation_player, type};
  if (type == TypeId::of<InheritableVariable<UiMachine>>()) return AnyMut{&machine, type};
  if (type == TypeId::of<AnimationBlendingStateMachine>()) return AnyMut{this, type};
  return std::nullopt;
}

VisitResult AnimationBlendingStateMachine::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(machine.visit("Machine", visitor));
  return animation_player.visit("AnimationPlayer", visitor);
}

WidgetConstructor AnimationBlendingStateMachine::constructor() {
  return WidgetConstructor::of<AnimationBlendingStateMachine>()
      .with_variant("Animation Blending State Machine",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          AnimationBlendingStateMachineBuilder(
                              WidgetBuilder().with_name("Animation Blending State Machine"))
                              .build(BuildContext(ui)));
                    })
      .with_group("Animation");
}

Handle<UiNode> AnimationBlendingStateMachineBuilder::build(const BuildContext& ctx) && {
  // Requests updates for the node, because the machine plays only from update().
  AnimationBlendingStateMachine absm(std::move(widget_builder_).with_need_update(true).build(ctx));
  absm.machine = InheritableVariable<UiMachine>(std::move(machine_));
  absm.animation_player = InheritableVariable<Handle<UiNode>>(animation_player_);
  return ctx.add(std::move(absm));
}

}  // namespace torvu::ui

namespace torvu {
TORVU_INSTANTIATE_WIDGET(ui::AnimationBlendingStateMachine)
}  // namespace torvu
