// The curve editor's model: what the builder makes (curves, brushes, the context menu and its key
// fields), the registry entry, the saved form and its round trip, cloning, the message set and
// the editor's reflection.
#include <gtest/gtest.h>

#include "curve/curve_editor_fixture.hpp"
#include "editors_test_support.hpp"
#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"

namespace torvu::curve_test {
namespace {

// Returns a marker in angle brackets when the node is no menu item or has other content, so a
// wrong node shows up as a readable mismatch instead of a crash.
std::string item_text(const UserInterface& ui, Handle<UiNode> item) {
  const MenuItem* menu_item = ui.try_get_of<MenuItem>(item);
  if (menu_item == nullptr || !menu_item->content.get()) return "<not an item>";
  const auto* text = menu_item->content.get()->as<MenuItemContent::Text>();
  // The text comes back only if the arrow flag is set and the shortcut is empty, so each label
  // compared through this helper checks those two settings as well.
  return text != nullptr && text->arrow && text->shortcut.empty() ? text->text : "<other content>";
}

TEST(CurveEditorModel, TheBuilderCopiesTheCurvesIntoKeyViewsWithTheKeyBrush) {
  // One linear and one cubic key with unequal tangents show that the kind is carried over, and the
  // ids differ between curves and keys so that a mix-up cannot pass.
  const std::vector<Curve> curves{
      make_curve(1, {key(11, 0.0f, 1.0f)}),
      make_curve(2, {key(21, 2.0f, 3.0f, CurveKeyKind::cubic(0.5f, -0.5f))}),
  };
  EditorUi e(CurveEditorBuilder(placed())
                 .with_curves(curves)
                 .with_background_curves({make_curve(3, {key(31, 5.0f, 5.0f)})}));
  const CurveEditor& ed = e.ed();
  ASSERT_EQ(ed.curves.curves.size(), 2u);
  // Edited curves and unselected keys share this grey; the same value is expected of the key brush
  // further down.
  const Brush grey = Brush::solid(Color(140, 140, 140, 255));
  EXPECT_EQ(ed.curves.curves[0].id, id(1));
  EXPECT_EQ(ed.curves.curves[0].brush, grey);
  EXPECT_EQ(ed.curves.curves[0].keys, (std::vector{CurveKeyView({0.0f, 1.0f}, CurveKeyKind::linear(), id(11))}));
  EXPECT_EQ(ed.curves.curves[1].id, id(2));
  EXPECT_EQ(ed.curves.curves[1].keys,
            (std::vector{CurveKeyView({2.0f, 3.0f}, CurveKeyKind::cubic(0.5f, -0.5f), id(21))}));
  // Background curves take the style's light brush; edited curves are not among them.
  const Brush light = style_brush_or_default(e.ui.style, "Global.Brush.Light");
  // Without this check the brush comparisons below could pass with the background curves painted
  // in the ordinary grey.
  EXPECT_NE(light, grey);
  ASSERT_EQ(ed.background_curves.curves.size(), 1u);
  EXPECT_EQ(ed.background_curves.curves[0].id, id(3));
  EXPECT_EQ(ed.background_curves.curves[0].brush, light);
  EXPECT_EQ(ed.background_curve_brush, light);

  EXPECT_EQ(ed.key_brush, grey);
  EXPECT_EQ(ed.selected_key_brush, Brush::solid(Color(220, 220, 220, 255)));
  EXPECT_EQ(ed.grid_brush, Brush::solid(Color(110, 110, 110, 50)));
  // These are the builder's values when nothing is set. A default-constructed editor has zeros and
  // false in several of these places, as the registry test shows.
  EXPECT_EQ(ed.key_size, 8.0f);
  EXPECT_EQ(ed.handle_radius, 36.0f);
  EXPECT_EQ(ed.curve_transform.position(), glm::vec2(0.0f));
  EXPECT_EQ(ed.curve_transform.scale(), glm::vec2(1.0f));
  EXPECT_EQ(ed.grid_size, glm::vec2(50.0f));
  EXPECT_EQ(ed.min_zoom, glm::vec2(0.001f));
  EXPECT_EQ(ed.max_zoom, glm::vec2(1000.0f));
  EXPECT_TRUE(ed.show_x_values && ed.show_y_values && ed.show_background_curves);
  // The four are optional, and a new editor has none of them: no view limits, nothing selected, no
  // drag running and no fit waiting.
  EXPECT_FALSE(ed.view_bounds || ed.selection || ed.operation_context || ed.zoom_to_fit_timer);
  EXPECT_TRUE(ed.widget.preview_messages);
  EXPECT_TRUE(ed.widget.need_update);
  // The foreground is checked by its style name, not by a colour, so the editor stays bound to the
  // style entry.
  EXPECT_EQ(ed.widget.foreground.get().name.as_str(), "Global.Brush.Bright");
  EXPECT_EQ(ed.text.base_size(), 14.0f);
  EXPECT_EQ(ed.text.brush.get(), Brush::solid(Color(100, 100, 100, 255)));
  EXPECT_EQ(ed.text.constraint, glm::vec2(128.0f));
}

TEST(CurveEditorModel, AStyleWithoutTheLightBrushGivesWhiteAndAGivenForegroundStays) {
  // The interface is built by hand here because the build context has to lose its style before the
  // editor is made.
  UserInterface ui(glm::vec2(100.0f));
  BuildContext ctx(ui);
  ctx.style = StyleResource();  // no style at all
  const Handle<CurveEditor> h =
      CurveEditorBuilder(WidgetBuilder().with_foreground(StyledProperty<Brush>(Brush::solid(Color(1, 2, 3, 4)))))
          .with_background_curves({make_curve(1, {})})
          .build(ctx);
  const CurveEditor& ed = *ui.try_get_of(h);
  // With no style to look the light brush up in, both the editor's own brush and the one copied
  // into the curve fall back to opaque white.
  EXPECT_EQ(ed.background_curve_brush, Brush::solid(Color(255, 255, 255, 255)));
  EXPECT_EQ(ed.background_curves.curves[0].brush, Brush::solid(Color(255, 255, 255, 255)));
  // A foreground given to the widget builder must win over the style entry that the editor
  // otherwise sets.
  EXPECT_EQ(ed.widget.foreground_brush(), Brush::solid(Color(1, 2, 3, 4)));
}

TEST(CurveEditorModel, TheContextMenuListsTheKeyFieldsAndItemsInOrder) {
  EditorUi e;
  const UserInterface& ui = e.ui;
  const curve::ContextMenu& m = e.menu();
  // The popup is the editor's own context menu, shared.
  ASSERT_TRUE(e.ed().widget.context_menu);
  // Two places hold the popup, the widget's context menu and the editor's menu record. They must
  // be the same counted record, not two menus that look alike.
  EXPECT_TRUE(e.ed().widget.context_menu->same_record(m.widget));
  // The leading colons are needed because two types are called ContextMenu: the popup control in
  // torvu and, in curve, the record of handles to the menu's parts.
  const ::torvu::ContextMenu* popup = ui.try_get_of<::torvu::ContextMenu>(m.widget.handle());
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->popup.stays_open.get());
  EXPECT_TRUE(popup->popup.smart_placement.get());
  EXPECT_FALSE(popup->popup.restrict_picking.get());
  EXPECT_EQ(popup->popup.placement.get(), Placement::cursor());

