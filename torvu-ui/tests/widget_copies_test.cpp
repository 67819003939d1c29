// The operations every widget type answers the same way (downcasts, copies, type name, type UUID,
// size, summary, typed handles). Each walk over every built type instantiates every widget type,
// so these sit in a unit apart from the identity and saved-form checks.
#include <gtest/gtest.h>

#include <algorithm>

#include "torvu-core/copy_guards.hpp"
#include "torvu-ui/built_widgets.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace widget_copies_test {
namespace {

Widget widget_with(Handle<UiNode> handle, std::string_view name, usize children) {
  Widget w;
  w.name = ImmutableString(name);
  w.handle = handle;
  for (usize i = 0; i < children; ++i) w.children.push_back(Handle<UiNode>(static_cast<u32>(10 + i), 1));
  return w;
}

TEST(WidgetSummary, HandleNameShortTypeAndChildCount) {
  struct Case {
    Handle<UiNode> handle;
    std::string_view name;
    usize children;
    std::string_view type_name;
    std::string_view expected;
  };
  const Case cases[] = {
      {Handle<UiNode>::NONE, "", 0, "torvu_ui::canvas::Canvas", "0:0 <canvas::Canvas>"},
      {Handle<UiNode>(3, 1), "Ok", 0, "torvu_ui::button::Button", "3:1 Ok<button::Button>"},
      {Handle<UiNode>(3, 1), "Ok", 1, "torvu_ui::button::Button", "3:1 Ok<button::Button> 1 child"},
      {Handle<UiNode>(4, 2), "Row", 2, "torvu_ui::stack_panel::StackPanel",
       "4:2 Row<stack_panel::StackPanel> 2 children"},
      {Handle<UiNode>(4294967295u, 7), "x", 12, "torvu_ui::grid::Grid",
       "4294967295:7 x<grid::Grid> 12 children"},
      // A generic argument keeps its own full text.
      {Handle<UiNode>(1, 1), "E", 0,
       "torvu_ui::inspector::editors::enumeration::EnumPropertyEditor<torvu_ui::style::StyleProperty>",
       "1:1 E<inspector::editors::enumeration::EnumPropertyEditor<torvu_ui::style::StyleProperty>>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widget_summary(widget_with(c.handle, c.name, c.children), c.type_name), c.expected);
  }
  // A fresh widget has the empty handle; its own type gives the text.
  EXPECT_EQ(Canvas().summary(), "0:0 <canvas::Canvas>");
  Text named;
  named.widget = widget_with(Handle<UiNode>::NONE, "Title", 1);
  EXPECT_EQ(named.summary(), "0:0 Title<text::Text> 1 child");
}

TEST(WidgetBoilerplate, DowncastsGiveTheConcreteTypeOnly) {
  std::unique_ptr<Control> canvas = std::make_unique<Canvas>();
  const AnyRef any = canvas->as_any();
  EXPECT_EQ(any.downcast<Canvas>(), canvas.get());
  EXPECT_EQ(any.downcast<Widget>(), nullptr);
  EXPECT_EQ(any.downcast<Button>(), nullptr);
  EXPECT_EQ(canvas->as_any_mut().downcast<Canvas>(), canvas.get());
  EXPECT_EQ(canvas->as_any_mut().downcast<Widget>(), nullptr);

  // A widget built on another one answers as itself.
  std::unique_ptr<Control> decorator = std::make_unique<Decorator>();
  EXPECT_NE(decorator->as_any().downcast<Decorator>(), nullptr);
  EXPECT_EQ(decorator->as_any().downcast<Border>(), nullptr);

  const Control* raw = canvas.get();
  AnyBox owned = Control::into_any(std::move(canvas));
  auto back = std::move(owned).downcast<Canvas>();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->get(), raw);
}

TEST(WidgetBoilerplate, EveryBuiltTypeCopiesAndNamesItselfAlike) {
  for_each_type(BuiltWidgetTypes{}, []<class T>() {
    SCOPED_TRACE(std::string(type_name_v<T>));
    T source;
    static_cast<Control&>(source).widget_mut() = widget_with(Handle<UiNode>(5, 3), "Copied", 2);
    const Control& control = source;
    EXPECT_EQ(control.type_name(), type_name_v<T>);
    EXPECT_EQ(control.type_name(), control.reflect().type_name());
    EXPECT_EQ(control.self_size(), sizeof(T));
    EXPECT_EQ(control.id(), T::kTypeUuid);

    const std::unique_ptr<Control> copy = control.clone_boxed();
    EXPECT_NE(copy.get(), &control);
    EXPECT_NE(copy->as_any().template downcast<T>(), nullptr);
    EXPECT_EQ(copy->widget().handle, Handle<UiNode>(5, 3));
    EXPECT_EQ(copy->widget().children, control.widget().children);
    EXPECT_NE(copy->widget().children.data(), control.widget().children.data());
    EXPECT_EQ(copy->widget().name.as_str(), "Copied");
  });
}

TEST(WidgetBoilerplate, GuardedMembersCopy) {
  NotCopied<std::vector<int>> watcher(std::vector<int>{1, 2, 3});
  const NotCopied<std::vector<int>> copy = watcher;
  EXPECT_TRUE(copy.get().empty());
  EXPECT_EQ(watcher.get().size(), 3u);

  CopiedUnderLock<std::string> view(std::string("zoom"));
  const CopiedUnderLock<std::string> copied = view;
  EXPECT_EQ(copied.copy(), "zoom");
  view.with([](std::string& s) { s = "pan"; });
  EXPECT_EQ(copied.copy(), "zoom");
  EXPECT_EQ(CopiedUnderLock<std::string>(view).copy(), "pan");
}

// ---- Typed handles ---------------------------------------------------------------------------

static_assert(std::is_convertible_v<Handle<Button>, Handle<UiNode>>);
static_assert(!std::is_convertible_v<Handle<UiNode>, Handle<Button>>);
static_assert(!std::is_convertible_v<Handle<Button>, Handle<Text>>);
static_assert(!std::is_convertible_v<Handle<Widget>, Handle<UiNode>>);

TEST(TypedHandles, NameTheirNodeAndComeBackOnlyThroughACheck) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> button = ui.add_node(UiNode(Button()));
  const Handle<UiNode> text = ui.add_node(UiNode(Text()));

