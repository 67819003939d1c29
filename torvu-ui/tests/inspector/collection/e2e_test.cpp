// A list and a held value in an inspector driven through the user interface's input: the add
// button and an element's text become change records; applied and synchronised back, the rows
// are rebuilt after a length change and left alone otherwise.
#include <gtest/gtest.h>

#include "torvu-ui/text_box.hpp"
#include "inspector/driven_inspector.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/enumeration_impl.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/vector_image.hpp"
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


// A grid's rows reach the list editor through the inheritable-value row: the add button gives one
// addition under "rows"; applied and synchronised, three rows; a size typed into row 1's nested
// inspector is a change of that element; applied and synchronised, nothing more.
struct GridUi : inspector_test::DrivenInspector {
  Grid grid;

  GridUi() : DrivenInspector(glm::vec2(1000.0f, 3000.0f)) {
    grid.rows = InheritableVariable<std::vector<GridDimension>>::new_non_modified(
        {GridDimension::strict(10.0f), GridDimension::strict(20.0f)});
    grid.columns = InheritableVariable<std::vector<GridDimension>>::new_non_modified({GridDimension::stretch()});
    show(ReflectRef::of(grid), PropertyEditorDefinitionContainer::shared_default_editors());
  }
  const CollectionEditor<GridDimension>& list(std::string_view name) const {
    const auto* row = ui.try_get_of<InheritablePropertyEditor>(editor(name));
    EXPECT_NE(row, nullptr) << name;
    const auto* found = ui.try_get_of<CollectionEditor<GridDimension>>(row->inner_editor);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // What the refresh posted, and how many nodes it added or took away.
  std::pair<usize, i64> sync() {
    posted.clear();
    const i64 alive = ui.nodes().alive_count();
    EXPECT_TRUE(context().sync(ReflectRef::of(grid), ui, 0, true, nullptr, "").has_value());
    settle();
    return {posted.size(), i64{ui.nodes().alive_count()} - alive};
  }
};

TEST(CollectionEndToEnd, AGridsRowsGrowAndTakeAnEditOfOneRow) {
  GridUi t;
  ASSERT_EQ(t.list("rows").items.size(), 2u);
  ASSERT_EQ(t.list("columns").items.size(), 1u);

  t.click(t.list("rows").add);
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "rows");
  const auto* add = t.posted[0].action.collection_action()->as<CollectionAction::Add>();
  ASSERT_NE(add, nullptr) << t.posted[0].action.debug();
  EXPECT_EQ(*add->value.value.downcast<GridDimension>(), GridDimension{});
  t.grid.rows.get_mut().push_back(*add->value.value.downcast<GridDimension>());
  EXPECT_EQ(t.sync().first, 0u);
  ASSERT_EQ(t.list("rows").items.size(), 3u);
  EXPECT_EQ(t.ui.node(Handle<UiNode>(t.list("rows").panel)).widget().children.size(), 3u);
  EXPECT_EQ(t.list("columns").items.size(), 1u);

  const Inspector* nested = t.ui.try_get_of<Inspector>(t.list("rows").items[1].editor_instance.editor());
  ASSERT_NE(nested, nullptr);
  const ContextEntry* size = nested->context.find_property_editor("desired_size");
  ASSERT_NE(size, nullptr);
  t.type_into<f32>(size->editor, "25");
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "rows");
  const auto* changed = t.posted[0].action.collection_action()->as<CollectionAction::ItemChanged>();
  ASSERT_NE(changed, nullptr) << t.posted[0].action.debug();
  EXPECT_EQ(changed->index, 1u);
  const PropertyChanged* inner = changed->action.inspectable_action();
  ASSERT_NE(inner, nullptr) << changed->action.debug();
  EXPECT_EQ(inner->name, "desired_size");
  EXPECT_EQ(*inner->action.object_value()->downcast<f32>(), 25.0f);

  t.grid.rows.get_mut()[1].desired_size = 25.0f;
  EXPECT_EQ(t.sync(), (std::pair<usize, i64>{0, 0}));
  EXPECT_EQ(t.ui.try_get_of<NumericUpDown<f32>>(size->editor)->value.get(), 25.0f);
  EXPECT_EQ(t.list("rows").items.size(), 3u);
}

struct Drawing {
  std::vector<Primitive> shapes{Primitive(), Primitive(Primitive::Line{glm::vec2(0.0f), glm::vec2(4.0f, 0.0f), 1.0f})};
  RefCell<FormattedText> caption;
  TORVU_REFLECT(Drawing, "collection_e2e_test::Drawing", "torvu-ui", TORVU_FIELD(shapes).display_name("Shapes"),
                TORVU_FIELD(caption).display_name("Caption"))
};

struct DrawingUi : inspector_test::DrivenInspector {
  Drawing object;