  const Handle<UiNode> panel = popup->popup.content.get();
  ASSERT_NE(ui.try_get_of<StackPanel>(panel), nullptr);
  // The order of the children is the order on screen. The three kind items are missing here
  // because they belong to the submenu of "Key...", checked further down.
  EXPECT_EQ(ui.node(panel).widget().children,
            (std::vector{m.key_properties, m.add_key, m.remove, m.key, m.zoom_to_fit, m.copy_keys, m.paste_keys}));
  const std::pair<Handle<UiNode>, std::string> items[] = {
      {m.add_key, "Add Key"},       {m.remove, "Remove"},         {m.key, "Key..."},
      {m.make_constant, "Constant"}, {m.make_linear, "Linear"},     {m.make_cubic, "Cubic"},
      {m.zoom_to_fit, "Zoom To Fit"}, {m.copy_keys, "Copy Selected Keys"}, {m.paste_keys, "Paste Keys"},
  };
  for (const auto& [item, text] : items) EXPECT_EQ(item_text(ui, item), text);
  // The submenu holds typed item handles while the editor's record holds untyped ones, so they are
  // transmuted for the comparison.
  EXPECT_EQ(ui.try_get_of<MenuItem>(m.key)->items(),
            (std::vector{m.make_constant.transmute<MenuItem>(), m.make_linear.transmute<MenuItem>(),
                         m.make_cubic.transmute<MenuItem>()}));
  // Nothing is selected: the key rows, "Remove" and "Key..." start disabled.
  for (const Handle<UiNode> off : {m.remove, m.key, m.key_properties}) EXPECT_FALSE(ui.node(off).widget().is_enabled());
  // Copying and pasting stay enabled even with nothing selected.
  for (const Handle<UiNode> on : {m.add_key, m.zoom_to_fit, m.copy_keys, m.paste_keys})
    EXPECT_TRUE(ui.node(on).widget().is_enabled());

