// An inspector driven through the user interface's input, as a window system drives it: edits
// become change records, applied changes synchronise back without further records, and the rows'
// menu works with the mouse.
#include <gtest/gtest.h>

#include "inspector/inspector_test_support.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu::inspector_e2e_test {
namespace {

using namespace inspector_test;

void move_to(Fixture& f, Handle<UiNode> widget) {
  f.ui.process_os_event(UiInputEvent::CursorMoved{drawn_point(f.ui, widget)});
  f.settle();
}
void click(Fixture& f, Handle<UiNode> widget, MouseButton button = MouseButton::left()) {
  move_to(f, widget);
  f.ui.process_os_event(UiInputEvent::MouseInput{button, ButtonState::Pressed});
  f.settle();
  f.ui.process_os_event(UiInputEvent::MouseInput{button, ButtonState::Released});
  f.settle();
}
void key(Fixture& f, KeyCode code, std::string text = {}) {
  f.ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
  f.ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
  f.settle();
}

// Applies a posted change to the record the way an owner does.
void apply(Record& record, const PropertyChanged& changed) {
  inspector::Value value = changed.action.object_action()->value.clone_box();
  ReflectMut::of(record).set_field(changed.name, std::move(value).into_box_reflect(),
                                   [](SetFieldResult result) { EXPECT_TRUE(result.has_value()); });
}

TEST(InspectorEndToEnd, EditsBecomeRecordsAndSynchronisingBackPostsNothing) {
  Fixture f;
  f.build_inspector();
  f.settle();

  // Type into the text row and commit with Enter.
  click(f, f.entry("title").editor);
  key(f, KeyCode::End);
  for (const char c : std::string(" world")) key(f, KeyCode::KeyA, std::string(1, c));
  key(f, KeyCode::Enter);
  // Tick the check box off.
  click(f, f.entry("flag").editor);

  ASSERT_EQ(f.posted.size(), 2u) << testing::PrintToString(f.posted_texts());
  const PropertyChanged title = f.posted[0].as<InspectorMessage::PropertyChanged>()->changed;
  const PropertyChanged flag = f.posted[1].as<InspectorMessage::PropertyChanged>()->changed;
  EXPECT_EQ(title.name, "title");
  EXPECT_EQ(*title.action.object_value()->downcast<std::string>(), "hello world");
  EXPECT_EQ(flag.name, "flag");
  EXPECT_EQ(*flag.action.object_value()->downcast<bool>(), false);
  EXPECT_EQ(f.record.title, "hello");  // the inspector never writes the object

  apply(f.record, title);
  apply(f.record, flag);
  f.posted.clear();
  const SyncResult synced = f.widget().context.sync(ReflectRef::of(f.record), f.ui, 0, true, nullptr, "");
  f.settle();
  EXPECT_TRUE(f.posted.empty()) << testing::PrintToString(f.posted_texts());
  EXPECT_EQ(f.ui.try_get_of<TextBox>(f.entry("title").editor)->text(), "hello world");
  EXPECT_EQ(f.ui.try_get_of<CheckBox>(f.entry("flag").editor)->checked.get(), std::optional<bool>(false));
  ASSERT_FALSE(synced.has_value());  // the broken field has no row
  EXPECT_EQ(synced.error().size(), 1u);

  // A right click on the text row opens the rows' menu on it; its first item copies the row's text.
  click(f, f.entry("title").editor, MouseButton::right());
  EXPECT_EQ(f.posted_texts(), (std::vector<std::string>{"PropertyContextMenuOpened { path: \"title\" }"}));
  click(f, f.widget().context.menu.copy_value_as_string);
  EXPECT_EQ(f.ui.clipboard->get_text().value(), "\"hello\"");
}

struct Texts {
  std::string name = "same";
  std::u32string characters = U"\u00e9t\u00e9";
  TORVU_REFLECT(Texts, "inspector_test::Texts", "torvu-ui", TORVU_FIELD(name), TORVU_FIELD(characters))
};

TEST(InspectorEndToEnd, CommitModesOfTheTextRows) {
  Fixture f;
  const Texts texts;
  BuildContext ctx(f.ui);
  InspectorContext context = InspectorContext::from_object(
      InspectorContextArgs{.object = ReflectRef::of(texts), .ctx = ctx, .definition_container = f.registry});
  const Handle<UiNode> name = context.entries[0].editor;
  const Handle<UiNode> characters = context.entries[1].editor;
  f.inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
  ASSERT_TRUE(f.ui.link_nodes(f.inspector, f.ui.root_canvas).has_value());
  f.settle();

  // The text row reports only a changed text: focus in and out changes nothing.
  click(f, name);
  click(f, characters);
  EXPECT_TRUE(f.posted.empty()) << testing::PrintToString(f.posted_texts());
  // The character-list row reports every Enter, changed or not.
  key(f, KeyCode::Enter);
  ASSERT_EQ(f.posted.size(), 1u);
  const PropertyChanged& changed = f.posted[0].as<InspectorMessage::PropertyChanged>()->changed;
  EXPECT_EQ(changed.name, "characters");
  EXPECT_EQ(*changed.action.object_value()->downcast<std::u32string>(), texts.characters);
}

}  // namespace
}  // namespace torvu::inspector_e2e_test