  const Handle<Button> typed = ui.typed<Button>(button);
  ASSERT_TRUE(typed.is_some());
  const Handle<UiNode> back = typed;
  EXPECT_EQ(back, button);
  EXPECT_TRUE(button == typed);
  EXPECT_EQ(ui.try_get_of(typed), ui.try_get_of<Button>(button));
  EXPECT_NE(ui.try_get_of_mut(typed), nullptr);
  EXPECT_EQ(&ui.node(typed), &ui.node(button));

  // Another type, an empty handle, a stale handle: none.
  EXPECT_TRUE(ui.typed<Button>(text).is_none());
  EXPECT_TRUE(ui.typed<Button>(Handle<UiNode>::NONE).is_none());
  ui.remove_node(button);
  EXPECT_TRUE(ui.typed<Button>(button).is_none());
  EXPECT_EQ(ui.try_get_of(typed), nullptr);

  // A handle read from a file may name a node of another type: the typed lookup finds nothing.
  const Handle<Button> misread = text.transmute<Button>();
  EXPECT_EQ(ui.try_get_of(misread), nullptr);
}

// A field typed by a concrete widget is remapped with the subtree it names only if its handle
// reads as a node handle: whatever the widget's own reflection lists, every built type's does.
TEST(TypedHandles, EveryBuiltTypesHandleIsRemappedAsANodeHandle) {
  for_each_type(BuiltWidgetTypes{}, []<class T>() {
    const std::span<const TypeId> kinds = ReflectRef::of(Handle<T>()).query_derived_types();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), TypeId::of<UiNode>()), kinds.end()) << type_name_v<T>;
  });
}

// ---- Identities ------------------------------------------------------------------------------

TEST(WidgetIdentity, EveryBuiltTypeAnswersItsRow) {
  for_each_type(BuiltWidgetTypes{}, []<class T>() {
    const WidgetIdentity* row = find_widget_identity(type_name_v<T>);
    ASSERT_NE(row, nullptr) << type_name_v<T>;
    const T widget;
    EXPECT_EQ(widget.id().to_string(), row->uuid) << row->type;
    EXPECT_EQ(widget.type_name(), row->type_name);
  });
}

}  // namespace
}  // namespace widget_copies_test
}  // namespace torvu
