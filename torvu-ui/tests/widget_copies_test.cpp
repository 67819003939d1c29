// The operations every widget type answers the same way (downcasts, copies, type name, type UUID,
// size, summary), in a unit apart from the identity and saved-form checks; the typed handles are
// in widget_handles_test.cpp, whose walk reads every widget header. The walks here take the built
// types from the library (`built_widget_types`), so this unit reads few headers.
#include <gtest/gtest.h>

#include <algorithm>

#include "torvu-core/copy_guards.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_identity.hpp"

namespace torvu {
namespace widget_copies_test {
namespace {

// Makes a widget with recognisable values for the summary and copy checks. The child handles are
// invented, 10:1 and 11:1 for two children, and name no node, so the result suits checks that
// count or compare handles but not ones that look them up.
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
  // The text is index:generation, a space, the name directly followed by the type without its
  // leading torvu_ui::, then the child count. Zero children add nothing and one child is singular,
  // so 3:1 with the name Ok ends in "Button>", "1 child" or "n children". The index 4294967295 is
  // the largest u32 and would print as -1 if treated as signed.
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
  // A downcast matches the exact type, so the Widget that a canvas does offer to component queries
  // is still refused here.
  EXPECT_EQ(any.downcast<Widget>(), nullptr);
  EXPECT_EQ(any.downcast<Button>(), nullptr);
  EXPECT_EQ(canvas->as_any_mut().downcast<Canvas>(), canvas.get());
  EXPECT_EQ(canvas->as_any_mut().downcast<Widget>(), nullptr);

  // A widget built on another one answers as itself.
  std::unique_ptr<Control> decorator = std::make_unique<Decorator>();
  EXPECT_NE(decorator->as_any().downcast<Decorator>(), nullptr);
  EXPECT_EQ(decorator->as_any().downcast<Border>(), nullptr);