  // The grid: "Location" and its field in row 0, "Value" and its field in row 1.
  const Grid* grid = ui.try_get_of<Grid>(m.key_properties);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columns.get().size(), 2u);
  EXPECT_EQ(grid->rows.get(), (std::vector{GridDimension::strict(22.0f), GridDimension::strict(22.0f)}));
  // The two labels have no handle in the menu record, so they are reached through the grid's
  // children, where each label comes right before its field.
  const std::vector<Handle<UiNode>>& cells = ui.node(m.key_properties).widget().children;
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(editors_test::shown_text(ui, cells[0]), "Location");
  EXPECT_EQ(cells[1], m.key_location);
  EXPECT_EQ(editors_test::shown_text(ui, cells[2]), "Value");
  EXPECT_EQ(cells[3], m.key_value);
  // Both fields are set up alike: they start at 0, step by 1, show 3 decimals and go up to the
  // largest f32, since locations and values have no upper bound of their own.
  for (const Handle<UiNode> field : {m.key_location, m.key_value}) {
    const NumericUpDown<f32>* f = ui.try_get_of<NumericUpDown<f32>>(field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->value.get(), 0.0f);
    EXPECT_EQ(f->step.get(), 1.0f);
    EXPECT_EQ(f->precision.get(), 3u);
    EXPECT_EQ(f->max_value.get(), std::numeric_limits<f32>::max());
  }
  // Rows and columns count from 0, so this is the second row and the second column, to the right
  // of its label.
  EXPECT_EQ(ui.node(m.key_value).widget().row.get(), 1u);
  EXPECT_EQ(ui.node(m.key_value).widget().column.get(), 1u);
}

TEST(CurveEditorModel, TheRegistryVariantBuildsADefaultEditor) {
  WidgetConstructorContainer registry = new_widget_constructor_container();
  UserInterface ui(glm::vec2(100.0f));
  Handle<UiNode> made;
  {
    // The view of the registry's map lives only in this block, and the handle is carried out of
    // it, so the view is gone before the registry is used again below.
    auto view = registry.map();
    const WidgetConstructor& entry = (*view)[CurveEditor::kTypeUuid];
    EXPECT_EQ(entry.group, "Input");
    EXPECT_EQ(entry.assembly_name, "torvu-ui");
    ASSERT_EQ(entry.variants.size(), 1u);
    EXPECT_EQ(entry.variants[0].name, "Curve Editor");
    made = *entry.variants[0].constructor(ui).as_handle();
  }
  // The variant returns an untyped handle. Giving it the editor's type and looking it up proves
  // that the node is in this interface and is a curve editor.
  const CurveEditor* ed = ui.try_get_of(ui.typed<CurveEditor>(made));
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(ed->widget.name.as_str(), "Curve Editor");
  EXPECT_EQ(ed->grid_size, glm::vec2(50.0f));
  EXPECT_EQ(ed->min_zoom, glm::vec2(0.001f));
  EXPECT_EQ(ed->max_zoom, glm::vec2(1000.0f));
  EXPECT_TRUE(ed->show_x_values && ed->show_y_values && ed->show_background_curves);
  EXPECT_TRUE(ed->curves.curves.empty());
  // Saved data and the registry find the type by its name and id, so a change to either is a
  // change of format and not just a rename.
  EXPECT_EQ(ed->type_name(), "torvu_ui::curve::CurveEditor");
  EXPECT_EQ(ed->id().to_string(), "5c7b087e-871e-498d-b064-187b604a37d8");

  // The default value a saved scene starts from: white, zero, false, empty.
  const std::optional<UiNode> blank = registry.try_create(CurveEditor::kTypeUuid);
  ASSERT_TRUE(blank);
  // This value is created without building anything, so unlike the variant above it has no builder
  // defaults and no menu: its menu handles are NONE.
  const CurveEditor* d = blank->cast<CurveEditor>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->key_brush, Brush::solid(Color(255, 255, 255, 255)));
  EXPECT_EQ(d->grid_size, glm::vec2(0.0f));
  EXPECT_EQ(d->max_zoom, glm::vec2(0.0f));
  EXPECT_FALSE(d->show_x_values || d->show_background_curves);
  EXPECT_EQ(d->context_menu.widget.handle(), Handle<UiNode>::NONE);
  EXPECT_EQ(d->context_menu.add_key, Handle<UiNode>::NONE);
}