  // The text's rows are wider than the screen: the inspector is given the screen's width.
  DrawingUi() : DrivenInspector(glm::vec2(1000.0f, 3000.0f)) {
    show(ReflectRef::of(object), PropertyEditorDefinitionContainer::shared_default_editors(),
         WidgetBuilder().with_width(1000.0f));
  }
  const CollectionEditor<Primitive>& shapes() const {
    return *ui.try_get_of<CollectionEditor<Primitive>>(editor("shapes"));
  }
  // What the refresh posted, and how many nodes it added or took away.
  std::pair<usize, i64> sync() {
    posted.clear();
    const i64 alive = ui.nodes().alive_count();
    EXPECT_TRUE(context().sync(ReflectRef::of(object), ui, 0, true, nullptr, "").has_value());
    settle();
    return {posted.size(), i64{ui.nodes().alive_count()} - alive};
  }
};

// A new shape is a line of zeros (not the triangle a default shape is); a typed thickness is a
// change of that element.
TEST(CollectionEndToEnd, AListOfShapesGrowsByALineAndTakesAThickness) {
  DrawingUi t;
  ASSERT_EQ(t.shapes().items.size(), 2u);
  t.click(t.shapes().add);
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "shapes");
  const auto* add = t.posted[0].action.collection_action()->as<CollectionAction::Add>();
  ASSERT_NE(add, nullptr) << t.posted[0].action.debug();
  EXPECT_EQ(*add->value.value.downcast<Primitive>(), Primitive(Primitive::Line{}));
  t.object.shapes.push_back(*add->value.value.downcast<Primitive>());
  EXPECT_EQ(t.sync().first, 0u);
  ASSERT_EQ(t.shapes().items.size(), 3u);

  const auto* line = t.ui.try_get_of<EnumPropertyEditor<Primitive>>(t.shapes().items[1].editor_instance.editor());
  ASSERT_NE(line, nullptr);
  const Inspector* fields = t.ui.try_get_of<Inspector>(line->inspector);
  ASSERT_NE(fields, nullptr);
  const ContextEntry* thickness = fields->context.find_property_editor("Line@thickness");
  ASSERT_NE(thickness, nullptr);
  t.type_into<f32>(thickness->editor, "2.5");
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "shapes");
  const auto* changed = t.posted[0].action.collection_action()->as<CollectionAction::ItemChanged>();
  ASSERT_NE(changed, nullptr) << t.posted[0].action.debug();
  EXPECT_EQ(changed->index, 1u);
  const PropertyChanged* inner = changed->action.inspectable_action();
  ASSERT_NE(inner, nullptr) << changed->action.debug();
  EXPECT_EQ(inner->name, "Line@thickness");
  EXPECT_EQ(*inner->action.object_value()->downcast<f32>(), 2.5f);

  t.object.shapes[1] = Primitive(Primitive::Line{glm::vec2(0.0f), glm::vec2(4.0f, 0.0f), 2.5f});
  EXPECT_EQ(t.sync(), (std::pair<usize, i64>{0, 0}));
  EXPECT_EQ(t.ui.try_get_of<NumericUpDown<f32>>(thickness->editor)->value.get(), 2.5f);
}

// Text in a RefCell shows as the text itself; an edit comes back under the holder's name, and
// the cell is not left borrowed by the build, the edit or the refresh.
TEST(CollectionEndToEnd, TextInARefCellIsEditedAsItself) {
  DrawingUi t;
  const Inspector* text = t.ui.try_get_of<Inspector>(t.editor("caption"));
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(t.object.caption.is_borrowed());
  const ContextEntry* indent = text->context.find_property_editor("line_indent");
  ASSERT_NE(indent, nullptr);
  const auto* row = t.ui.try_get_of<InheritablePropertyEditor>(indent->editor);
  ASSERT_NE(row, nullptr);
  t.type_into<f32>(row->inner_editor, "3");
  ASSERT_EQ(t.posted.size(), 1u);
  EXPECT_EQ(t.posted[0].name, "caption");
  const PropertyChanged* inner = t.posted[0].action.inspectable_action();
  ASSERT_NE(inner, nullptr) << t.posted[0].action.debug();
  EXPECT_EQ(inner->name, "line_indent");
  EXPECT_EQ(*inner->action.object_value()->downcast<f32>(), 3.0f);
  EXPECT_FALSE(t.object.caption.is_borrowed());

  t.object.caption.try_borrow_mut().value()->line_indent.get_mut() = 3.0f;
  EXPECT_EQ(t.sync(), (std::pair<usize, i64>{0, 0}));
  EXPECT_FALSE(t.object.caption.is_borrowed());
  EXPECT_EQ(t.ui.try_get_of<NumericUpDown<f32>>(row->inner_editor)->value.get(), 3.0f);
}

}  // namespace
}  // namespace torvu::collection_e2e_test
