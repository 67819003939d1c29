/*
 * Runs animation blending state machines inside a real scene graph and checks what reaches the
 * animated node. Rig builds a target at x = 5, a player whose two animations hold that target at x
 * = 0 and x = 1, and later a machine node that drives the player. The target's x can thus be read
 * as the blend weight of the second animation, and 5 means that nothing was written. A test
 * prepares a machine, hands it to Rig::add_machine, steps the graph and then looks at x, the
 * layers, their events and the animations' time positions.
 */
#include "torvu-impl/scene/animation/absm.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu::absm_test {
namespace {

using namespace scene_testing;
using H = Handle<Node>;
using Layer = machine::MachineLayer<H>;
using PoseNode = machine::PoseNode<H>;
using State = machine::State<H>;
using Transition = machine::Transition<H>;
using Event = machine::Event<H>;

// A looping second that holds the target at x = `x`.
NodeAnimation hold_at(H target, f32 x) {
  NodeAnimation animation;
  animation.set_time_slice({0.0f, 1.0f});
  TrackDataContainer position(TrackValueKind::Vector3);
  // Only component 0, the x axis, gets a curve. Its single constant key gives `x` at whatever time
  // the curve is sampled, so the tests need not care where the animation stands.
  position.set_curve(0, Curve({CurveKey(0.0f, x, CurveKeyKind::constant())}));
  animation.add_track_with_binding(TrackBinding<H>(target), Track(position, ValueBinding::position()));
  return animation;
}

// A target, a player holding "at 0" and "at 1" on it, and a machine node over the player.
struct Rig {
  // The order of these members matters: `graph` refers into `scene`, and `target` is created in
  // `graph`, all before the constructor body uses them.
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  H target = add_pivot(graph, "Target");
  Handle<NodeAnimation> at0, at1;
  H player;
  H machine_node;

  Rig() {
    NodeAnimationContainer animations;
    // The handles stay good after the container is moved into the player; the tests look up time
    // positions with them there.
    at0 = animations.add(hold_at(target, 0.0f));
    at1 = animations.add(hold_at(target, 1.0f));
    player = AnimationPlayerBuilder(BaseBuilder().with_name("Player"))
                 .with_animations(std::move(animations))
                 .build(graph);
    // A start value that neither animation gives, so a target that was left alone can be told from
    // one set to 0 or 1.
    graph.node_mut(target).base_mut().local_transform_mut().set_position(glm::vec3(5.0f));
  }
  // One layer: state "Zero" playing at0, state "One" playing at1, "Zero" → "One" on "Go".
  NodeMachine two_states(f32 transition_time) {
    NodeMachine machine;
    // A new machine already has one layer, so none is added here.
    Layer& layer = machine.layers_mut()[0];
    // No entry state is set: the layer starts in the first state added to it, which makes the
    // order of these two lines matter.
    const auto zero = layer.add_state(State("Zero", layer.add_node(PoseNode::make_play_animation(at0))));
    const auto one = layer.add_state(State("One", layer.add_node(PoseNode::make_play_animation(at1))));
    // The first "Go" is the transition's own name, the last one the parameter whose rule lets it
    // fire.
    layer.add_transition(Transition("Go", zero, one, transition_time, "Go"));
    machine.parameters_mut().add("Go", machine::Parameter::rule(false));
    return machine;
  }
  // `driven` is passed in rather than taken from the rig, so that a test can hand over a handle
  // that leads to no player. The machine's node is remembered for machine(), which can be called
  // only after this.
  H add_machine(NodeMachine machine, H driven) {
    machine_node = AnimationBlendingStateMachineBuilder(BaseBuilder().with_name("Machine"))
                       .with_machine(std::move(machine))
                       .with_animation_player(driven)
                       .build(graph);
    return machine_node;
  }
  NodeMachine& machine() {
    // Gives the machine inside the node itself, not a copy, so tests can set parameters or add
    // layers between steps.
    return graph.node_mut(machine_node)
        .query_component_mut(TypeId::of<AnimationBlendingStateMachine>())
        ->downcast<AnimationBlendingStateMachine>()
        ->machine.get_value_mut_silent();
  }
  AnimationPlayer& the_player() { return *graph.try_get_as_mut<AnimationPlayer>(player); }
  f32 x() const { return graph.node(target).base().local_transform().position().get().x; }
  // One update of the whole graph, in which both the player and the machine get their turn.
  void step(f32 dt) { graph.update(glm::vec2(1.0f), dt, {}); }
};

TEST(AnimationBlendingStateMachine, ATransitionBlendsOverItsStepsAndCompletes) {
  Rig rig;
  rig.add_machine(rig.two_states(0.3f), rig.player);
  rig.step(0.1f);
  EXPECT_FLOAT_EQ(rig.x(), 0.0f);
  // The machine has switched the player's own playback off; otherwise the player would write to
  // the target as well.
  EXPECT_FALSE(rig.the_player().auto_apply);
  rig.machine().parameters_mut().set("Go", machine::Parameter::rule(true));
  // The blend uses the time elapsed before the step is added to it: 0, 0.1 and 0.2 of 0.3 seconds
  // give 0, 1/3 and 2/3. From the fourth step on the layer is in "One" and x is 1.
  const f32 expected[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 1.0f};
  for (usize i = 0; i < std::size(expected); ++i) {
    rig.step(0.1f);
    EXPECT_NEAR(rig.x(), expected[i], 1e-5f) << "step " << i + 1;
    const Layer& layer = rig.machine().layers()[0];
    // The third step adds up to the full 0.3 seconds, so the transition is already over after it,
    // although x still shows the 2/3 blended in that step.
    EXPECT_EQ(layer.active_transition().is_some(), i < 2) << "step " << i + 1;
  }
  const Layer& layer = rig.machine().layers()[0];
  EXPECT_EQ(layer.states().try_borrow(layer.active_state()).value()->name, "One");
  // Nothing takes events out between the steps, so the queue holds the whole course: the source is
  // left, the destination entered, the transition set as active and later cleared, and last the
  // active state changes.
  const auto events = layer.events().events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<Event::StateLeave>(events[0].cases));
  EXPECT_TRUE(std::holds_alternative<Event::StateEnter>(events[1].cases));
  EXPECT_TRUE(std::holds_alternative<Event::ActiveTransitionChanged>(events[2].cases));
  EXPECT_TRUE(std::holds_alternative<Event::ActiveTransitionChanged>(events[3].cases));
  EXPECT_TRUE(std::holds_alternative<Event::ActiveStateChanged>(events[4].cases));
}