// A saved region's own entries as the text form writes them: its fields in its header, in order,
// then its child regions, in order ("Name[fields]" lines one tab deeper).
struct SavedRegion {
  // The names only, without kind or value: "KeySize<f32:8>" is kept as "KeySize".
  std::vector<std::string> fields;
  std::vector<std::string> regions;
};

// Finds the first region with this name at exactly this depth and lists its direct entries. A
// region that is not there gives two empty lists, so the comparison in the test fails with the
// whole expected list shown.
SavedRegion saved_region(const std::string& text, const std::string& name, usize depth) {
  SavedRegion out;
  const std::string tabs(depth, '\t');
  // The line break and the exact number of tabs tie the match to a line start at the wanted depth,
  // so a region of the same name one level deeper is passed over.
  const usize at = text.find("\n" + tabs + name + "[");
  if (at == std::string::npos) return out;
  // The header is taken to end at the first closing bracket, so this only works for headers whose
  // values contain none.
  const usize header_end = text.find(']', at);
  // Fields: "Key<kind:value>" one after another.
  for (usize i = at + 1 + depth + name.size() + 1; i < header_end;) {
    // In "KeySize<f32:8>HandleRadius<f32:36>" the name runs up to the "<", and the search goes on
    // right after the ">", at the "H".
    const usize open = text.find('<', i);
    const usize close = text.find('>', open);
    out.fields.push_back(text.substr(i, open - i));
    i = close + 1;
  }
  // Children lie between "{" and "}" at the region's depth, one tab deeper.
  const usize body = text.find("\n" + tabs + "{\n", header_end);
  // The closing brace must sit at the region's own depth; the braces of its children have more
  // tabs in front and do not match.
  const usize end = text.find("\n" + tabs + "}", body);
  const std::string child = "\n" + tabs + "\t";
  // Each match is a line start with at least one tab more than the region. Going on from i + 1
  // keeps the search from finding the same place again, and the bound at the closing brace keeps
  // it out of the regions that follow.
  for (usize i = text.find(child, body); i != std::string::npos && i < end; i = text.find(child, i + 1)) {
    const char next = text[i + child.size()];
    // Another tab means a grandchild, and a brace belongs to a child's body; neither is a name.
    if (next == '\t' || next == '{' || next == '}') continue;
    const usize open = text.find('[', i);
    out.regions.push_back(text.substr(i + child.size(), open - i - child.size()));
  }
  return out;
}

