// A list and a held value in an inspector driven through the user interface's input: the add
// button and an element's text become change records; applied and synchronised back, the rows
// are rebuilt after a length change and left alone otherwise.
#include <gtest/gtest.h>

#include "torvu-ui/text_box.hpp"
#include "inspector/driven_inspector.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu::collection_e2e_test {
namespace {

using namespace inspector_test;

struct Tools {
  std::vector<std::string> tags{"a", "b"};
  Cell<f32> speed{1.5f};
  TORVU_REFLECT(Tools, "collection_e2e_test::Tools", "torvu-ui", TORVU_FIELD(tags).display_name("Tags"),
                TORVU_FIELD(speed).display_name("Speed"))
};

struct ToolsUi : inspector_test::DrivenInspector {
  Tools object;

  ToolsUi() : DrivenInspector(glm::vec2(800.0f, 600.0f)) {
    show(ReflectRef::of(object), PropertyEditorDefinitionContainer::shared_default_editors());
  }
  const Inspector& widget() const { return *ui.try_get_of<Inspector>(inspector); }
  const CollectionEditor<std::string>& tags() const {
    return *ui.try_get_of<CollectionEditor<std::string>>(widget().context.find_property_editor("tags")->editor);
  }
  void sync() {
    (void)widget().context.sync(ReflectRef::of(object), ui, 0, true, nullptr, "");
    settle();
  }
};

TEST(CollectionEndToEnd, AddAndEditThroughTheInputThenSynchroniseBack) {
  ToolsUi t;
  ASSERT_EQ(t.tags().items.size(), 2u);

  t.click(t.tags().add);
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "tags");
  const auto* add = t.posted[0].action.collection_action()->as<CollectionAction::Add>();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(*add->value.value.downcast<std::string>(), "");

  // The host applies it; the refresh rebuilds the rows.
  t.object.tags.push_back(*add->value.value.downcast<std::string>());
  t.posted.clear();
  t.sync();
  EXPECT_TRUE(t.posted.empty());
  ASSERT_EQ(t.tags().items.size(), 3u);
  EXPECT_EQ(t.ui.node(Handle<UiNode>(t.tags().panel)).widget().children.size(), 3u);

  // Element 1's text, typed and committed.
  const Handle<UiNode> second = t.tags().items[1].editor_instance.editor();
  t.click(second);
  t.key(KeyCode::End);
  t.key(KeyCode::KeyX, "x");
  t.key(KeyCode::Enter);
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "tags");
  const auto* changed = t.posted[0].action.collection_action()->as<CollectionAction::ItemChanged>();
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->index, 1u);
  EXPECT_EQ(*changed->action.object_value()->downcast<std::string>(), "bx");

  // Applied and synchronised: no record, no new widget, the same rows.
  t.object.tags[1] = "bx";
  t.posted.clear();
  const usize alive = t.ui.nodes().alive_count();
  const std::vector<collection::Item> items = t.tags().items;
  t.sync();
  EXPECT_TRUE(t.posted.empty());
  EXPECT_EQ(t.ui.nodes().alive_count(), alive);
  EXPECT_EQ(t.tags().items, items);
  EXPECT_EQ(t.ui.try_get_of<TextBox>(second)->text(), "bx");
}

TEST(CollectionEndToEnd, AHeldNumberIsAPlainNumberRow) {
  ToolsUi t;
  const ContextEntry* speed = t.widget().context.find_property_editor("speed");
  ASSERT_NE(speed, nullptr);
  const auto* field = t.ui.try_get_of<NumericUpDown<f32>>(speed->editor);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value.get(), 1.5f);
  t.object.speed.set(4.0f);
  t.sync();
  EXPECT_TRUE(t.posted.empty());
  EXPECT_EQ(t.ui.try_get_of<NumericUpDown<f32>>(speed->editor)->value.get(), 4.0f);
}

}  // namespace
}  // namespace torvu::collection_e2e_test