TEST(AnimationBlendingStateMachine, AZeroLengthTransitionCompletesAsItFires) {
  Rig rig;
  NodeMachine machine = rig.two_states(0.0f);
  // Set before the machine is built in, so the transition fires in the very first step.
  machine.parameters_mut().set("Go", machine::Parameter::rule(true));
  rig.add_machine(std::move(machine), rig.player);
  rig.step(0.1f);
  EXPECT_FLOAT_EQ(rig.x(), 0.0f);  // source weight 1, destination 0
  EXPECT_TRUE(rig.machine().layers()[0].active_transition().is_none());
  // The transition ended within the first step, yet that step still showed its source. Only this
  // one plays "One" alone.
  rig.step(0.1f);
  EXPECT_FLOAT_EQ(rig.x(), 1.0f);
}

TEST(AnimationBlendingStateMachine, AnAnimationTwoLayersPlayAdvancesOnce) {
  Rig rig;
  NodeMachine machine;
  // A second layer next to the one a new machine starts with; both get a state that plays the same
  // animation.
  machine.layers_mut().emplace_back();
  for (Layer& layer : machine.layers_mut())
    layer.set_entry_state(
        layer.add_state(State("Zero", layer.add_node(PoseNode::make_play_animation(rig.at0)))));
  rig.add_machine(std::move(machine), rig.player);
  // Were it on, the player would still play by itself in the first step and move at1 forward too,
  // and the check for 0 below would fail.
  rig.the_player().auto_apply = false;  // as the game builds it
  for (int i = 0; i < 3; ++i) rig.step(0.1f);
  // Three steps of 0.1 give 0.3. Advancing once per layer would give 0.6.
  EXPECT_NEAR(rig.the_player().animations.get().get(rig.at0)->time_position, 0.3f, 1e-6f);
  EXPECT_EQ(rig.the_player().animations.get().get(rig.at1)->time_position, 0.0f);  // not played
}