TEST(CurveEditorModel, TheSavedFormHoldsTheEighteenEntriesInOrder) {
  EditorUi e({make_curve(1, {key(11, 0.0f, 1.0f), key(12, 2.0f, 3.0f, CurveKeyKind::cubic(0.5f, -0.5f))})});
  const std::string saved = editors_test::saved_ascii(e.ed(), "CurveEditor");
  // Scalars sit in the region's header, regions below it: the 18 entries in their order.
  const SavedRegion editor = saved_region(saved, "CurveEditor", 1);
  // Eight scalars here and ten regions below make up the 18. The text form splits them, so each
  // list shows the order only among its own kind; the reflection test at the end has the full
  // sequence.
  EXPECT_EQ(editor.fields, (std::vector<std::string>{"KeySize", "HandleRadius", "ShowXValues", "ShowYValues",
                                                     "GridSize", "MinZoom", "MaxZoom", "ShowBackgroundCurves"}))
      << saved;
  EXPECT_EQ(editor.regions, (std::vector<std::string>{"Widget", "BackgroundCurves", "Curves", "KeyBrush",
                                                      "SelectedKeyBrush", "GridBrush", "BackgroundCurveBrush",
                                                      "ContextMenu", "ViewBounds", "HighlightZones"}));
  // The menu lies inside the editor, so it is looked up one level deeper.
  const SavedRegion menu = saved_region(saved, "ContextMenu", 2);
  EXPECT_EQ(menu.regions,
            (std::vector<std::string>{"Widget", "AddKey", "Remove", "Key", "MakeConstant", "MakeLinear", "MakeCubic",
                                      "ZoomToFit", "KeyProperties", "KeyValue", "KeyLocation", "CopyKeys",
                                      "PasteKeys"}));
  // A container: its id and brush, then its keys, each a position, a kind and an id.
  EXPECT_NE(saved.find("\t\t\t\tItem0[Id<uuid:00000000-0000-4000-8000-000000000001>]"), std::string::npos) << saved;
  // Items count from 0, so Item1 is the second key, and its id 12 is written in hexadecimal as 0c.
  EXPECT_NE(saved.find("\t\t\t\t\t\tItem1[Position<vec2f32:2; 3>Id<uuid:00000000-0000-4000-8000-00000000000c>]"),
            std::string::npos);
  // The kind is saved as a number, 2 for cubic, followed by the two tangents. The number is part
  // of the format: renumbering the kinds would make older data read as something else.
  EXPECT_NE(saved.find("Kind[Id<u32:2>LeftTangent<f32:0.5>RightTangent<f32:-0.5>]"), std::string::npos);
}

TEST(CurveEditorModel, ARoundTripRestoresAllButTheUnsavedFields) {
  // The grid size, the hidden y values, the view bounds, the zone and the cubic key all differ
  // from the defaults, so a field that is not read back cannot pass by chance.
  EditorUi e(CurveEditorBuilder(placed())
                 .with_curves({make_curve(1, {key(11, 0.0f, 1.0f), key(12, 2.0f, 3.0f, CurveKeyKind::cubic(0.5f, -0.5f))},
                                          "named")})
                 .with_background_curves({make_curve(2, {key(21, 1.0f, 1.0f, CurveKeyKind::constant())})})
                 .with_highlight_zones({HighlightZone{Rect<f32>(0.0f, -1.0f, 2.0f, 2.0f), Brush::solid(Color(1, 2, 3, 4))}})
                 .with_view_bounds(Rect<f32>(-10.0f, -5.0f, 10.0f, 5.0f))
                 .with_grid_size({40.0f, 30.0f})
                 .with_show_y_values(false));
  CurveEditor& source = e.ed();
  // These four fields are not saved. They are given values here so that the defaults found after
  // the read prove that they were left out.
  source.selection = Selection::single_key(id(11));
  source.clipboard.emplace_back(glm::vec2(1.0f), CurveKeyKind::linear());
  source.zoom_to_fit_timer = 3;
  source.curve_transform.set_scale({20.0f, 20.0f});

  Visitor writer;
  ASSERT_TRUE(source.visit("CurveEditor", writer));
  Visitor reader = ui_test::reader_of(writer);
  UserInterface other(glm::vec2(100.0f));
  // The message sender goes on the reader's blackboard before the visit starts, so that it is
  // there when the widget is read.
  reader.blackboard().register_object(std::make_shared<UiMessageSender>(other.sender()));
  CurveEditor read;
  ASSERT_TRUE(read.visit("CurveEditor", reader));

  // The edited curve has a name, which is not saved, so it is compared part by part. The
  // background curve has none and can be compared as a whole.
  EXPECT_EQ(read.curves.curves.size(), 1u);
  EXPECT_EQ(read.curves.curves[0].id, source.curves.curves[0].id);
  EXPECT_EQ(read.curves.curves[0].keys, source.curves.curves[0].keys);
  EXPECT_EQ(read.curves.curves[0].name, "");  // names are not saved
  EXPECT_EQ(read.background_curves, source.background_curves);
  EXPECT_EQ(read.highlight_zones, source.highlight_zones);
  EXPECT_EQ(read.view_bounds, source.view_bounds);
  EXPECT_EQ(read.key_brush, source.key_brush);
  EXPECT_EQ(read.selected_key_brush, source.selected_key_brush);
  EXPECT_EQ(read.grid_brush, source.grid_brush);
  EXPECT_EQ(read.background_curve_brush, source.background_curve_brush);
  EXPECT_EQ(read.key_size, 8.0f);
  EXPECT_EQ(read.handle_radius, 36.0f);
  EXPECT_EQ(read.grid_size, glm::vec2(40.0f, 30.0f));
  EXPECT_EQ(read.min_zoom, source.min_zoom);
  EXPECT_EQ(read.max_zoom, source.max_zoom);
  EXPECT_TRUE(read.show_x_values);
  EXPECT_FALSE(read.show_y_values);
  EXPECT_TRUE(read.show_background_curves);
  // The menu comes back as handles with the same values, even though no such nodes were built in
  // the second interface; reading the editor alone does not create them.
  EXPECT_EQ(read.context_menu.widget.handle(), source.context_menu.widget.handle());
  EXPECT_EQ(read.context_menu.key_value, source.context_menu.key_value);
  EXPECT_EQ(read.context_menu.paste_keys, source.context_menu.paste_keys);
  // The six unsaved fields keep their defaults.
  EXPECT_EQ(read.curve_transform.copy(), CurveTransform());
  EXPECT_FALSE(read.selection || read.operation_context || read.zoom_to_fit_timer);
  EXPECT_TRUE(read.clipboard.empty());
  // The text is the last of the six: the grid labels' layout object starts out empty again.
  EXPECT_EQ(read.text.text_string(), "");
}

