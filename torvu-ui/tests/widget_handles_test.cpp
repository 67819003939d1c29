// Typed widget handles: they name their node, come back only through a type check, and every
// built type's handle reflects as a node handle. The walk over every built type reads every
// widget header, so these sit in a unit of their own.
#include <gtest/gtest.h>

#include <algorithm>

#include "torvu-ui/built_widgets.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace widget_copies_test {
namespace {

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
// The walk asks each handle's reflector, which its table answers through (as a button handle's
// does below): building every widget handle's table here cost this unit 13 s more.
TEST(TypedHandles, EveryBuiltTypesHandleIsRemappedAsANodeHandle) {
  const auto names_a_node = [](std::span<const TypeId> kinds) {
    return std::find(kinds.begin(), kinds.end(), TypeId::of<UiNode>()) != kinds.end();
  };
  struct Kinds {
    std::string_view type;
    std::span<const TypeId> kinds;
  };
  std::vector<Kinds> handles;
  for_each_type(BuiltWidgetTypes{}, [&]<class T>() {
    handles.push_back({type_name_v<T>, Reflector<Handle<T>>::query_derived_types(Handle<T>())});
  });
  for (const Kinds& handle : handles) EXPECT_TRUE(names_a_node(handle.kinds)) << handle.type;
  const std::span<const TypeId> button = ReflectRef::of(Handle<Button>()).query_derived_types();
  EXPECT_TRUE(names_a_node(button));
  EXPECT_EQ(button.data(), Reflector<Handle<Button>>::query_derived_types(Handle<Button>()).data());
}

}  // namespace
}  // namespace widget_copies_test
}  // namespace torvu
