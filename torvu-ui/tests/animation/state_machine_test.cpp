/*
 * Drives a real interface frame by frame and checks how the state machine widget moves a target
 * through the animation player it refers to. The fixture gives the resting, lifted and spare
 * animations different constant positions, so the target's x tells which poses were blended and by
 * how much. The tests switch the rule on, run frames, and read the position, the layer's active
 * state and its event queue. Some of them edit the machine's pools between frames to see what a
 * missing state or transition does.
 */
#include "torvu-ui/absm/state_machine.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "ui_animation_test_support.hpp"

namespace torvu::ui_animation_test {
namespace {

using Anim = Handle<UiAnimation>;

// A player whose animations hold the target at x = 0 ("Rest"), 10 ("Lift") and 5 ("Spare"), and
// a machine widget driving it with one layer, states S (Rest) and D (Lift) and a transition
// S -> D of one second on the rule "Go".
struct MachineFixture {
  // The interface must be declared before the target, whose initialiser already adds a node to it.
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  H target = ui_test::add_probe(ui, WidgetBuilder());
  H player;
  H absm;
  Anim rest, lift, spare;
  Handle<UiState> s, d;
  Handle<UiTransition> t;

  // The animations are added before the player is built, because their handles go into the
  // machine's pose nodes. The machine comes last, as it stores the player's handle.
  MachineFixture() {
    UiAnimationContainer animations;
    rest = animations.add(holding("Rest", {{target, glm::vec2(0.0f)}}));
    lift = animations.add(holding("Lift", {{target, glm::vec2(10.0f)}}));
    spare = animations.add(holding("Spare", {{target, glm::vec2(5.0f)}}));
    player = ui::AnimationPlayerBuilder(WidgetBuilder())
                 .with_animations(std::move(animations))
                 .build(BuildContext(ui));
    UiMachine machine = ui::empty_machine();
    machine.parameters_mut().add("Go", machine::Parameter::rule(false));
    UiMachineLayer& layer = machine.layers_mut().emplace_back();
    s = play(layer, "S", rest);
    d = play(layer, "D", lift);
    t = layer.add_transition(UiTransition("S->D", s, d, 1.0f, "Go"));
    absm = ui::AnimationBlendingStateMachineBuilder(WidgetBuilder())
               .with_machine(std::move(machine))
               .with_animation_player(player)
               .build(BuildContext(ui));
  }

  // Static and given a layer, so tests can also use it on layers they add. The pose node goes into
  // the same layer first, and the state keeps its handle.
  static Handle<UiState> play(UiMachineLayer& layer, std::string name, Anim animation) {
    return layer.add_state(
        UiState(std::move(name), layer.add_node(UiPoseNode::make_play_animation(animation))));
  }
  ui::AnimationBlendingStateMachine& get() {
    return *ui.try_get_of_mut<ui::AnimationBlendingStateMachine>(absm);
  }
  UiMachine& machine() { return get().machine.get_value_mut_silent(); }
  // Looked up anew at each call, so it stays right after a test has added a layer, which may move
  // the existing ones.
  UiMachineLayer& layer(usize i = 0) { return machine().layers_mut()[i]; }
  ui::AnimationPlayer& the_player() { return *ui.try_get_of_mut<ui::AnimationPlayer>(player); }
  // The rule stays true from here on, as nothing in the fixture switches it off again.
  void go() { machine().parameters_mut().set("Go", machine::Parameter::rule(true)); }
  // Positions are changed through the update and the messages it leaves behind, so the queue is
  // drained before a test reads x().
  void frame(f32 dt) {
    ui.update(ui.screen_size, dt);
    ui_test::drain(ui);
  }
  f32 x() const { return position_of(ui, target).x; }
};

// Turns handles into short names so that whole event lists can be compared. An empty handle reads
// "-" and one the caller did not name reads "?". The queue is read without being emptied, so a
// later call repeats the earlier events.
std::vector<std::string> events_of(const UiMachineLayer& layer, Handle<UiState> s, Handle<UiState> d,
                                   Handle<UiTransition> t) {
  const auto state = [&](Handle<UiState> h) { return h == s ? "S" : h == d ? "D" : h.is_none() ? "-" : "?"; };
  std::vector<std::string> out;
  for (const UiMachineEvent& event : layer.events().events()) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, UiMachineEvent::StateEnter>)
            out.push_back(fmt::format("Enter {}", state(c.state)));
          if constexpr (std::is_same_v<C, UiMachineEvent::StateLeave>)
            out.push_back(fmt::format("Leave {}", state(c.state)));
          if constexpr (std::is_same_v<C, UiMachineEvent::ActiveStateChanged>)
            out.push_back(fmt::format("State {} -> {}", state(c.prev), state(c.new_)));
          if constexpr (std::is_same_v<C, UiMachineEvent::ActiveTransitionChanged>)
            out.push_back(fmt::format("Transition {}", c.transition == t        ? "T"
                                                       : c.transition.is_none() ? "-"
                                                                                : "?"));
        },
        event.cases);
  }
  return out;
}

