/*
 * Checks that UI messages reaching an event provider write parameters into the blending state
 * machine it points at. The fixture links a machine widget, a provider and a child probe; a test
 * posts a message from the child, drains the queue and reads the "Hover" parameter back as text.
 * Because "Hover" does not exist until an action fires, "none" tells an ignored message apart from
 * one that wrote a value.
 */
#include "torvu-ui/absm/event_provider.hpp"

#include <gtest/gtest.h>

#include "ui_animation_test_support.hpp"

namespace torvu::ui_animation_test {
namespace {

using machine::Parameter;
using ui::EventKind;

// The build order follows the handles: the provider needs the child and the machine widget to
// exist already. The closing drain leaves an empty queue, so a test starts with its own messages.
struct ProviderFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  H absm;
  H child;
  H provider;

  explicit ProviderFixture(std::vector<ui::EventAction> actions) {
    UiMachine machine = ui::empty_machine();
    // This entry occupies index 0 from the start, so a "Hover" added by an event lands at index 1
    // and brings the count to 2.
    machine.parameters_mut().add("Other", Parameter::weight(1.0f));
    absm = ui::AnimationBlendingStateMachineBuilder(WidgetBuilder())
               .with_machine(std::move(machine))
               .build(BuildContext(ui));
    child = ui_test::add_probe(ui, WidgetBuilder());
    provider = ui::AbsmEventProviderBuilder(WidgetBuilder().with_child(child))
                   .with_actions(std::move(actions))
                   .with_absm(absm)
                   .build(BuildContext(ui));
    ui_test::drain(ui);
  }
  ui::AnimationBlendingStateMachine& machine_widget() {
    return *ui.try_get_of_mut<ui::AnimationBlendingStateMachine>(absm);
  }
  const machine::ParameterContainer& parameters() { return machine_widget().machine.get().parameters(); }
  // Reported by the child, as the UI reports input; bubbles up through the provider.
  void event(WidgetMessage message) {
    ui.post(child, std::move(message));
    ui_test::drain(ui);
  }
  // A missing parameter reads as "none" instead of failing, so tests can assert that nothing was
  // added.
  std::string hover() {
    const Parameter* p = parameters().get("Hover");
    return p ? p->debug() : "none";
  }
};

const std::vector<ui::EventAction> kHover{{EventKind::MouseEnter{}, "Hover", Parameter::rule(true)},
                                          {EventKind::MouseLeave{}, "Hover", Parameter::rule(false)}};

TEST(AbsmEventProvider, EventsOfDescendantsSetTheParameterTheLastOneDeciding) {
  ProviderFixture f(kHover);
  // Cleared first, so the flags checked after the event can only come from the event and not from
  // building the widget.
  f.machine_widget().machine.set_flags(VariableFlags::NONE);
  f.event(WidgetMessage::MouseEnter{});
  EXPECT_EQ(f.hover(), "Rule(true)");
  EXPECT_EQ(f.machine_widget().machine.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  f.event(WidgetMessage::MouseLeave{});
  EXPECT_EQ(f.hover(), "Rule(false)");
  // Addressed to the provider itself, as a request: it counts as well.
  f.ui.send(f.provider, WidgetMessage(WidgetMessage::MouseEnter{}));
  ui_test::drain(f.ui);
  EXPECT_EQ(f.hover(), "Rule(true)");
}

TEST(AbsmEventProvider, KindsMatchWithTheirButtonOrKey) {
  // A row that must not fire differs from its action in one respect: the button, the key, or the
  // kind itself, as with KeyUp against a KeyDown of the same key.
  const struct {
    EventKind kind;
    WidgetMessage message;
    bool fires;
  } cases[] = {
      {EventKind::MouseDown{MouseButton::left()},
       WidgetMessage::MouseDown{glm::vec2(1.0f), MouseButton::right()}, false},
      {EventKind::MouseDown{MouseButton::left()},
       WidgetMessage::MouseDown{glm::vec2(1.0f), MouseButton::left()}, true},
      {EventKind::MouseUp{MouseButton::other(7)},
       WidgetMessage::MouseUp{glm::vec2(1.0f), MouseButton::other(8)}, false},
      {EventKind::MouseUp{MouseButton::other(7)},
       WidgetMessage::MouseUp{glm::vec2(1.0f), MouseButton::other(7)}, true},
      {EventKind::KeyDown{KeyCode::KeyA}, WidgetMessage::KeyDown{KeyCode::KeyB}, false},
      {EventKind::KeyDown{KeyCode::KeyA}, WidgetMessage::KeyDown{KeyCode::KeyA}, true},
      {EventKind::KeyUp{KeyCode::KeyA}, WidgetMessage::KeyDown{KeyCode::KeyA}, false},
      {EventKind::MouseMove{}, WidgetMessage::MouseMove{glm::vec2(1.0f), MouseState{}}, true},
      {EventKind::MouseWheel{}, WidgetMessage::MouseWheel{glm::vec2(1.0f), 1.0f}, true},
      {EventKind::Focus{}, WidgetMessage::Focus{}, true},
      {EventKind::Unfocus{}, WidgetMessage::Focus{}, false},
      {EventKind::TouchStarted{}, WidgetMessage::TouchStarted{}, true},
      {EventKind::TouchEnded{}, WidgetMessage::TouchEnded{}, true},
      {EventKind::TouchMoved{}, WidgetMessage::TouchMoved{}, true},
      {EventKind::TouchCancelled{}, WidgetMessage::TouchCancelled{}, true},
      {EventKind::DoubleTap{}, WidgetMessage::DoubleTap{}, true},
  };
  for (const auto& c : cases) {
    // A fresh fixture per row keeps "Hover" absent at the start; a value left by an earlier row
    // would look like a match.
    ProviderFixture f({{c.kind, "Hover", Parameter::rule(true)}});
    f.event(c.message);
    EXPECT_EQ(f.hover(), c.fires ? "Rule(true)" : "none") << c.kind.debug() << " " << c.message.debug();
  }
  // Text typed below the provider is no event, whatever the actions.
  std::vector<ui::EventAction> every;
  // All kinds write the same parameter, so a single wrong match by any of them would turn "none"
  // into a value. Ids must stay below kCount for the result of from_id to be dereferenced.
  for (u32 id = 0; id < EventKind::kCount; ++id)
    every.push_back({*EventKind::from_id(id), "Hover", Parameter::rule(true)});
  ProviderFixture f(every);
  f.event(WidgetMessage::Text{"a"});
  f.event(WidgetMessage::Width{3.0f});
  EXPECT_EQ(f.hover(), "none");
}

TEST(AbsmEventProvider, OnlyTheFirstActionOfAKindAndMissingParametersAreAdded) {
  ProviderFixture f({{EventKind::MouseEnter{}, "Hover", Parameter::weight(1.0f)},
                     {EventKind::MouseEnter{}, "Hover", Parameter::weight(2.0f)},
                     {EventKind::MouseLeave{}, "Hover", Parameter::index(3)}});
  // If the second MouseEnter action ran too, the text would end as Weight(2.0). Sending the event
  // twice also shows that a repeat updates the existing entry instead of adding another.
  f.event(WidgetMessage::MouseEnter{});
  f.event(WidgetMessage::MouseEnter{});
  EXPECT_EQ(f.hover(), "Weight(1.0)");
  // Fatal on failure, because the next line indexes entry 1.
  ASSERT_EQ(f.parameters().definitions().size(), 2u);
  EXPECT_EQ(f.parameters().definitions()[1].name, "Hover");
  // Updated in place, to a value of another kind.
  f.event(WidgetMessage::MouseLeave{});
  EXPECT_EQ(f.parameters().definitions().size(), 2u);
  EXPECT_EQ(f.hover(), "Index(3)");
}

TEST(AbsmEventProvider, WithoutAMachineNothingChangesAndNothingIsLogged) {
  for (const bool foreign : {false, true}) {
    ProviderFixture f(kHover);
    // The fixture wires a valid machine, so the handle is replaced afterwards: once with an empty
    // one, once with the child, which is a live widget but no state machine. The fixture's own
    // handle still reaches the real machine for the checks below.
    f.ui.try_get_of_mut<ui::AbsmEventProvider>(f.provider)->absm.get_value_mut_silent() =
        foreign ? f.child : H();
    f.machine_widget().machine.set_flags(VariableFlags::NONE);
    LogLines log;
    f.event(WidgetMessage::MouseEnter{});
    EXPECT_EQ(f.hover(), "none") << foreign;
    EXPECT_EQ(f.machine_widget().machine.flags(), VariableFlags::NONE) << foreign;
    EXPECT_TRUE(log.take().empty()) << foreign;
  }
}

}  // namespace
}  // namespace torvu::ui_animation_test
