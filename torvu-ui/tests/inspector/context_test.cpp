// The inspector context: rows built from a reflected object, their context menu, the group
// header and the tab order.
#include <gtest/gtest.h>

#include "torvu-core/log.hpp"
#include "inspector/inspector_test_support.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu::inspector_context_test {
namespace {

using namespace inspector_test;

// The grid's two cells: the name column and the editor (or the message of a row without one).
struct Row {
  Handle<UiNode> title;
  Handle<UiNode> second;
};
// Reads the cells by position: child 0 is the title, child 1 the editor or message. The node must
// have both, and EXPECT_EQ reports a wrong count without stopping. It does not suit a custom row,
// whose container has a layout of its own.
Row row_of(const UserInterface& ui, Handle<UiNode> grid) {
  const std::span<const Handle<UiNode>> cells = ui.node(grid).children();
  EXPECT_EQ(cells.size(), 2u);
  return Row{cells[0], cells[1]};
}
// The rows are the direct children of the context's panel. The span looks into the node's child
// list, so fetch it again after linking or removing rows.
std::span<const Handle<UiNode>> rows_of(const UserInterface& ui, const InspectorContext& context) {
  return ui.node(context.stack_panel).children();
}
std::string tooltip_text(const UserInterface& ui, Handle<UiNode> widget) {
  const std::optional<RcUiNodeHandle>& tooltip = ui.node(widget).widget().tooltip;
  if (!tooltip) return "<none>";
  // A simple tooltip is a border holding the text.
  const Handle<UiNode> text = ui.node(tooltip->handle()).children()[0];
  return text_of(ui, text);
}

TEST(InspectorContext, RowsFollowTheFieldsWithMessagesWhereNoEditorIsBuilt) {
  Fixture f;
  // Listening has to start before the build, or the error line written during it would be missed.
  auto log = Log::add_listener();
  const InspectorContext context = f.build_context(f.record);
  std::vector<std::string> errors;
  // Empties the queue and keeps the error lines; lines of other levels do not matter here.
  while (auto m = log->try_recv()) {
    if (m->level == LogLevel::Error) errors.push_back(m->text);
  }

  // One row per field, in order; entries only for the rows with an editor.
  const auto rows = rows_of(f.ui, context);
  // Eight rows but six entries, so an entry's index is not its row's index. Rows 0 to 4 match
  // entries 0 to 4, rows 5 and 6 have none, and "framed" is entry 5 on row 7. Look an entry up by
  // name, or go through its container, to get from one to the other.
  ASSERT_EQ(rows.size(), 8u);
  std::vector<std::string> names;
  for (const ContextEntry& e : context.entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"flag", "title", "tint", "curve", "locked", "framed"}));

  // No editor for the type: a message, no entry, nothing logged.
  EXPECT_EQ(text_of(f.ui, row_of(f.ui, rows[5]).second),
            "Property Editor Is Missing For Type inspector_test::Opaque!");
  // A failing definition: one error line and the same text in the row.
  const std::string failure = "Unable to create property editor instance: Reason Custom(\"no editor today\")";
  EXPECT_EQ(text_of(f.ui, row_of(f.ui, rows[6]).second), failure);
  // The logged line ends in a line break, the row's text does not. Comparing the whole list also
  // shows that the row with the unknown type logged no error.
  EXPECT_EQ(errors, (std::vector<std::string>{failure + "\n"}));
  const Text& message = *f.ui.try_get_of<Text>(row_of(f.ui, rows[6]).second);
  // The message can be longer than the editor column is wide, so it wraps between words.
  EXPECT_EQ(message.formatted_text.wrap.get(), WrapMode::Word);

  // Entries keep the field's texts, its path, the row and the editor.
  const ContextEntry& flag = context.entries[0];
  EXPECT_EQ(flag.display_name, "Flag");
  EXPECT_EQ(flag.string_value, "true");
  EXPECT_EQ(flag.path, "flag");
  // The container is the whole row, here the grid, while the editor is the grid's second cell.
  EXPECT_EQ(flag.container, rows[0]);
  EXPECT_EQ(row_of(f.ui, rows[0]).second, flag.editor);
  EXPECT_EQ(flag.value_type_id, TypeId::of<bool>());
  // A string's text form keeps its quotes, unlike the bare true of the flag.
  EXPECT_EQ(context.entries[1].string_value, "\"hello\"");
  EXPECT_EQ(context.object_type_id, TypeId::of<Record>());
  // The context holds the same container it was built with, not a copy, so a definition added
  // later is found through it too.
  EXPECT_EQ(context.definition_container, f.registry);
}