// Tries an empty player handle and one to a node that is no player. With the rule already on, the
// transition must still not start and the real player must keep applying its own animations.
TEST(UiAnimationBlendingStateMachine, WithoutAPlayerNothingHappens) {
  for (const bool foreign : {false, true}) {
    MachineFixture f;
    f.get().animation_player.get_value_mut_silent() = foreign ? f.target : H();
    f.go();
    f.frame(0.25f);
    EXPECT_TRUE(f.the_player().auto_apply) << foreign;
    EXPECT_EQ(f.layer().active_state(), f.s) << foreign;
    EXPECT_EQ(f.layer().events().len(), 0u) << foreign;
  }
}

TEST(UiAnimationBlendingStateMachine, TakesThePlayerOverAtEveryUpdate) {
  MachineFixture f;
  f.frame(0.1f);
  EXPECT_FALSE(f.the_player().auto_apply);
  f.the_player().auto_apply = true;
  f.frame(0.1f);
  EXPECT_FALSE(f.the_player().auto_apply);
  EXPECT_EQ(f.x(), 0.0f);

  // From now on only the machine advances animations: those no active state plays keep their
  // time, enabled or not.
  const UiAnimationContainer& animations = f.the_player().animations.get();
  // The times are copied out before the frame, since the reference to the container shows the live
  // values.
  const f32 spare = animations.get(f.spare)->time_position;
  const f32 rest = animations.get(f.rest)->time_position;
  f.frame(0.1f);
  EXPECT_EQ(animations.get(f.spare)->time_position, spare);
  EXPECT_NEAR(animations.get(f.rest)->time_position, rest + 0.1f, 1e-6);
}

TEST(UiAnimationBlendingStateMachine, ATransitionCrossFadesByTheFactorOfTheUpdateBefore) {
  MachineFixture f;
  f.layer().set_debug(true);
  // No state plays the spare animation, so its enabled flag can show that the leave action ran
  // without affecting the blend.
  f.layer().states_mut().borrow_mut(f.s).on_leave_actions.push_back(machine::StateActionWrapper<H>{
      machine::StateAction<H>(machine::StateAction<H>::DisableAnimation{f.spare})});
  // One frame at rest before the rule is set, so the list below begins with the frame that starts
  // the transition.
  f.frame(0.25f);
  EXPECT_EQ(f.x(), 0.0f);
  f.go();
  Log::set_level_enabled(LogLevel::Info, true);  // the debug lines
  // The listener receives lines from its making on, so it must exist before the frame that leaves
  // S.
  LogLines log;
  std::vector<f32> xs;
  for (int i = 0; i < 6; ++i) {
    f.frame(0.25f);
    xs.push_back(f.x());
    if (i == 0) {
      EXPECT_EQ(events_of(f.layer(), f.s, f.d, f.t),
                (std::vector<std::string>{"Leave S", "Enter D", "Transition T"}));
      EXPECT_FALSE(f.the_player().animations.get().get(f.spare)->enabled);  // on leaving, not on arriving
    }
  }
  // With frames of 0.25 and a transition of 1 second, the factors used are 0, 0.25, 0.5 and 0.75,
  // which between 0 and 10 gives 0, 2.5, 5 and 7.5. The fourth frame also completes the
  // transition, so the fifth shows D alone at 10.
  EXPECT_EQ(xs, (std::vector<f32>{0.0f, 2.5f, 5.0f, 7.5f, 10.0f, 10.0f}));
  EXPECT_EQ(f.layer().active_state(), f.d);
  EXPECT_TRUE(f.layer().active_transition().is_none());
  EXPECT_EQ(events_of(f.layer(), f.s, f.d, f.t),
            (std::vector<std::string>{"Leave S", "Enter D", "Transition T", "Transition -", "State S -> D"}));
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{"Leaving state: S", "Entering state: D", "Active state changed: D"}));
}

TEST(UiAnimationBlendingStateMachine, TheFirstQualifyingTransitionStartsAndNeverIntoItsOwnSource) {
  MachineFixture f;
  UiMachineLayer& layer = f.layer();
  const Handle<UiState> third = MachineFixture::play(layer, "Third", f.spare);
  // In pool order: S -> S, S -> Third, then the fixture's S -> D moved behind them.
  layer.transitions_mut().free(f.t);
  // All three transitions wait for the same rule, so their order decides. S->S comes first and
  // must be passed over, which leaves S->Third ahead of S->D.
  layer.add_transition(UiTransition("S->S", f.s, f.s, 0.0f, "Go"));
  layer.add_transition(UiTransition("S->Third", f.s, third, 0.0f, "Go"));
  layer.add_transition(UiTransition("S->D", f.s, f.d, 0.0f, "Go"));
  f.go();
  f.frame(0.1f);
  EXPECT_EQ(f.layer().active_state(), third);
  EXPECT_EQ(f.x(), 0.0f);  // a zero-time transition ends in its first update, blended by 0
  f.frame(0.1f);
  EXPECT_EQ(f.x(), 5.0f);
}

