#pragma once

// The animation blending state machine widget: runs a layered blending state machine over the
// animations of an animation player widget and writes the blended pose into widgets. It holds no
// animations of its own and draws nothing; while it runs, the player applies nothing by itself.
//
//   UiMachine machine;
//   UiMachineLayer& layer = machine.layers_mut().emplace_back();
//   auto idle = layer.add_state(UiState("Idle", layer.add_node(UiPoseNode::make_play_animation(rest))));
//   auto hover = layer.add_state(UiState("Hover", layer.add_node(UiPoseNode::make_play_animation(lift))));
//   layer.add_transition(UiTransition("Idle->Hover", idle, hover, 0.25f, "Hover"));
//   ui::AnimationBlendingStateMachineBuilder(WidgetBuilder())
//       .with_machine(std::move(machine)).with_animation_player(player).build(ctx);
#include "torvu-animation/machine/machine.hpp"
#include "torvu-ui/animation/player.hpp"

namespace torvu {

using UiMachine = machine::Machine<Handle<UiNode>>;
using UiMachineLayer = machine::MachineLayer<Handle<UiNode>>;
using UiState = machine::State<Handle<UiNode>>;
using UiTransition = machine::Transition<Handle<UiNode>>;
using UiPoseNode = machine::PoseNode<Handle<UiNode>>;
using UiMachineEvent = machine::Event<Handle<UiNode>>;

// Made once, with their tables, in the library (animation/instances.cpp).
TORVU_EXTERN_MACHINES(Handle<UiNode>)

namespace ui {

// A machine without parameters and layers.
UiMachine empty_machine();

class AnimationBlendingStateMachine final : public ControlOf<AnimationBlendingStateMachine> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::absm::AnimationBlendingStateMachine");

  Widget widget;
  InheritableVariable<UiMachine> machine{empty_machine()};
  // The node that offers the animation player; empty when none is set.
  InheritableVariable<Handle<UiNode>> animation_player{Handle<UiNode>()};

  AnimationBlendingStateMachine() = default;
  explicit AnimationBlendingStateMachine(Widget base) : widget(std::move(base)) {}

  // Without a live node offering a player nothing happens. Otherwise the player's `auto_apply`
  // goes off, the machine advances what its active states and transitions play and blends its
  // layers, and the final pose is written into the widgets.
  void update(f32 dt, UserInterface& ui) override;
  // The inheritable player handle, itself and the inheritable machine.
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;
  // "Widget", "Machine" and "AnimationPlayer" (both inheritable).
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // Group "Animation", variant "Animation Blending State Machine".
  static WidgetConstructor constructor();

  const PoseLog& pose_log() const { return pose_log_; }

  TORVU_REFLECT(
      AnimationBlendingStateMachine, "torvu_ui::absm::AnimationBlendingStateMachine", "torvu-ui",
      reflect_doc(
          " Animation blending state machine (ABSM) is a node that takes multiple animations from an "
          "animation player and mixes them in arbitrary way into one animation. Usually, ABSMs are used to "
          "animate humanoid characters in games, by blending multiple states with one or more animations. "
          "More info about state machines can be found in [`Machine`] docs.\n\n # Important notes\n\n The "
          "node does **not** contain any animations, instead it just takes animations from an animation "
          "player node and mixes them."),
      TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(machine).display_name("Machine"),
      TORVU_FIELD(animation_player).display_name("Animation Player"))

 private:
  PoseLog pose_log_;
};

// Builds a machine widget that updates every frame: an empty machine, no player.
class AnimationBlendingStateMachineBuilder {
 public:
  explicit AnimationBlendingStateMachineBuilder(WidgetBuilder widget_builder)
      : widget_builder_(std::move(widget_builder)) {}
  AnimationBlendingStateMachineBuilder&& with_machine(UiMachine machine) && {
    machine_ = std::move(machine);
    return std::move(*this);
  }
  AnimationBlendingStateMachineBuilder&& with_animation_player(Handle<UiNode> player) && {
    animation_player_ = player;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  UiMachine machine_ = empty_machine();
  Handle<UiNode> animation_player_;
};

}  // namespace ui

TORVU_EXTERN_WIDGET(ui::AnimationBlendingStateMachine)

}  // namespace torvu
