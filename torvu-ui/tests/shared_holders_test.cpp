// The shared holders the UI keeps: a widget's shared handle to its menu or tooltip, and the
// shared header of a UI resource that a walk reaches from inside itself.
#include <gtest/gtest.h>

#include "torvu-core/reflect/traverse.hpp"
#include "torvu-resource/untyped_resource.hpp"
#include "torvu-test/reflect_conformance.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_scratch_folder.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using namespace reflect_conformance;
using ui_test::add_probe;
using ui_test::link;

Handle<UiNode> handle_in(ReflectRef value) {
  Handle<UiNode> found;
  downcast_ref<Handle<UiNode>>(value, [&](const Handle<UiNode>* h) {
    ASSERT_NE(h, nullptr);
    found = *h;
  });
  return found;
}

TEST(SharedWidgetHandle, ReflectsItsSharedRecordAsZeroThenHandle) {
  UserInterface ui(glm::vec2(100.0f));
  RcUiNodeHandle menu(Handle<UiNode>(5, 1), ui.sender());
  const ReflectMut view = ReflectMut::of(menu);
  EXPECT_EQ(view.type_name(), "torvu_ui::RcUiNodeHandle");
  view.fields_ref([&](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name(), "0");
    EXPECT_EQ(fields[0].value.type_name(),
              "std::shared_ptr<torvu_core::sync::Locked<torvu_ui::RcUiNodeHandleInner>>");
    ReflectRef record = fields[0].value.field_value_as_reflect();
    EXPECT_EQ(record.type_name(), "torvu_ui::RcUiNodeHandleInner");
    record.fields_ref([&](std::span<const FieldRef> inner) {
      ASSERT_EQ(inner.size(), 1u);
      EXPECT_EQ(inner[0].name(), "handle");
      EXPECT_EQ(inner[0].descriptor->display_name, "Handle");
    });
  });
  view.field_mut("0", [&](std::optional<ReflectMut> record) {
    ASSERT_TRUE(record);
    record->field("handle", [&](std::optional<ReflectRef> h) {
      ASSERT_TRUE(h);
      EXPECT_EQ(handle_in(*h), Handle<UiNode>(5, 1));
    });
    record->field("Handle", [&](std::optional<ReflectRef> h) { EXPECT_FALSE(h); });
    record->set_field("handle", make_reflect_box(Handle<UiNode>(6, 2)), [&](SetFieldResult old) {
      ASSERT_TRUE(old);
      EXPECT_EQ(held<Handle<UiNode>>(*old), Handle<UiNode>(5, 1));
    });
    expect_wrong_value_type(*record, "handle", make_reflect_box<u32>(6), type_name_v<Handle<UiNode>>);
    // Copying the record would make a second remover of the widget: there is none.
    EXPECT_FALSE(record->try_clone_box());
  });
  EXPECT_EQ(menu.handle(), Handle<UiNode>(6, 2));

  auto shared = std::make_shared<Locked<RcUiNodeHandleInner>>();
  check_holder<std::shared_ptr<Locked<RcUiNodeHandleInner>>, RcUiNodeHandleInner>(HolderKind::Transparent,
                                                                                  shared);
}

// A copied subtree shares its owner's menu record: remapping the copy's handles must not point
// the original's menu at the copy's.
TEST(SharedWidgetHandle, CopyingASubtreeLeavesTheOriginalsRecordAlone) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> menu = add_probe(ui, WidgetBuilder().with_name("Menu"));
  const Handle<UiNode> owner =
      add_probe(ui, WidgetBuilder().with_name("Owner").with_context_menu(RcUiNodeHandle(menu, ui.sender())));
  link(ui, menu, owner);
  const Handle<UiNode> copy = ui.copy_node_with_limit(owner);
  ASSERT_TRUE(copy.is_some());
  const auto& original_menu = ui.node(owner).widget().context_menu;
  ASSERT_TRUE(original_menu);
  EXPECT_EQ(original_menu->handle(), menu);
  const auto& copied_menu = ui.node(copy).widget().context_menu;
  ASSERT_TRUE(copied_menu);
  EXPECT_TRUE(copied_menu->same_record(*original_menu));
}

class SelfReferringUi : public ui_test::UiScratchFolder {};

// A UI loaded from a file whose root widget is then given that very resource (a file naming
// itself is refused by the loader): a walk of everything reachable from the resource meets its
// own header inside itself and skips it with one warning, instead of waiting for its own lock
// until "lock timeout".
TEST_F(SelfReferringUi, AWalkThroughItsOwnResourceEndsAtOnce) {
  {
    UserInterface ui(glm::vec2(100.0f));
    ASSERT_TRUE(ui.save_to_file("data/self.ui").has_value());
  }
  const UiResource loaded = manager().request<UserInterface>("data/self.ui");
  const auto result = wait_bounded(loaded);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  {
    auto data = loaded.data_ref();
    UserInterface& ui = data.get_mut();
    ui.node_mut(ui.root()).widget_mut().resource = loaded;
  }
  usize visited = 0;
  const std::vector<std::string> problems = ui_test::problems_during([&] {
    UntypedResource handle = loaded.untyped;
    apply_recursively_mut(ReflectMut::of(handle), [&](ReflectMut) { ++visited; }, {});
  });
  EXPECT_GT(visited, 10u);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("re-entrant reflection access to a locked value skipped"), std::string::npos);
  // Break the cycle so that the resource can go.
  auto data = loaded.data_ref();
  UserInterface& ui = data.get_mut();
  ui.node_mut(ui.root()).widget_mut().resource.reset();
}

}  // namespace
}  // namespace torvu
