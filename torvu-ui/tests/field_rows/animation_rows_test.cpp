// The names the UI's animation player, blending state machine and event provider answer, with
// the machine's parameters and the event kinds. The three widgets are copied and set through the
// library's reflection, which this unit does not compile again.
#include <gtest/gtest.h>

#include "field_rows/library_copy.hpp"
#include "torvu-animation/machine/parameter.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/absm/state_machine.hpp"
#include "torvu-ui/animation/player.hpp"

namespace torvu::ui_animation_field_rows_test {
namespace {
using namespace field_rows;
using ui::AbsmEventProvider;
using ui::AnimationBlendingStateMachine;
using ui::AnimationPlayer;
using ui::EventAction;
using ui::EventKind;

// Goes into the flags of a field row whose value is held in an inheritable variable. Such a field
// is marked as modified even when a set is refused, so a missing or surplus flag describes a
// different behaviour.
constexpr u8 I = kInheritable;

// Switches off the comparison of display names and limits, leaving names and type texts to be
// checked. The rows are taken by value, so a caller can pass a braced table or move a finished
// list in.
std::vector<TypeRow> unpinned(std::vector<TypeRow> rows) {
  // The loop needs a reference; with a copy the flags of the returned rows would stay as they
  // were.
  for (TypeRow& row : rows) {
    row.pin_display_names = false;
    row.pin_limits = false;
  }
  return rows;
}

TEST(UiAnimationFieldRows, PlayerMachineAndEventProvider) {
  // A row gives the type's name, a function that makes a boxed value, the expected fields in
  // order, and, in its fifth place, names the type must not answer. The parameter container, for
  // one, answers "parameters" but neither "parameters_" nor the index "0".
  check_rows(unpinned({
      {"ui::AnimationPlayer", &library_copy<AnimationPlayer>,
       {typed("widget", type_name_v<Widget>), typed("animations", type_name_v<UiAnimationContainer>, I),
        typed("auto_apply", "bool")}},
      {"ui::AnimationBlendingStateMachine", &library_copy<AnimationBlendingStateMachine>,
       {typed("widget", type_name_v<Widget>), typed("machine", type_name_v<UiMachine>, I),
        typed("animation_player", type_name_v<Handle<UiNode>>, I)}},
      {"AbsmEventProvider", &library_copy<AbsmEventProvider>,
       {typed("widget", type_name_v<Widget>), typed("actions", type_name_v<std::vector<EventAction>>, I),
        typed("absm", type_name_v<Handle<UiNode>>, I)}},
      {"EventAction", &make<EventAction>,
       {typed("kind", type_name_v<EventKind>), {"parameter_name"},
        typed("parameter_value", type_name_v<machine::Parameter>)}},
      {"ParameterContainer", &make<machine::ParameterContainer>, {{"parameters"}}, {}, {"parameters_", "0"}},
  }));

  // A machine's player handle refuses a handle wrapped in a variable, and is marked all the same.
  AnimationBlendingStateMachine absm;
  // Starts from no flags, so the exact comparison below shows what the refused set alone has
  // added.
  absm.animation_player.set_flags(VariableFlags::NONE);
  // The box holds the whole variable, while the field accepts the handle inside it, so the types
  // differ and the set fails. The cast goes through the polymorphic base to reach the library's
  // reflection.
  static_cast<ReflectPolymorphic&>(absm).reflect_mut().set_field(
      "animation_player", make_reflect_box(InheritableVariable<Handle<UiNode>>()),
      [](SetFieldResult result) { EXPECT_FALSE(result); });
  EXPECT_EQ(absm.animation_player.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
}

TEST(UiAnimationFieldRows, EnumerationsAnswerTheirHeldCase) {
  using M = machine::Parameter;
  // Both lists hold the names of the case a row holds as well as those of the other cases, so one
  // list serves all rows of its type.
  const std::vector<std::string_view> parameters{"Weight@0", "Rule@0", "Index@0", "SamplingPoint@0"};
  const std::vector<std::string_view> events{"MouseDown@0", "MouseUp@0", "KeyDown@0", "KeyUp@0"};
  // A field name joins the case and the position of its value, as in "Weight@0". A value answers
  // only for the case it holds: a weight of 1.0 has "Weight@0" as an f32 and no "Rule@0".
  // MouseEnter and DoubleTap carry no value, so their field lists are empty.
  std::vector<TypeRow> rows{
      {"Parameter", &made<[] { return M::weight(1.0f); }>, {typed("Weight@0", "f32")}, {}, parameters},
      {"Parameter", &made<[] { return M::rule(true); }>, {typed("Rule@0", "bool")}, {}, parameters},
      {"Parameter", &made<[] { return M::index(2); }>, {typed("Index@0", "u32")}, {}, parameters},
      {"Parameter", &made<[] { return M::sampling_point(glm::vec2(1.0f)); }>,
       {typed("SamplingPoint@0", type_name_v<glm::vec2>)}, {}, parameters},
      {"EventKind", &made<[] { return EventKind(EventKind::MouseDown{}); }>,
       {typed("MouseDown@0", type_name_v<MouseButton>)}, {}, events},
      {"EventKind", &made<[] { return EventKind(EventKind::MouseUp{}); }>,
       {typed("MouseUp@0", type_name_v<MouseButton>)}, {}, events},
      {"EventKind", &made<[] { return EventKind(EventKind::KeyDown{}); }>,
       {typed("KeyDown@0", type_name_v<KeyCode>)}, {}, events},
      {"EventKind", &made<[] { return EventKind(EventKind::KeyUp{}); }>, {typed("KeyUp@0", type_name_v<KeyCode>)},
       {}, events},
      {"EventKind", &made<[] { return EventKind(EventKind::MouseEnter{}); }>, {}, {}, events},
      {"EventKind", &made<[] { return EventKind(EventKind::DoubleTap{}); }>, {}, {}, events},
  };
  check_rows(unpinned(std::move(rows)));

  // A rule refuses a float, naming its own type.
  ReflectBox rule = make_reflect_box(M::rule(false));
  // No conversion from 1.0f to bool is attempted. The assertion comes first because reading the
  // error of a successful result would be invalid; when it fails it leaves only this lambda, not
  // the whole test.
  rule.get_mut().set_field("Rule@0", make_reflect_box(1.0f), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, "bool");
  });
}

// Writable access to the parameter list, by any name, leaves the name lookup to be rebuilt;
// reading does not.
TEST(UiAnimationFieldRows, ParameterLookupGoesStaleOnWritableAccessOnly) {
  machine::ParameterContainer container;
  // The serial is kept from before the read, so equality afterwards shows that read access did not
  // touch the lookup.
  const u64 built = container.lookup_serial();
  ReflectRef::of(container).field("parameters", [](std::optional<ReflectRef> f) { EXPECT_TRUE(f); });
  EXPECT_EQ(container.lookup_serial(), built);
  // "nothing" names no field, yet asking for it with writable access must change the serial too,
  // so the change cannot depend on the name being found.
  for (std::string_view name : {"parameters", "nothing"}) {
    SCOPED_TRACE(std::string(name));
    // Taken anew on each pass; a value kept from before the loop would let the first name's change
    // hide a missing change for the second.
    const u64 before = container.lookup_serial();
    ReflectMut::of(container).field_mut(name, [](std::optional<ReflectMut>) {});
    EXPECT_NE(container.lookup_serial(), before);
  }
}

}  // namespace
}  // namespace torvu::ui_animation_field_rows_test
