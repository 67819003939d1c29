// A list and a held value in an inspector driven through the user interface's input: the add
// button and an element's text become change records; applied and synchronised back, the rows
// are rebuilt after a length change and left alone otherwise.
#include <gtest/gtest.h>

#include "torvu-ui/text_box.hpp"
#include "inspector/driven_inspector.hpp"
#include "torvu-ui/brush.hpp"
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

struct Ramp {
  std::vector<GradientPoint> stops{{0.0f, Color::opaque(255, 0, 0)}, {1.0f, Color::opaque(0, 0, 255)}};
  TORVU_REFLECT(Ramp, "collection_e2e_test::Ramp", "torvu-ui", TORVU_FIELD(stops).display_name("Stops"))
};

struct RampUi : inspector_test::DrivenInspector {
  Ramp object;

  RampUi() : DrivenInspector(glm::vec2(800.0f, 900.0f)) {
    show(ReflectRef::of(object), PropertyEditorDefinitionContainer::shared_default_editors());
  }
  const CollectionEditor<GradientPoint>& stops() const {
    return *ui.try_get_of<CollectionEditor<GradientPoint>>(editor("stops"));
  }
  void sync() {
    ASSERT_TRUE(context().sync(ReflectRef::of(object), ui, 0, true, nullptr, "").has_value());
    settle();
  }
};

// A list of records in the default set: each stop is a nested inspector, and a number typed into
// one comes back as a change of that element of the list.
TEST(CollectionEndToEnd, AListOfRecordsGrowsAndTakesAnEditOfOneStop) {
  RampUi t;
  ASSERT_EQ(t.stops().items.size(), 2u);

  t.click(t.stops().add);
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "stops");
  const auto* add = t.posted[0].action.collection_action()->as<CollectionAction::Add>();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(*add->value.value.downcast<GradientPoint>(), GradientPoint{});
  t.object.stops.push_back(*add->value.value.downcast<GradientPoint>());
  t.posted.clear();
  t.sync();
  EXPECT_TRUE(t.posted.empty());
  ASSERT_EQ(t.stops().items.size(), 3u);

  // Element 1's stop, typed into its nested inspector.
  const Inspector* nested = t.ui.try_get_of<Inspector>(t.stops().items[1].editor_instance.editor());
  ASSERT_NE(nested, nullptr);
  const ContextEntry* stop = nested->context.find_property_editor("stop");
  ASSERT_NE(stop, nullptr);
  t.type_into<f32>(stop->editor, "0.5");
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "stops");
  const auto* changed = t.posted[0].action.collection_action()->as<CollectionAction::ItemChanged>();
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->index, 1u);
  const PropertyChanged* inner = changed->action.inspectable_action();
  ASSERT_NE(inner, nullptr) << changed->action.debug();
  EXPECT_EQ(inner->name, "stop");
  EXPECT_EQ(*inner->action.object_value()->downcast<f32>(), 0.5f);

  // Applied and synchronised: nothing posted, no widget added.
  t.object.stops[1].stop = 0.5f;
  t.posted.clear();
  const usize alive = t.ui.nodes().alive_count();
  t.sync();
  EXPECT_TRUE(t.posted.empty());
  EXPECT_EQ(t.ui.nodes().alive_count(), alive);
  EXPECT_EQ(t.ui.try_get_of<NumericUpDown<f32>>(stop->editor)->value.get(), 0.5f);
}

}  // namespace
}  // namespace torvu::collection_e2e_test