TEST(AnimationBlendingStateMachine, BothEndsOfATransitionAdvanceTheirAnimationOnceAndADisabledOneHolds) {
  Rig rig;
  NodeMachine machine;
  Layer& layer = machine.layers_mut()[0];
  const auto a = layer.add_state(State("A", layer.add_node(PoseNode::make_play_animation(rig.at0))));
  const auto b = layer.add_state(State("B", layer.add_node(PoseNode::make_play_animation(rig.at0))));
  // Ten seconds keep the transition running through all three steps, so both of its ends, which
  // play the same animation, are evaluated each time.
  layer.add_transition(Transition("Slow", a, b, 10.0f, "Go"));
  machine.parameters_mut().add("Go", machine::Parameter::rule(true));
  Layer held;
  held.set_entry_state(held.add_state(State("Held", held.add_node(PoseNode::make_play_animation(rig.at1)))));
  // The later layer decides what the target shows: its 1 stands over the 0 of the base layer.
  machine.layers_mut().push_back(std::move(held));
  rig.add_machine(std::move(machine), rig.player);
  rig.the_player().auto_apply = false;
  rig.step(0.1f);
  // Disabled after one step, so its time has to stay at 0.1 while at0 goes on to 0.3.
  rig.the_player().animations.get_value_mut_silent().get_mut(rig.at1)->enabled = false;
  rig.step(0.1f);
  rig.step(0.1f);
  EXPECT_TRUE(rig.machine().layers()[0].active_transition().is_some());
  EXPECT_NEAR(rig.the_player().animations.get().get(rig.at0)->time_position, 0.3f, 1e-6f);
  EXPECT_NEAR(rig.the_player().animations.get().get(rig.at1)->time_position, 0.1f, 1e-6f);
  // The held layer still blends the pose its animation stands at.
  EXPECT_FLOAT_EQ(rig.x(), 1.0f);
}

TEST(AnimationBlendingStateMachine, AMaskedNodeGetsNothingFromItsLayer) {
  Rig rig;
  NodeMachine machine = rig.two_states(0.3f);
  // The mask names the nodes a layer leaves out, not those it animates.
  machine.layers_mut()[0].set_mask(machine::LayerMask<H>({rig.target}));
  rig.add_machine(std::move(machine), rig.player);
  rig.the_player().auto_apply = false;
  rig.step(0.1f);
  EXPECT_FLOAT_EQ(rig.x(), 5.0f);
  // Another layer still animates it.
  Layer other;
  other.set_entry_state(
      other.add_state(State("One", other.add_node(PoseNode::make_play_animation(rig.at1)))));
  // Added while the machine is already running. It has no mask, so its value reaches the target.
  rig.machine().layers_mut().push_back(std::move(other));
  rig.step(0.1f);
  EXPECT_FLOAT_EQ(rig.x(), 1.0f);
}

TEST(AnimationBlendingStateMachine, AFullEventQueueKeepsItsOldEvents) {
  Rig rig;
  NodeMachine machine = rig.two_states(0.0f);
  // Room for two events only. A transition without length raises more than that in a single step,
  // and what comes after the first two is dropped instead of pushing them out.
  machine.layers_mut()[0].events_mut() = machine::FixedEventQueue<H>(2);
  machine.parameters_mut().set("Go", machine::Parameter::rule(true));
  rig.add_machine(std::move(machine), rig.player);
  rig.step(0.1f);
  const auto events = rig.machine().layers()[0].events().events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Event::StateLeave>(events[0].cases));
  EXPECT_TRUE(std::holds_alternative<Event::StateEnter>(events[1].cases));
}

TEST(AnimationBlendingStateMachine, WithoutAPlayerNothingMovesAndValidationSaysSo) {
  // Two handles that lead to no player: an empty one, and one to a node of another type.
  for (const bool empty : {true, false}) {
    Rig rig;
    rig.add_machine(rig.two_states(0.3f), empty ? H() : rig.target);
    rig.step(0.1f);
    EXPECT_TRUE(rig.the_player().auto_apply);  // the player plays by itself
    const auto answer = rig.graph.node(rig.machine_node)->validate(rig.scene);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(
        answer.error(),
        "Animation player is not set or invalid! Animation blending state machine won't operate! Set the "
        "animation player handle in the Inspector.");
  }
  // The counterpart: with a real player the same machine validates.
  Rig rig;
  rig.add_machine(rig.two_states(0.3f), rig.player);
  EXPECT_TRUE(rig.graph.node(rig.machine_node)->validate(rig.scene).has_value());
}