  // The address is noted before the move empties canvas; finding it again at the end shows that
  // boxing hands over the same object instead of copying it.
  const Control* raw = canvas.get();
  AnyBox owned = Control::into_any(std::move(canvas));
  auto back = std::move(owned).downcast<Canvas>();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->get(), raw);
}

TEST(WidgetBoilerplate, EveryBuiltTypeCopiesAndNamesItselfAlike) {
  // A failed assertion ends that type's checks only.
  for (const BuiltWidgetType& type : built_widget_types())
    [&] {
      SCOPED_TRACE(std::string(type.type_name));
      // Made by the library, which builds every type's constructors anyway.
      const std::unique_ptr<Control> source = new_built_widget(type.type_name);
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(source->as_any().type_id(), type.type_id);
      // Replaces the whole base widget, so the copy can be told from a freshly built one by its
      // handle, name and children.
      source->widget_mut() = widget_with(Handle<UiNode>(5, 3), "Copied", 2);
      const Control& control = *source;
      EXPECT_EQ(control.type_name(), type.type_name);
      EXPECT_EQ(control.type_name(), control.reflect().type_name());
      // Asked through the base class, the size must still be that of the concrete type.
      EXPECT_EQ(control.self_size(), type.size);
      EXPECT_EQ(control.id(), type.type_uuid);

      const std::unique_ptr<Control> copy = control.clone_boxed();
      EXPECT_NE(copy.get(), &control);
      EXPECT_EQ(copy->as_any().type_id(), type.type_id);
      EXPECT_EQ(copy->widget().handle, Handle<UiNode>(5, 3));
      EXPECT_EQ(copy->widget().children, control.widget().children);
      // Equal contents in different storage means the child list was really duplicated. This needs
      // a list with entries, since two empty vectors may both report a null pointer.
      EXPECT_NE(copy->widget().children.data(), control.widget().children.data());
      EXPECT_EQ(copy->widget().name.as_str(), "Copied");
    }();
}

TEST(WidgetBoilerplate, EveryBuiltTypeOffersItselfAndAtMostItsWidgetToQueries) {
  for (const BuiltWidgetType& type : built_widget_types())
    [&] {
      SCOPED_TRACE(std::string(type.type_name));
      std::unique_ptr<Control> widget = new_built_widget(type.type_name);
      ASSERT_NE(widget, nullptr);
      const Control& control = *widget;
      // The untyped address of the concrete object is the yardstick for the queries below; the
      // address of the Control part could differ from it.
      const void* self = control.as_any().ptr;

      const std::optional<AnyRef> own = control.query_component_ref(type.type_id);
      ASSERT_TRUE(own.has_value());
      EXPECT_EQ(own->ptr, self);
      EXPECT_EQ(own->type_id(), type.type_id);
      const std::optional<AnyMut> own_mut = widget->query_component_mut(type.type_id);
      ASSERT_TRUE(own_mut.has_value());
      EXPECT_EQ(own_mut->ptr, self);

      // The base, when offered, is the widget's own.
      const std::optional<AnyRef> base = control.query_component_ref(TypeId::of<Widget>());
      const std::optional<AnyMut> base_mut = widget->query_component_mut(TypeId::of<Widget>());
      // Whether a type offers its base widget is its own choice, but the const and mutable queries
      // must agree on it.
      EXPECT_EQ(base.has_value(), base_mut.has_value());
      if (base) {
        EXPECT_EQ(base->ptr, &control.widget());
      }
      if (base_mut) {
        EXPECT_EQ(base_mut->ptr, &widget->widget_mut());
      }
      // A type that is no part of the widget must give an empty result from both queries.
      EXPECT_FALSE(control.query_component_ref(TypeId::of<u64>()).has_value());
      EXPECT_FALSE(widget->query_component_mut(TypeId::of<u64>()).has_value());

      // A copy answers as itself, and is owned as its type once consumed.
      std::unique_ptr<Control> copy = control.clone_boxed();
      // Taken before into_any consumes the copy, so that the box can be compared with it
      // afterwards.
      const void* copy_self = copy->as_any().ptr;
      EXPECT_NE(copy_self, self);
      EXPECT_EQ(copy->query_component_ref(type.type_id)->ptr, copy_self);
      const AnyBox owned = Control::into_any(std::move(copy));
      EXPECT_EQ(owned.type_id(), type.type_id);
      EXPECT_EQ(owned.get().ptr, copy_self);
    }();

  // Both kinds are among them.
  const std::unique_ptr<Control> canvas = new_built_widget("torvu_ui::canvas::Canvas");
  // The walk above accepts types with and without a base widget. The canvas and the numeric field
  // pin one of each, so neither case can vanish unnoticed.
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->query_component_ref(TypeId::of<Widget>()).has_value());
  const std::unique_ptr<Control> field = new_built_widget("torvu_ui::numeric::NumericUpDown<f32>");
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->query_component_ref(TypeId::of<Widget>()).has_value());
}

// A widget whose Control part does not start the object: the concrete address and the copy's
// Control part must both be found through the type, not assumed to be the same address.
struct Tag {
  // The virtual destructor matters for the layout: with a plain Tag, common ABIs would place the
  // polymorphic Control part first in spite of the order of the bases, and the two addresses would
  // coincide.
  virtual ~Tag() = default;
  u64 mark = 0x5eed;
};

// A minimal widget with state in three places: mark in the leading base, and widget and count in
// the class itself. Passing itself to ControlOf lets the shared operations get from a Control
// pointer back to the whole Tagged object, whatever the offset between them.
class Tagged final : public Tag, public ControlOf<Tagged> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("3e1f9c2a-7b44-4d0e-8a15-c2d9e6f4b781");
  Widget widget;
  i32 count = 0;

  // Visiting covers the base widget alone, so count and mark do not travel through a saved form; a
  // copy has to carry them by other means.
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(Tagged, "widget_copies_test::Tagged", "torvu-ui", TORVU_FIELD(widget), TORVU_FIELD(count))
};

