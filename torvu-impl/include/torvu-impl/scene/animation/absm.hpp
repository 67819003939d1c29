#pragma once

// The animation blending state machine node: mixes the animations of an animation player node
// through a layered blending state machine and writes the mixed pose into the animated nodes.
// It holds no animations itself: each update it takes the player over (switching its
// `auto_apply` off), advances only what the active states and transitions play and applies the
// machine's final pose.
//
// A two-state machine built in code, walking into running when "Run" is set:
//
//   NodeMachine machine;
//   MachineLayer<Handle<Node>>& layer = machine.layers_mut()[0];
//   auto walk = layer.add_state(State<Handle<Node>>("Walk",
//   layer.add_node(PoseNode<...>::make_play_animation(w)))); auto run =
//   layer.add_state(State<Handle<Node>>("Run", layer.add_node(PoseNode<...>::make_play_animation(r))));
//   layer.add_transition(Transition<Handle<Node>>("Walk->Run", walk, run, 0.3f,
//   LogicNode::parameter("Run")));
//   AnimationBlendingStateMachineBuilder(BaseBuilder()).with_machine(std::move(machine))
//       .with_animation_player(player).build(graph);
#include "torvu-animation/machine/machine.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

class Graph;

using NodeMachine = machine::Machine<Handle<Node>>;

// Made once, with their tables, in the library (scene/animation/animation_instances.cpp).
TORVU_EXTERN_MACHINES(Handle<Node>)

class AnimationBlendingStateMachine final : public NodeOf<AnimationBlendingStateMachine> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("4b08c753-2a10-41e3-8fb2-4fd0517e86bc");

  Base base;
  InheritableVariable<NodeMachine> machine;
  // The animation player whose animations the machine reads and drives; empty when none.
  InheritableVariable<Handle<Node>> animation_player{Handle<Node>()};

  AnimationBlendingStateMachine() = default;
  explicit AnimationBlendingStateMachine(Base b) : base(std::move(b)) {}

  // For its own type, the inheritable machine and the inheritable player handle.
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;

  // Without a live animation player nothing happens. Otherwise the player's `auto_apply` goes
  // off, the machine advances the animations its active states and transitions play (each
  // once), blends its layers and the final pose is written into the nodes.
  void update(NodeUpdateContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  // Group "Animation", variant "Animation Blending State Machine".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Base", then "Machine" and "AnimationPlayer" (inheritable).
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      AnimationBlendingStateMachine, "torvu_impl::scene::animation::absm::AnimationBlendingStateMachine",
      "torvu-impl",
      reflect_doc(" Animation blending state machine: takes the animations of an animation player "
                  "and mixes them into one pose through layers of states and transitions, following "
                  "the parameters set on its machine. It holds no animations of its own."),
      reflect_derived<Node>(), TORVU_FIELD(base).display_name("Base"),
      TORVU_FIELD(machine).display_name("Machine"),
      TORVU_FIELD(animation_player).display_name("Animation Player"))
};

class AnimationBlendingStateMachineBuilder {
 public:
  // A machine with one layer "Base Layer" and no player.
  explicit AnimationBlendingStateMachineBuilder(BaseBuilder base_builder);

  AnimationBlendingStateMachineBuilder& with_machine(NodeMachine machine) & {
    machine_ = std::move(machine);
    return *this;
  }
  AnimationBlendingStateMachineBuilder&& with_machine(NodeMachine machine) && {
    return std::move(with_machine(std::move(machine)));
  }
  AnimationBlendingStateMachineBuilder& with_animation_player(Handle<Node> player) & {
    animation_player_ = player;
    return *this;
  }
  AnimationBlendingStateMachineBuilder&& with_animation_player(Handle<Node> player) && {
    return std::move(with_animation_player(player));
  }

  // Both fields MODIFIED; the caller adds the node where it belongs.
  Node build_node() &&;
  // Added to `graph` at its next free handle, under the root.
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  NodeMachine machine_;
  Handle<Node> animation_player_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(AnimationBlendingStateMachine)

}  // namespace torvu
