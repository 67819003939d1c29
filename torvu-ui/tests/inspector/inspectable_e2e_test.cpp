// End to end with the default editor set: a host shows a record (optional values, a grid
// column, a record in a record) and a text widget of its own interface, picks and types through
// the interface's input events, applies the records it gets through reflection and synchronises:
// then nothing more is reported and no node is made.
#include <gtest/gtest.h>

#include "torvu-ui/text_box.hpp"
#include "inspector/driven_inspector.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/inspector/editors/enumeration_impl.hpp"
#include "torvu-ui/inspector/editors/enumeration_optional.hpp"
#include "torvu-ui/inspector/editors/inspectable.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu {
namespace inspectable_e2e_test {

struct Leaf {
  Thickness margin = Thickness::uniform(1.0f);
  TORVU_REFLECT(Leaf, "inspectable_e2e::Leaf", "torvu-ui", TORVU_FIELD(margin).display_name("Margin"))
};

struct Scene {
  std::optional<f32> value;
  std::optional<Brush> tint;
  GridDimension column = GridDimension::strict(30.0f);
  Leaf leaf;
  TORVU_REFLECT(Scene, "inspectable_e2e::Scene", "torvu-ui", TORVU_FIELD(value).display_name("Value"),
                TORVU_FIELD(tint).display_name("Tint"), TORVU_FIELD(column).display_name("Column"),
                TORVU_FIELD(leaf).display_name("Leaf"))
};

}  // namespace inspectable_e2e_test

template class InspectablePropertyEditorDefinition<inspectable_e2e_test::Leaf>;

namespace inspectable_e2e_test {
namespace {


// Applies a record: a wrapped change descends into the field by name.
void apply(ReflectMut object, const PropertyChanged& changed) {
  if (const PropertyChanged* inner = changed.action.inspectable_action()) {
    bool found = false;
    object.field_mut(changed.name, [&](std::optional<ReflectMut> field) {
      ASSERT_TRUE(field.has_value()) << changed.name;
      found = true;
      apply(*field, *inner);
    });
    EXPECT_TRUE(found);
    return;
  }
  ASSERT_NE(changed.action.object_value(), nullptr) << changed.action.debug();
  inspector::Value value = changed.action.object_value()->clone_box();
  object.set_field(changed.name, std::move(value).into_box_reflect(),
                   [&](SetFieldResult result) { EXPECT_TRUE(result.has_value()) << changed.name; });
}

struct Host : inspector_test::DrivenInspector {
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = PropertyEditorDefinitionContainer::shared_default_editors();
  Scene scene;

  Host() : DrivenInspector(glm::vec2(800.0f, 900.0f)) {
    registry->insert(InspectablePropertyEditorDefinition<Leaf>{});
    show(ReflectRef::of(scene), registry, WidgetBuilder().with_width(600.0f));
  }
  template <class X>
  const EnumPropertyEditor<std::optional<X>>& optional_editor(std::string_view name) const {
    return *ui.try_get_of<EnumPropertyEditor<std::optional<X>>>(editor(name));
  }
  // Applies what was posted, synchronises, and answers what that posted and added.
  std::pair<usize, usize> apply_and_sync() {
    for (const PropertyChanged& changed : posted) apply(ReflectMut::of(scene), changed);
    posted.clear();
    settle();
    const usize nodes = ui.nodes().alive_count();
    const SyncResult synced = context().sync(ReflectRef::of(scene), ui, 0, false, nullptr, "");
    EXPECT_TRUE(synced.has_value());
    settle();
    return {posted.size(), ui.nodes().alive_count() - nodes};
  }
};

TEST(InspectableEndToEnd, PickSomeTypeIntoThePayloadAndEditANestedRecord) {
  Host host;
  // Pick "Some" for the optional number with the mouse.
  const Handle<UiNode> list = host.optional_editor<f32>("value").variant_selector;
  host.click(list);
  host.click(host.ui.try_get_of<DropdownList>(list)->items.get().at(1));
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].name, "value");
  EXPECT_EQ(host.apply_and_sync(), (std::pair<usize, usize>{0, 0}));
  ASSERT_TRUE(host.scene.value.has_value());
  EXPECT_EQ(*host.scene.value, 0.0f);

