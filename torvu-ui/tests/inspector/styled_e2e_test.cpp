// An inspector over style-bound fields driven through the user interface's input: a bind through
// the selector becomes one change of the field's name, a typed value one change of its value,
// and synchronising an outside change posts nothing.
#include <gtest/gtest.h>

#include "torvu-ui/text_box.hpp"  // before the shared support, which uses it
#include "inspector/inspector_test_support.hpp"
#include "inspector/styled_test_support.hpp"
#include "torvu-ui/inspector/editors/enumeration.hpp"
#include "torvu-ui/list_view.hpp"

namespace torvu::styled_e2e_test {
namespace {

using namespace styled_test;

// The field names matter here, since they become the first part of the change paths, as in
// "size.name". Neither field starts with a binding, so the selector opens with no entry chosen.
struct Bound {
  StyledProperty<f32> size{12.0f};
  StyledProperty<Brush> back{Brush::solid(Color::opaque(10, 20, 30))};
  TORVU_REFLECT(Bound, "styled_e2e_test::Bound", "torvu-ui", TORVU_FIELD(size).display_name("Size"),
                TORVU_FIELD(back).display_name("Back"))
};

// Owns the interface, the inspected record and the list of changes the inspector posts. Changes
// are collected but not applied, so record keeps its values until a test writes to it.
struct Driven {
  UserInterface ui{glm::vec2(1280.0f, 720.0f)};
  Bound record;
  Handle<UiNode> inspector;
  std::vector<PropertyChanged> changes;

  // The number and brush rows come from probes, or from the default set's own definitions.
  explicit Driven(bool default_definitions = false) {
    BuildContext ctx(ui);
    // The environment supplies the style that the bind buttons choose from. Without it
    // target_style would be empty and a bind click would open nothing.
    InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
        .object = ReflectRef::of(record),
        .ctx = ctx,
        .definition_container =
            default_definitions ? PropertyEditorDefinitionContainer::shared_default_editors() : probe_registry(),
        .environment = environment_with(default_style().resource),
    });
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(BuildContext(ui));
    // The inspector must hang under the root canvas to be laid out and hit by the cursor. This is
    // EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    EXPECT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());
    // Lets the first layout and its messages run, then drops what was recorded, so a test counts
    // its own changes only.
    settle();
    changes.clear();
  }
  // Alternates layout with draining the queue. Handling a message can change the layout or queue
  // further messages, so one round may not be enough. A zero time step keeps time out of it.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto m = ui.poll_message()) {
        // Other widgets' messages and requests sent to the inspector are skipped; its own reports
        // are what counts as a change.
        if (m->destination() != inspector || m->direction() != MessageDirection::FromWidget) continue;
        if (const InspectorMessage* posted = m->data<InspectorMessage>()) {
          if (const auto* c = posted->as<InspectorMessage::PropertyChanged>()) changes.push_back(c->changed);
        }
      }
    }
  }
  // The name must be that of a styled field of Bound, because the lookups are dereferenced without
  // a check.
  const StyledPropertyEditor& editor(std::string_view name) {
    const ContextEntry* entry = ui.try_get_of<Inspector>(inspector)->context.find_property_editor(name);
    return *ui.try_get_of<StyledPropertyEditor>(entry->editor);
  }
  // Moves the cursor first, so the press lands on the widget under it. Settling between press and
  // release lets the widget handle each one separately.
  void click(Handle<UiNode> widget) {
    ui.process_os_event(UiInputEvent::CursorMoved{inspector_test::drawn_point(ui, widget)});
    settle();
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
    settle();
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
    settle();
  }
  void key(KeyCode code, std::string text = {}) {
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
    settle();
  }
};