TEST(InspectorContext, RowLayoutTooltipsAndReadOnlyFields) {
  Fixture f;
  const InspectorContext context = f.build_context(f.record);
  const auto rows = rows_of(f.ui, context);
  const Row flag = row_of(f.ui, rows[0]);

  const Grid& grid = *f.ui.try_get_of<Grid>(rows[0]);
  ASSERT_EQ(grid.columns.get().size(), 2u);
  // The name column has a fixed width, equal to a default context's name_column_width, and the
  // editor stretches over what is left.
  EXPECT_EQ(grid.columns.get()[0], GridDimension::strict(150.0f));
  EXPECT_EQ(grid.columns.get()[1], GridDimension::stretch());
  EXPECT_EQ(grid.rows.get(), (std::vector<GridDimension>{GridDimension::automatic()}));
  EXPECT_EQ(text_of(f.ui, flag.title), "Flag");
  EXPECT_EQ(f.ui.node(flag.second).widget().column.get(), 1u);
  EXPECT_EQ(f.ui.node(flag.title).widget().column.get(), 0u);

  // Descriptions: the display name, and the doc text after a blank line when there is one.
  EXPECT_EQ(tooltip_text(f.ui, flag.title), "Flag\n\n Whether it is on.");
  // Without a doc text the tooltip is the display name alone, with no trailing blank line.
  EXPECT_EQ(tooltip_text(f.ui, row_of(f.ui, rows[1]).title), "Title");

  // Read-only: the editor is disabled, the row is not, and the entry is there.
  const ContextEntry& locked = *context.find_property_editor("locked");
  EXPECT_FALSE(f.ui.node(locked.editor).widget().enabled.get());
  // The flag shows that enabled was set on this editor explicitly; the value false alone would not
  // tell.
  EXPECT_TRUE(f.ui.node(locked.editor).widget().enabled.flags().contains(VariableFlags::MODIFIED));
  EXPECT_TRUE(f.ui.node(locked.container).widget().enabled.get());
  EXPECT_TRUE(f.ui.node(context.find_property_editor("title")->editor).widget().enabled.get());

  // A custom row is the definition's container unchanged: no title, grid or tooltip added.
  const ContextEntry& framed = *context.find_property_editor("framed");
  // The row's root is the definition's own stack panel, where an ordinary row has a grid.
  EXPECT_EQ(f.ui.try_get_of<StackPanel>(framed.container) != nullptr, true);
  EXPECT_EQ(f.ui.node(framed.container).children().size(), 2u);
  EXPECT_EQ(f.ui.node(framed.container).children()[1], framed.editor);
  EXPECT_FALSE(f.ui.node(framed.container).widget().tooltip.has_value());
}

TEST(InspectorContext, HeaderMarginsFollowTheLayer) {
  // A fresh fixture for each layer keeps the widgets of one pass out of the next.
  for (const usize layer : {0u, 1u, 2u}) {
    SCOPED_TRACE(layer);
    Fixture f;
    const InspectorContext context = f.build_context(f.record, false, layer);
    const Thickness header = f.ui.node(row_of(f.ui, rows_of(f.ui, context)[0]).title).widget().margin.get();
    // The left margin grows by 10 for each layer: 12, 22, then 32 at layer 2. The other three
    // sides stay the same.
    EXPECT_EQ(header, Thickness::left_top_right_bottom(12.0f + 10.0f * static_cast<f32>(layer), 1.0f, 4.0f, 1.0f));
    BuildContext ctx(f.ui);
    const Handle<UiNode> group = make_expander_check_box(layer, "Group", "", ctx);
    // A group header sits 10 to the left of the field titles of its own layer: 2, 12, 22 against
    // 12, 22, 32.
    EXPECT_EQ(f.ui.node(group).widget().margin.get(),
              Thickness::left_top_right_bottom(2.0f + 10.0f * static_cast<f32>(layer), 1.0f, 4.0f, 1.0f));
    // Only layer 0 numbers the tab order.
    const std::optional<usize> tab = f.ui.node(context.entries[0].editor).widget().tab_index.get();
    // A nested context leaves its editors without numbers. If each one counted from the start
    // again, the same indices would turn up several times in one inspector.
    EXPECT_EQ(tab.has_value(), layer == 0);
    // The contexts in this test are built with false as the second argument, and their entries
    // carry no text form of the values, unlike the default build in the first test.
    for (const ContextEntry& e : context.entries) EXPECT_TRUE(e.string_value.empty());
  }
}

TEST(InspectorContext, PathsFollowTheBasePath) {
  Fixture f;
  EXPECT_EQ(f.build_context(f.record).find_property_editor("title")->path, "title");
  // A base path is joined to the field name with a dot; an empty one adds no dot, as the line
  // above shows.
  EXPECT_EQ(f.build_context(f.record, false, 0, "physics").find_property_editor("title")->path, "physics.title");
}

// Three fields of types the test registry can edit, so there are no message rows and the tab
// numbers have no gaps to explain.
struct Three {
  bool first = false;
  std::string second;
  char32_t third = U'x';
  TORVU_REFLECT(Three, "inspector_test::Three", "torvu-ui", TORVU_FIELD(first), TORVU_FIELD(second),
                TORVU_FIELD(third))
};