  // Type into the payload's cell.
  const Inspector& nested = *host.ui.try_get_of<Inspector>(host.optional_editor<f32>("value").inspector);
  ASSERT_EQ(nested.context.entries.size(), 1u);
  host.type_into<f32>(nested.context.entries[0].editor, "7.5");
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].name, "value");
  ASSERT_NE(host.posted[0].action.inspectable_action(), nullptr);
  EXPECT_EQ(host.posted[0].action.inspectable_action()->name, "Some@0");
  EXPECT_EQ(host.apply_and_sync(), (std::pair<usize, usize>{0, 0}));
  EXPECT_EQ(host.scene.value, std::optional<f32>(7.5f));

  // Pick "Some" for the brush: a solid white one.
  const Handle<UiNode> tint = host.optional_editor<Brush>("tint").variant_selector;
  host.click(tint);
  host.click(host.ui.try_get_of<DropdownList>(tint)->items.get().at(1));
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.apply_and_sync(), (std::pair<usize, usize>{0, 0}));
  EXPECT_EQ(host.scene.tint, std::optional<Brush>(Brush::solid(Color::opaque(255, 255, 255))));

  // The grid column's desired size, one layer down; the leaf's left margin, two layers down.
  const Inspector& column = *host.ui.try_get_of<Inspector>(host.editor("column"));
  host.type_into<f32>(column.context.find_property_editor("desired_size")->editor, "44");
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].name, "column");
  EXPECT_EQ(host.apply_and_sync(), (std::pair<usize, usize>{0, 0}));
  EXPECT_EQ(host.scene.column.desired_size, 44.0f);

  const Inspector& leaf = *host.ui.try_get_of<Inspector>(host.editor("leaf"));
  const Inspector& margin = *host.ui.try_get_of<Inspector>(leaf.context.find_property_editor("margin")->editor);
  host.type_into<f32>(margin.context.find_property_editor("left")->editor, "3");
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(host.posted[0].name, "leaf");
  ASSERT_NE(host.posted[0].action.inspectable_action(), nullptr);
  EXPECT_EQ(host.posted[0].action.inspectable_action()->name, "margin");
  EXPECT_EQ(host.apply_and_sync(), (std::pair<usize, usize>{0, 0}));
  EXPECT_EQ(host.scene.leaf.margin.left, 3.0f);
}

TEST(InspectableEndToEnd, AWidgetOfTheSameInterfaceIsShownAndSyncsQuietly) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  BuildContext ctx(ui);
  const Handle<UiNode> label = TextBuilder(WidgetBuilder().with_name("label")).with_text("hello").build(ctx);
  // The boxed widget, which stays put while building rows grows the node pool.
  const Text& text = *ui.try_get_of<Text>(label);
  InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
      .object = ReflectRef::of(text), .ctx = ctx, .definition_container = PropertyEditorDefinitionContainer::shared_default_editors()});
  const ContextEntry* widget = context.find_property_editor("widget");
  ASSERT_NE(widget, nullptr);
  const Inspector& base = *ui.try_get_of<Inspector>(widget->editor);
  EXPECT_EQ(ui.node(base.context.stack_panel).children().size(), 37u);
  while (ui.poll_message()) {
  }
  const usize nodes = ui.nodes().alive_count();
  (void)context.sync(ReflectRef::of(*ui.try_get_of<Text>(label)), ui, 0, false, nullptr, "");
  usize reported = 0;
  while (auto message = ui.poll_message()) {
    if (message->direction() == MessageDirection::FromWidget && message->data<InspectorMessage>() != nullptr) ++reported;
  }
  EXPECT_EQ(reported, 0u);
  EXPECT_EQ(ui.nodes().alive_count(), nodes);
}

}  // namespace
}  // namespace inspectable_e2e_test
}  // namespace torvu