TEST(CurveEditorModel, AKeyOfAnUnknownKindFailsTheRead) {
  EditorUi e({make_curve(1, {key(11, 0.0f, 1.0f)})});
  Visitor writer;
  ASSERT_TRUE(e.ed().visit("CurveEditor", writer));
  // The text form is used because it can be edited by hand before it is loaded.
  std::string text = writer.save_ascii_to_string();
  // The kind's id: Linear is 1; make it a number no kind has.
  const std::string kind = "Kind[Id<u32:1>]";
  const usize at = text.find(kind);
  // If the saved form of a kind ever changes, the test stops here instead of loading unchanged
  // text and failing with a misleading message.
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, kind.size(), "Kind[Id<u32:7>]");
  auto reader = Visitor::load_from_memory(text);
  // The changed text is still well formed, so loading works; the unknown number can only be
  // noticed when the editor is read from it.
  ASSERT_TRUE(reader);
  reader->blackboard().register_object(std::make_shared<UiMessageSender>(e.ui.sender()));
  reader->blackboard().register_object(ui_test::make_manager());
  CurveEditor read;
  const auto result = read.visit("CurveEditor", *reader);
  ASSERT_FALSE(result);
  // The error starts deep down, in a key of a curve, and has to come through the containers to the
  // editor's own visit with the type and the number still in it.
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `CurveKeyKind`: `7`"), std::string::npos)
      << result.error().to_string();
}

TEST(CurveEditorModel, AClonesTransformIsItsOwnAndItsMenuShared) {
  EditorUi e({make_curve(1, {key(11, 0.0f, 1.0f)})});
  CurveEditor& source = e.ed();
  source.curve_transform.set_position({3.0f, 4.0f});
  source.selection = Selection::single_key(id(11));
  // The count is taken before the clone so that the growth below can only come from the copy's
  // share of the menu.
  const usize uses = source.context_menu.widget.use_count();
  const std::unique_ptr<Control> boxed = source.clone_boxed();
  // The clone comes back as a plain Control, so it is cast down to the editor. The reference
  // points into the box, which has to outlive it.
  const CurveEditor& copy = *boxed->as_any().downcast<CurveEditor>();
  EXPECT_EQ(copy.curve_transform.copy(), source.curve_transform.copy());
  // The copy had the same transform a moment ago. Moving the source now shows whether the two
  // share state: the copy must stay at (3, 4).
  source.curve_transform.set_position({5.0f, 6.0f});
  EXPECT_EQ(copy.curve_transform.position(), glm::vec2(3.0f, 4.0f));
  EXPECT_TRUE(copy.context_menu.widget.same_record(source.context_menu.widget));
  EXPECT_GT(source.context_menu.widget.use_count(), uses);
  EXPECT_EQ(copy.selection, source.selection);
  EXPECT_EQ(copy.curves, source.curves);
}