TEST(UiAnimationBlendingStateMachine, AFullQueueDropsTheLaterEvents) {
  MachineFixture f;
  // Room for two events, where the same run fills a larger queue with five. The ones that do not
  // fit are lost, yet the machine still arrives in D.
  f.layer().events_mut() = machine::FixedEventQueue<H>(2);
  f.go();
  for (int i = 0; i < 5; ++i) f.frame(0.25f);
  EXPECT_EQ(f.layer().active_state(), f.d);
  EXPECT_EQ(events_of(f.layer(), f.s, f.d, f.t), (std::vector<std::string>{"Leave S", "Enter D"}));
}

TEST(UiAnimationBlendingStateMachine, LayersBlendByTheirWeightsAndMasksExcludeByIndex) {
  MachineFixture f;
  const H other = ui_test::add_probe(f.ui, WidgetBuilder());
  UiAnimationContainer& animations = f.the_player().animations.get_value_mut_silent();
  const Anim far = animations.add(holding("Far", {{f.target, glm::vec2(8.0f)}, {other, glm::vec2(3.0f)}}));
  f.layer().set_weight(0.5f);  // the first layer's own weight does not count
  // The new layer is fetched after the first one has been set up, since adding to the list may
  // move the layers already in it.
  UiMachineLayer& second = f.machine().layers_mut().emplace_back();
  second.set_weight(0.25f);
  MachineFixture::play(second, "Far", far);
  f.frame(0.1f);
  // The first layer gives 0 and the second 8 at weight 0.25, so the target lands at 0 + 8 * 0.25 =
  // 2. The other node has no value from the first layer and takes the second's 3 unscaled.
  EXPECT_EQ(position_of(f.ui, f.target), glm::vec2(2.0f));
  EXPECT_EQ(position_of(f.ui, other), glm::vec2(3.0f));

  // Excluded by index, whatever the generation: the target keeps the first layer's value and the
  // node only the second layer animates stays as it was.
  f.ui.node_mut(other).widget_mut().desired_local_position.get_mut() = glm::vec2(-1.0f);
  // The generations 99 and 42 are made up, so the mask can match by index alone. The other node
  // was just put at -1, a position no animation here produces, to show that nothing writes to it.
  f.layer(1).set_mask(machine::LayerMask<H>({H(other.index(), 99), H(f.target.index(), 42)}));
  f.frame(0.1f);
  EXPECT_EQ(position_of(f.ui, f.target), glm::vec2(0.0f));
  EXPECT_EQ(position_of(f.ui, other), glm::vec2(-1.0f));
}

TEST(UiAnimationBlendingStateMachine, DeadStatesAndTransitionsContributeNothingAndStopNothing) {
  {
    // The destination of a running transition removed: the source alone, scaled as before.
    MachineFixture f;
    f.go();
    f.frame(0.25f);
    f.frame(0.25f);
    // Two frames have run, so the factor stands at 0.5. The next two finish the transition without
    // its destination, and the third then runs with the removed state as the active one.
    f.layer().states_mut().free(f.d);
    f.frame(0.25f);
    f.frame(0.25f);
    f.frame(0.25f);
    EXPECT_EQ(f.x(), 0.0f);
    EXPECT_EQ(f.layer().active_state(), f.d);  // ended in a state that is not there
    // A marker no animation writes. If it is still there after the frame, no pose reached the
    // target.
    f.ui.node_mut(f.target).widget_mut().desired_local_position.get_mut() = glm::vec2(-1.0f);
    f.frame(0.25f);
    EXPECT_EQ(f.x(), -1.0f);  // which contributes nothing
  }
  {
    // The running transition itself removed: the layer goes idle.
    MachineFixture f;
    f.go();
    f.frame(0.25f);
    // Removed in the middle of the transition, after which neither a state nor a transition is
    // active, although the rule is still true.
    f.layer().transitions_mut().free(f.t);
    f.ui.node_mut(f.target).widget_mut().desired_local_position.get_mut() = glm::vec2(-1.0f);
    f.frame(0.25f);
    EXPECT_EQ(f.x(), -1.0f);
    EXPECT_TRUE(f.layer().active_state().is_none());
    EXPECT_TRUE(f.layer().active_transition().is_none());
  }
}

TEST(UiAnimationBlendingStateMachine, ATransitionTimeThatIsNotANumberEndsAtOnce) {
  // Neither value is a duration the elapsed time could count up to, so the transition must end in
  // its first update instead of running on.
  for (const f32 time : {std::numeric_limits<f32>::quiet_NaN(), -1.0f}) {
    MachineFixture f;
    f.layer().transitions_mut().borrow_mut(f.t).transition_time = time;
    f.go();
    f.frame(0.25f);
    EXPECT_EQ(f.layer().active_state(), f.d) << time;
    EXPECT_EQ(f.x(), 0.0f) << time;  // blended by the factor it held
    f.frame(0.25f);
    EXPECT_EQ(f.x(), 10.0f) << time;
  }
}

}  // namespace
}  // namespace torvu::ui_animation_test