TEST(AnimationBlendingStateMachine, NoLayersFreezesTheNodes) {
  Rig rig;
  NodeMachine machine;
  // Takes away the layer a new machine starts with.
  machine.layers_mut().clear();
  rig.add_machine(std::move(machine), rig.player);
  // The player still plays in the first step, before the machine takes it over.
  rig.step(0.1f);
  EXPECT_FALSE(rig.the_player().auto_apply);
  const f32 x = rig.x();
  const f32 time = rig.the_player().animations.get().get(rig.at0)->time_position;
  // The value 7 is given by neither animation, so a write in the next two steps would show.
  rig.graph.node_mut(rig.target).base_mut().local_transform_mut().set_position(glm::vec3(7.0f));
  rig.step(0.1f);
  rig.step(0.1f);
  EXPECT_NE(x, 7.0f);
  EXPECT_FLOAT_EQ(rig.x(), 7.0f);
  // Compared exactly: the time must not move at all.
  EXPECT_EQ(rig.the_player().animations.get().get(rig.at0)->time_position, time);
}

// A file may name states that are not there: they give no pose and the layer goes idle.
TEST(AnimationBlendingStateMachine, MissingStatesCountAsAbsent) {
  Rig rig;
  NodeMachine machine = rig.two_states(0.1f);
  Layer& layer = machine.layers_mut()[0];
  const auto zero = layer.active_state();
  // No state was ever added under this handle. "Go" stays false, so this transition is the only
  // one that can fire.
  layer.add_transition(Transition("Nowhere", zero, Handle<State>(40, 1), 0.1f, "Lost"));
  machine.parameters_mut().add("Lost", machine::Parameter::rule(true));
  rig.add_machine(std::move(machine), rig.player);
  // More steps than the 0.1 second transition needs, so the layer is also evaluated after arriving
  // in the absent state.
  for (int i = 0; i < 4; ++i) rig.step(0.1f);
  const Layer& after = rig.machine().layers()[0];
  EXPECT_TRUE(after.active_transition().is_none());
  // The layer keeps the handle that leads nowhere as its active state; it does not go back to
  // "Zero". The pose is empty as well, with nothing left over from the last blend.
  EXPECT_EQ(after.active_state(), Handle<State>(40, 1));
  EXPECT_TRUE(after.final_pose().poses().empty());
}

TEST(AnimationBlendingStateMachine, ComponentsRegistryAndSavedForm) {
  Rig rig;
  rig.add_machine(rig.two_states(0.3f), rig.player);
  Node& node = rig.graph.node_mut(rig.machine_node);
  // The node answers for its machine and its player handle, each in the variable that wraps it,
  // but not for the player that the handle points to.
  EXPECT_TRUE(node.query_component_ref(TypeId::of<InheritableVariable<NodeMachine>>()));
  EXPECT_TRUE(node.query_component_ref(TypeId::of<InheritableVariable<H>>()));
  EXPECT_FALSE(node.query_component_ref(TypeId::of<AnimationPlayer>()));
  EXPECT_EQ(node->id().to_string(), "4b08c753-2a10-41e3-8fb2-4fd0517e86bc");
  EXPECT_EQ(AnimationBlendingStateMachine::constructor().group, "Animation");
  const Node made = AnimationBlendingStateMachineBuilder(BaseBuilder()).build_node();
  EXPECT_EQ(made.cast<AnimationBlendingStateMachine>()->machine.get().layers()[0].name(), "Base Layer");

  for (const bool binary : {false, true}) {
    Visitor writer;
    // The argument's type picks the format: a byte span is read as binary, a string as text.
    ASSERT_TRUE(node->visit("Node", writer).has_value());
    auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*writer.save_binary_to_vec()))
                         : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader.has_value());
    // The context has to be on the blackboard before the node is visited.
    reader->blackboard().register_object(make_context());
    AnimationBlendingStateMachine loaded;
    ASSERT_TRUE(loaded.visit("Node", *reader).has_value());
    EXPECT_EQ(loaded.machine.get(), node.cast<AnimationBlendingStateMachine>()->machine.get());
    EXPECT_EQ(loaded.animation_player.get(), rig.player);
    Visitor again;
    ASSERT_TRUE(loaded.visit("Node", again).has_value());
    // Both rounds end in a comparison of text, so a value that the binary form lost or changed
    // would show here too.
    EXPECT_EQ(again.save_ascii_to_string(), writer.save_ascii_to_string());
  }
}

}  // namespace
}  // namespace torvu::absm_test