TEST(CurveEditorModel, OnlyZoomToFitNeedsALayoutFirst) {
  // One value of each message case except ZoomToFit, all default-constructed, because the answer
  // depends on the case and not on its contents.
  const std::vector<CurveEditorMessage> others{
      M::SyncBackground{}, M::Sync{}, M::Colorize{}, M::ViewPosition{}, M::Zoom{}, M::HighlightZones{},
      M::ChangeSelectedKeysKind{}, M::ChangeSelectedKeysValue{}, M::ChangeSelectedKeysLocation{}, M::RemoveSelection{},
      M::CopySelection{}, M::PasteSelection{}, M::AddKey{}, M::ShowBackgroundCurves{}};
  for (const CurveEditorMessage& m : others) EXPECT_FALSE(MessagePayload<CurveEditorMessage>(m).need_perform_layout()) << m.debug();
  // The answer is the same for both values of the flag, so a fit waits for the layout even when it
  // was not asked to run after it.
  EXPECT_TRUE(MessagePayload<CurveEditorMessage>(M::ZoomToFit{false}).need_perform_layout());
  EXPECT_TRUE(MessagePayload<CurveEditorMessage>(M::ZoomToFit{true}).need_perform_layout());
  // Guards the list above: a new message case changes the variant's size, and the test fails until
  // someone decides whether that case needs a layout.
  EXPECT_EQ(others.size() + 1, std::variant_size_v<CurveEditorMessage::Cases>);
}

TEST(CurveEditorModel, ComponentQueriesAnswerTheEditorOnly) {
  CurveEditor ed;
  // The query goes through the base class, as the interface sees its nodes. The editor contains a
  // Widget but does not offer it as a component.
  const Control& c = ed;
  EXPECT_NE(c.query_component_ref(TypeId::of<CurveEditor>()), std::nullopt);
  EXPECT_EQ(c.query_component_ref(TypeId::of<Widget>()), std::nullopt);
}

TEST(CurveEditorModel, TheEditorReflectsItsSavedFieldsUnderTheirDisplayNames) {
  CurveEditor ed;
  std::vector<std::string> names;
  // The fields are handed over as a span inside a callback, so the names are copied into strings
  // there instead of keeping references to the span.
  ReflectRef::of(ed).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(fmt::format("{}={}", f.name(), f.descriptor->display_name));
  });
  // All 18 saved entries in one sequence, each field's name with the title shown for it. The
  // unsaved fields, such as the selection and the transform, must not appear.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "widget=Widget", "background_curves=Background Curves", "curves=Curves", "key_brush=Key Brush",
                       "selected_key_brush=Selected Key Brush", "key_size=Key Size", "grid_brush=Grid Brush",
                       "background_curve_brush=Background Curve Brush", "handle_radius=Handle Radius",
                       "context_menu=Context Menu", "view_bounds=View Bounds", "show_x_values=Show X Values",
                       "show_y_values=Show Y Values", "grid_size=Grid Size", "min_zoom=Min Zoom", "max_zoom=Max Zoom",
                       "highlight_zones=Highlight Zones", "show_background_curves=Show Background Curves"}));
  // The doc text keeps the space in front of its first word, and a type without a doc text gives
  // an empty string.
  EXPECT_EQ(ReflectRef::of(HighlightZone()).doc(), " Highlight zone in values space.");
  EXPECT_EQ(ReflectRef::of(ed).doc(), "");
  EXPECT_EQ(ReflectRef::of(CurveKeyViewContainer()).type_name(), "torvu_ui::curve::key::CurveKeyViewContainer");
}

}  // namespace
}  // namespace torvu::curve_test