TEST(InspectorContext, TabOrderRunsDownTheRowsAndSkipsGroupHeaders) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  BuildContext ctx(ui);
  const Three three;
  const InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
      .object = ReflectRef::of(three), .ctx = ctx, .definition_container = test_registry()});
  std::vector<std::optional<usize>> tabs;
  for (const ContextEntry& e : context.entries) tabs.push_back(ui.node(e.editor).widget().tab_index.get());
  // Numbers start at 1, not 0, and follow the order of the fields.
  EXPECT_EQ(tabs, (std::vector<std::optional<usize>>{1u, 2u, 3u}));

  const Handle<UiNode> group = make_expander_check_box(0, "Group", "Doc", ctx);
  // The header does not accept input, which is what tells it apart from the editors when the
  // numbers are given out.
  EXPECT_FALSE(ui.node(group).widget().accepts_input);
  ASSERT_TRUE(ui.link_nodes(group, context.stack_panel).has_value());
  // The group was linked after from_object had numbered the rows, so the numbering is run again
  // with the header in the tree.
  assign_tab_indices(context.stack_panel.transmute<StackPanel>(), ui);
  EXPECT_FALSE(ui.node(group).widget().tab_index.get().has_value());
}

TEST(InspectorContext, TabNumberingEndsOnAChildCycle) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  BuildContext ctx(ui);
  const Handle<UiNode> inner = TextBoxBuilder(WidgetBuilder()).build(ctx);
  const Handle<UiNode> outer = StackPanelBuilder(WidgetBuilder().with_child(inner)).build(ctx);
  // What a damaged saved scene can hold: a child list that leads back to its owner.
  ui.node_mut(inner).widget_mut().children.push_back(outer);
  // Coming back from this call is the main check, since a walk that simply followed the child
  // lists would go round for ever.
  assign_tab_indices(outer.transmute<StackPanel>(), ui);
  EXPECT_TRUE(ui.node(inner).widget().tab_index.get().has_value());
}

TEST(InspectorContext, EmptyObjectsStillGetTheirMenu) {
  Fixture f;
  // Turns down every field, which leaves a context with no rows and no entries.
  const FieldFilter nothing = std::make_shared<const std::function<bool(ReflectRef)>>([](ReflectRef) { return false; });
  BuildContext ctx(f.ui);
  const InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
      .object = ReflectRef::of(f.record), .ctx = ctx, .definition_container = f.registry, .filter = nothing});
  EXPECT_TRUE(context.entries.empty());
  EXPECT_TRUE(rows_of(f.ui, context).empty());
  ASSERT_TRUE(context.menu.context_menu.has_value());
  const Handle<UiNode> menu = context.menu.context_menu->handle();
  EXPECT_NE(f.ui.try_get_of<ContextMenu>(menu), nullptr);
  // The panel and the context hold the same menu, so the handles kept in the context belong to the
  // menu that the panel opens.
  EXPECT_EQ(f.ui.node(context.stack_panel).widget().context_menu, context.menu.context_menu);
  std::vector<std::string> items;
  // The order of this list is the order of the expected texts below; it does not check the order
  // inside the menu.
  for (const Handle<UiNode> item : {context.menu.copy_value_as_string, context.menu.copy_value, context.menu.paste_value}) {
    const MenuItemContent::Text* text = f.ui.try_get_of<MenuItem>(item)->content.get()->as<MenuItemContent::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->arrow);
    items.push_back(text->text);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Copy Value as String", "Copy Value", "Paste Value"}));
  // The menu is built along with the context but stays hidden at first.
  EXPECT_FALSE(f.ui.node(menu).widget().visibility.get());
}

TEST(InspectorContext, DefaultAndCopies) {
  const InspectorContext empty;
  EXPECT_EQ(empty.name_column_width, 150.0f);
  EXPECT_TRUE(empty.stack_panel.is_none());
  EXPECT_FALSE(empty.menu.context_menu.has_value());
  // With no object to describe, the type is that of std::monostate, so it matches no reflected
  // object.
  EXPECT_EQ(empty.object_type_id, TypeId::of<std::monostate>());
  ASSERT_NE(empty.definition_container, nullptr);
  EXPECT_NE(empty.definition_container->definition_of(TypeId::of<bool>()), nullptr);
  // Each default context gets a container of its own, so adding a definition to one does not
  // change another.
  EXPECT_NE(InspectorContext().definition_container, empty.definition_container);

  // A copy shares the menu: dropping the first of two keeps the menu widget.
  Fixture f;
  // Kept behind a pointer so that the first context can be destroyed while its copy lives on.
  auto first = std::make_unique<InspectorContext>(f.build_context(f.record));
  const InspectorContext second = *first;
  EXPECT_EQ(second.definition_container, first->definition_container);
  // Both handles point to one shared record, so the menu lasts as long as either of them.
  EXPECT_TRUE(second.menu.context_menu->same_record(*first->menu.context_menu));
  const Handle<UiNode> menu = second.menu.context_menu->handle();
  first.reset();
  // Lets the interface work through its pending messages; a removal queued by dropping the first
  // context would have taken effect before the check.
  f.pump();
  EXPECT_NE(f.ui.try_get(menu), nullptr);
}

}  // namespace
}  // namespace torvu::inspector_context_test