TEST(WidgetBoilerplate, AWidgetWhoseControlPartIsNotFirstCopiesAndCastsToItself) {
  auto tagged = std::make_unique<Tagged>();
  tagged->count = 7;
  tagged->mark = 11;
  tagged->widget = widget_with(Handle<UiNode>(2, 1), "Tagged", 1);
  // Kept because the unique pointer gives up ownership on conversion to Control, and later checks
  // need the concrete address.
  Tagged* raw = tagged.get();
  std::unique_ptr<Control> control = std::move(tagged);
  // Confirms the layout the test depends on. The casts to void are essential: comparing the typed
  // pointers would convert raw to its Control part first and find them equal.
  ASSERT_NE(static_cast<const void*>(control.get()), static_cast<const void*>(raw));

  EXPECT_EQ(control->as_any().downcast<Tagged>(), raw);
  EXPECT_EQ(control->as_any_mut().downcast<Tagged>(), raw);
  EXPECT_EQ(control->query_component_ref(TypeId::of<Tagged>())->downcast<Tagged>(), raw);
  EXPECT_EQ(control->query_component_ref(TypeId::of<Widget>())->downcast<Widget>(), &raw->widget);
  EXPECT_EQ(control->type_name(), "widget_copies_test::Tagged");
  EXPECT_EQ(control->id(), Tagged::kTypeUuid);
  EXPECT_EQ(control->self_size(), sizeof(Tagged));
  // The clone also has to survive being owned by a node and cast back there; the temporary node
  // lives until the end of this expression.
  EXPECT_EQ(UiNode(control->clone_boxed()).cast<Tagged>()->count, 7);

  const std::unique_ptr<Control> copy = control->clone_boxed();
  const Tagged* copied = copy->as_any().downcast<Tagged>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, raw);
  // Here the typed cast is wanted: it applies the offset, so going from Tagged back to Control
  // must land on the pointer the clone returned.
  EXPECT_EQ(static_cast<const Control*>(copied), copy.get());
  EXPECT_EQ(copied->count, 7);
  // Mark lies outside the Control part, and 11 differs from its default, so this fails if the copy
  // is built from the Control side alone.
  EXPECT_EQ(copied->mark, 11u);
  // The copy's accessor must reach its own member, not the widget of the source.
  EXPECT_EQ(&copy->widget(), &copied->widget);
  EXPECT_EQ(copy->widget().name.as_str(), "Tagged");

  AnyBox owned = Control::into_any(std::move(control));
  auto back = std::move(owned).downcast<Tagged>();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->get(), raw);
}

// Two wrappers with opposite copy rules. Copying a NotCopied gives an empty value and leaves the
// source's three elements in place, while copying a CopiedUnderLock duplicates the value held at
// that moment.
TEST(WidgetBoilerplate, GuardedMembersCopy) {
  NotCopied<std::vector<int>> watcher(std::vector<int>{1, 2, 3});
  const NotCopied<std::vector<int>> copy = watcher;
  EXPECT_TRUE(copy.get().empty());
  EXPECT_EQ(watcher.get().size(), 3u);

  CopiedUnderLock<std::string> view(std::string("zoom"));
  const CopiedUnderLock<std::string> copied = view;
  EXPECT_EQ(copied.copy(), "zoom");
  // Changing the source after the copy separates a snapshot from shared state: the earlier copy
  // still reads zoom, and one made now reads pan.
  view.with([](std::string& s) { s = "pan"; });
  EXPECT_EQ(copied.copy(), "zoom");
  EXPECT_EQ(CopiedUnderLock<std::string>(view).copy(), "pan");
}

// ---- Identities ------------------------------------------------------------------------------

TEST(WidgetIdentity, EveryBuiltTypeAnswersItsRow) {
  for (const BuiltWidgetType& type : built_widget_types())
    [&] {
      // A built type without a row ends the checks for that type alone, because the ASSERT returns
      // from the lambda and the loop goes on.
      const WidgetIdentity* row = find_widget_identity(type.type_name);
      ASSERT_NE(row, nullptr) << type.type_name;
      const std::unique_ptr<Control> widget = new_built_widget(type.type_name);
      ASSERT_NE(widget, nullptr) << type.type_name;
      // The table holds its UUIDs as text, so the id is printed and must match the row's spelling
      // character for character.
      EXPECT_EQ(widget->id().to_string(), row->uuid) << row->type;
      EXPECT_EQ(widget->type_name(), row->type_name);
    }();
}

}  // namespace
}  // namespace widget_copies_test
}  // namespace torvu