// The steps depend on each other: the selector has to be closed before the numeric field can be
// clicked, and changes is cleared after each step so the next count starts at zero.
void bind_type_and_synchronise(Driven& d) {
  const StyledPropertyEditor& size = d.editor("size");
  ASSERT_TRUE(size.target_style.has_value());
  d.click(size.bind.transmute<UiNode>());
  const StyledPropertySelector* selector = d.ui.try_get_of<StyledPropertySelector>(size.selector);
  ASSERT_NE(selector, nullptr);
  const Handle<UiNode> window = size.selector.transmute<UiNode>();

  // Pick "Global.Font.Size" in the list, then OK.
  const auto at = std::find(selector->property_list.begin(), selector->property_list.end(),
                            ImmutableString("Global.Font.Size"));
  ASSERT_NE(at, selector->property_list.end());
  const ListView& list = *d.ui.try_get_of<ListView>(selector->properties);
  // List items and property_list run in parallel, so the position of the name is also the position
  // of its item.
  const Handle<UiNode> item = list.items.get()[static_cast<usize>(at - selector->property_list.begin())];
  // A click aims at the place where the widget is drawn, so an item further down the list must be
  // scrolled into view first.
  d.ui.send(selector->properties, ListViewMessage(ListViewMessage::BringItemIntoView{item}));
  d.settle();
  d.click(item);
  EXPECT_EQ(selector->style_property_name.as_str(), "Global.Font.Size");
  d.click(selector->ok.transmute<UiNode>());

  ASSERT_EQ(d.changes.size(), 1u);
  EXPECT_EQ(d.changes[0].name, "size.name");
  EXPECT_EQ(*d.changes[0].action.object_value()->downcast<ImmutableString>(), ImmutableString("Global.Font.Size"));
  EXPECT_FALSE(d.ui.try_get_node(window).has_value());
  // The modal window must leave the picking stack too, or it would go on blocking clicks to the
  // widgets below.
  EXPECT_TRUE(d.ui.picking_stack.empty());
  d.changes.clear();

  // Type 14 into the numeric field and commit.
  const NumericUpDown<f32>& number = *d.ui.try_get_of<NumericUpDown<f32>>(size.inner_editor);
  d.click(number.field.get().transmute<UiNode>());
  // End puts the caret behind the last character, so the Backspaces clear the old text from the
  // right before the digits go in.
  d.key(KeyCode::End);
  for (int i = 0; i < 12; ++i) d.key(KeyCode::Backspace);
  d.key(KeyCode::Digit1, "1");
  d.key(KeyCode::Digit4, "4");
  d.key(KeyCode::Enter);
  // One change for the whole entry: typing "1" on the way to "14" must not report a value of 1.
  ASSERT_EQ(d.changes.size(), 1u);
  EXPECT_EQ(d.changes[0].name, "size.property");
  EXPECT_EQ(*d.changes[0].action.object_value()->downcast<f32>(), 14.0f);
  d.changes.clear();

  // An outside change shown by a synchronisation is no edit.
  d.record.size.property = 20.0f;
  // Pushes the record's new value into the widgets. The field must show 20 afterwards, yet no
  // report may come back as if a user had typed it.
  const SyncResult synced =
      d.ui.try_get_of<Inspector>(d.inspector)->context.sync(ReflectRef::of(d.record), d.ui, 0, true, nullptr, "");
  EXPECT_TRUE(synced.has_value());
  d.settle();
  EXPECT_EQ(number.value.get(), 20.0f);
  EXPECT_TRUE(d.changes.empty()) << d.changes.size() << " " << (d.changes.empty() ? "" : d.changes[0].name);
}

TEST(StyledEditingEndToEnd, BindThroughTheSelectorTypeAValueAndSynchroniseBack) {
  Driven d;
  bind_type_and_synchronise(d);
}

TEST(StyledEditingEndToEnd, TheDefaultNumberAndBrushDefinitionsDoTheSame) {
  Driven d(true);
  // Makes sure the default brush definition is in use and not the probe's plain text; otherwise
  // this would just repeat the test above.
  EXPECT_NE(d.ui.try_get_of<EnumPropertyEditor<Brush>>(d.editor("back").inner_editor), nullptr);
  bind_type_and_synchronise(d);
}

}  // namespace
}  // namespace torvu::styled_e2e_test
