// The names the UI core, its text types and the basic controls answer by name, in order, with
// each field's type text where it matters and which fields are inheritable.
#include <gtest/gtest.h>

#include "field_rows/library_copy.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/font_loader.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/key_code.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/progress_bar.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/screen.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/scroll_panel.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/thickness.hpp"
#include "torvu-ui/thumb.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vector_image.hpp"
#include "torvu-ui/widget.hpp"

namespace torvu::ui_field_rows_test {
namespace {
using namespace field_rows;

// Goes into a FieldRow's flag place: {"margin", I} lists margin as inheritable, while {"style"}
// lists style without the flag. In typed it is the third argument, after the type text.
constexpr u8 I = kInheritable;

// Takes the row by value, so it can wrap any row expression, as in read_only({"resource"}), and
// keeps the name, type text and flags it was given.
FieldRow read_only(FieldRow row) {
  row.read_only = true;
  return row;
}

// A widget's own row: "widget" first, then its fields; none of the common part's names answer.
TypeRow widget_row(std::string_view type, ReflectBox (*make)(), std::vector<FieldRow> own) {
  // The order of the list is part of what a row states, so the shared part has to be in place
  // before the control's own fields are appended. A Thumb row becomes widget, click_pos; a Canvas
  // row, given an empty list, holds widget alone.
  std::vector<FieldRow> fields{typed("widget", type_name_v<Widget>)};
  fields.insert(fields.end(), own.begin(), own.end());
  // The fifth member lists names the type must not answer. "name", "width" and "material" belong
  // to the nested Widget and are not lifted into the control, "widget.name" shows that a dotted
  // path is not a field name, and "Widget" that case counts. A control with a field of its own
  // under one of these names can't use this helper as it stands.
  return TypeRow{type, make, std::move(fields), {}, {"name", "width", "widget.name", "material", "Widget"},
                 false, false, false};
}

// Every field inheritable.
std::vector<FieldRow> inheritable(std::initializer_list<std::string_view> names) {
  // The names are views, and the callers here pass string literals, which live for the whole
  // program, so the rows may outlast the call.
  std::vector<FieldRow> out;
  for (std::string_view name : names) out.push_back({name, I});
  return out;
}

// Covers Widget itself and small records around it. Widget is the nested part, so "widget" is a
// foreign name here although the controls answer it first. Wrappers answer by position:
// RcUiNodeHandle knows "0" and not "handle", while RcUiNodeHandleInner knows "handle" and not "0".
TEST(UiFieldRows, TheCommonWidgetPartAndItsRecords) {
  // Each entry fills TypeRow by position: type name, maker, expected fields, a member left empty
  // here, foreign names, then three flags. A field added to one of these types has to be entered
  // at its own place in the list, not at the end.
  const TypeRow rows[] = {
      {"Widget",
       &library_make<Widget>,
       {typed("name", type_name_v<ImmutableString>),
        {"desired_local_position", I},
        typed("width", "f32", I),
        typed("height", "f32", I),
        {"min_size", I},
        {"max_size", I},
        {"background", I},
        {"foreground", I},
        typed("row", "usize", I),
        typed("column", "usize", I),
        {"vertical_alignment", I},
        {"horizontal_alignment", I},
        {"margin", I},
        typed("visibility", "bool", I),
        {"hit_test_visibility", I},
        {"z_index", I},
        {"allow_drag", I},
        {"allow_drop", I},
        {"style"},
        {"draw_on_top", I},
        {"enabled", I},
        {"cursor", I},
        {"opacity", I},
        {"tooltip"},
        {"tooltip_time"},
        {"context_menu"},
        {"clip_to_bounds", I},
        {"preview_messages"},
        {"handle_os_events"},
        {"tab_index", I},
        {"tab_stop", I},
        {"need_update"},
        {"ignore_layout_rounding"},
        {"accepts_input"},
        {"id"},
        read_only({"resource"}),
        {"material", I}},
       {},
       {"children", "parent", "handle", "widget"},
       false,
       true,
       false},
      {"WidgetMaterial",
       &library_make<WidgetMaterial>,
       {{"0"}},
       {},
       {"resource", "material"},
       false,
       false,
       false},
      {"RcUiNodeHandle",
       &library_make<RcUiNodeHandle>,
       {handing_back_unit({"0"})},
       {},
       {"handle", "inner"},
       false,
       false,
       false},
      {"RcUiNodeHandleInner",
       &library_make<RcUiNodeHandleInner>,
       {typed("handle", type_name_v<Handle<UiNode>>)},
       {},
       {"0"},
       false,
       false,
       false},
      {"RestrictionEntry",
       &library_make<RestrictionEntry>,
       {{"handle"}, {"stop"}},
       {},
       {},
       false,
       false,
       false},
      {"DragContext",
       &library_make<DragContext>,
       {typed("is_dragging", "bool"), {"drag_node"}, {"click_pos"}, {"drag_preview"}},
       {},
       {},
       false,
       false,
       false},
      {"MouseState",
       &library_make<MouseState>,
       {{"left"}, {"right"}, {"middle"}},
       {},
       {"back"},
       false,
       false,
       false},
      {"KeyboardModifiers",
       &library_make<KeyboardModifiers>,
       {typed("alt", "bool"), {"shift"}, {"control"}, {"system"}},
       {},
       {},
       false,
       false,
       false},
  };
  // No pin is changed in this table, unlike in the tests for enumeration-like types further down.
  check_rows(rows);
}

// A case's field is named by the case, an @ and the field's position or name, so the code held by
// Other is "Other@0". The five named buttons carry no data and list no fields at all.
TEST(UiFieldRows, MouseButtonsAnswerOnlyTheOtherCode) {
  std::vector<TypeRow> rows;
  // Each row is copied out of the braced list because the elements of an initializer list are
  // const, and the loop has to edit them before storing them.
  for (TypeRow row : {
           // The maker is a plain function pointer without parameters, so the value to build can't
           // be passed to it. A captureless lambda as template argument gives each button its own
           // maker function.
           TypeRow{"MouseButton", &library_made<[] { return MouseButton::left(); }>, {}},
           TypeRow{"MouseButton", &library_made<[] { return MouseButton::right(); }>, {}},
           TypeRow{"MouseButton", &library_made<[] { return MouseButton::middle(); }>, {}},
           TypeRow{"MouseButton", &library_made<[] { return MouseButton::back(); }>, {}},
           TypeRow{"MouseButton", &library_made<[] { return MouseButton::forward(); }>, {}},
           TypeRow{
               "MouseButton", &library_made<[] { return MouseButton::other(9); }>, {typed("Other@0", "u16")}},
       }) {
    // For the five buttons without data, "Other@0" must not answer. The bare case names "Left" and
    // "Other" are not field names either, whichever case is held.
    row.foreign = {"Other@0", "Left", "Other"};
    row.pin_display_names = false;
    row.pin_limits = false;
    rows.push_back(row);
  }
  // The row for other(9) does answer "Other@0", so the list set in the loop would contradict its
  // own fields and is replaced. This relies on that row staying last in the braced list above.
  rows.back().foreign = {"Left", "Other"};
  check_rows(rows);

  // An `Other` code refuses a u8 as "u16" and takes a u16, handing back the previous code.
  ReflectBox button = library_box(MouseButton::other(9));
  // The number 4 would fit in a u16, but the type has to match exactly and nothing is widened. The
  // error carries the type the field wanted, not the one offered.
  button.get_mut().set_field("Other@0", make_reflect_box<u8>(4), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, "u16");
  });
  // The box handed back holds 9, which also shows that the refused u8 before it left the stored
  // code alone.
  button.get_mut().set_field("Other@0", make_reflect_box<u16>(4), [](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(*(*result)->as_any_raw().downcast<u16>(), 9);
  });
}

// Types that hold one of several cases need a row for each case, since the names they answer
// change with the value. A StyleProperty holding a brush answers "Brush@0" and not "Solid@0": the
// names of the inner brush are not lifted out, and a radial gradient inside gives the same single
// name as a solid colour.
TEST(UiFieldRows, StylesAndBrushesAnswerTheirHeldCase) {
  // Takes the table by value so that the braced list can be passed straight in and its rows edited
  // before the check.
  const auto cases = [](std::vector<TypeRow> rows) {
    for (TypeRow& row : rows) {
      // Switches off two of the pins for each row in this table, records such as Thickness
      // included; field names, order, type texts and foreign names are still stated.
      row.pin_display_names = false;
      row.pin_limits = false;
    }
    check_rows(rows);
  };
  // Cases with unnamed content answer by position, as "Solid@0" does, and cases with named members
  // by name, as "LinearGradient@from" does. In StyledProperty the value under "property" can be
  // written while "name" is read-only. The row for TextureResource carries the shorter type name
  // "Texture". Rows with only three members give no foreign names.
  cases({
      {"Style", &library_make<Style>, {{"parent"}, {"properties"}}},
      {"StylePropertyContainer",
       &library_make<StylePropertyContainer>,
       {typed("name", type_name_v<ImmutableString>), {"value"}}},
      {"StyleProperty",
       &library_made<[] { return StyleProperty(1.0f); }>,
       {typed("Number@0", "f32")},
       {},
       {"Color@0", "Brush@0"}},
      {"StyleProperty",
       &library_made<[] { return StyleProperty(Thickness{}); }>,
       {{"Thickness@0"}},
       {},
       {"Number@0"}},
      {"StyleProperty",
       &library_made<[] { return StyleProperty(Color{}); }>,
       {typed("Color@0", type_name_v<Color>)}},
      {"StyleProperty",
       &library_made<[] { return StyleProperty(Brush::solid(Color{})); }>,
       {{"Brush@0"}},
       {},
       {"Solid@0"}},
      {"StyleProperty",
       &library_made<[] { return StyleProperty(Brush(Brush::RadialGradient{})); }>,
       {{"Brush@0"}}},
      {"StyleProperty", &library_made<[] { return StyleProperty(TextureResource{}); }>, {{"Texture@0"}}},
      {"StyledProperty<f32>",
       &library_make<StyledProperty<f32>>,
       {typed("property", "f32"), read_only({"name"})}},
      {"StyledProperty<Color>",
       &library_make<StyledProperty<Color>>,
       {typed("property", type_name_v<Color>), read_only({"name"})}},
      {"StyledProperty<Brush>",
       &library_make<StyledProperty<Brush>>,
       {typed("property", type_name_v<Brush>), read_only({"name"})}},
      {"StyledProperty<Thickness>",
       &library_make<StyledProperty<Thickness>>,
       {typed("property", type_name_v<Thickness>), read_only({"name"})}},
      {"StyledProperty<Texture>",
       &library_make<StyledProperty<TextureResource>>,
       {{"property"}, read_only({"name"})}},
      {"Brush",
       &library_made<[] { return Brush::solid(Color{}); }>,
       {typed("Solid@0", type_name_v<Color>)},
       {},
       {"LinearGradient@stops", "RadialGradient@center"}},
      {"Brush",
       &library_made<[] { return Brush(Brush::LinearGradient{}); }>,
       {{"LinearGradient@from"}, {"LinearGradient@to"}, {"LinearGradient@stops"}},
       {},
       {"Solid@0", "RadialGradient@center", "RadialGradient@stops"}},
      {"Brush",
       &library_made<[] { return Brush(Brush::RadialGradient{}); }>,
       {{"RadialGradient@center"}, {"RadialGradient@stops"}},
       {},
       {"LinearGradient@stops", "Solid@0"}},
      {"GradientPoint",
       &library_make<GradientPoint>,
       {typed("stop", "f32"), typed("color", type_name_v<Color>)}},
      {"Thickness", &library_make<Thickness>, {typed("left", "f32"), {"top"}, {"right"}, {"bottom"}}},
  });
}

// FormattedText and Run share names such as "font" and "shadow_offset", but only FormattedText
// marks them inheritable; Run has no inheritable field. In FormattedText itself "runs" is the one
// field without the flag.
TEST(UiFieldRows, TextTypes) {
  // RunSet is a wrapper and answers "0"; "runs" is the name FormattedText gives to the field
  // holding it, so it is foreign to RunSet. SelectionRange answers two whole Position values, each
  // with its own "line" and "offset".
  std::vector<TypeRow> rows{
      {"FormattedText",
       &library_make<FormattedText>,
       {{"font", I},
        {"text", I},
        {"vertical_alignment", I},
        {"horizontal_alignment", I},
        {"wrap", I},
        {"mask_char", I},
        {"font_size", I},
        {"shadow", I},
        {"shadow_brush", I},
        {"shadow_dilation", I},
        {"shadow_offset", I},
        typed("runs", type_name_v<RunSet>),
        {"line_indent", I},
        {"line_space", I},
        {"padding", I},
        {"trim_text", I}},
       {},
       {"0", "widget"}},
      {"Run",
       &library_make<torvu::Run>,
       {{"range"},
        {"font"},
        {"brush"},
        {"font_size"},
        {"shadow"},
        {"shadow_brush"},
        {"shadow_dilation"},
        {"shadow_offset"}},
       {},
       {"text"}},
      {"RunSet", &library_make<RunSet>, {{"0"}}, {}, {"runs"}},
      {"Position", &library_make<Position>, {typed("line", "usize"), typed("offset", "usize")}},
      {"SelectionRange",
       &library_make<SelectionRange>,
       {typed("begin", type_name_v<Position>), typed("end", type_name_v<Position>)}},
  };
  // Iterates by reference so that the changed pins reach the rows handed to check_rows; a copy in
  // the loop variable would lose them.
  for (TypeRow& row : rows) {
    row.pin_display_names = false;
    row.pin_limits = false;
  }
  check_rows(rows);
}

// Designated initializers leave the remaining members at their defaults, so a row made here has no
// inheritable flag and pins no type text.
FieldRow font_field(std::string_view name, std::string_view doc) { return {.name = name, .doc = doc}; }

// Both font types give "fallbacks" this same text, so a change of wording has to be made in both.
// The leading space belongs to the text, as in the other docs of this test.
constexpr std::string_view kFallbacksDoc =
    " Fallback fonts are used for rendering special characters that do not have glyphs in this font.";

// A font answers its style variants and fallbacks only (its face, atlases and page size are not
// reachable); the import options add the page size first. The same names in both are two fields.
TEST(UiFieldRows, FontsAndTheirImportOptions) {
  // "page_size" is foreign to Font yet the first field of the import options. The docs for "bold",
  // "italic" and "bold_italic" differ between the two types, so they can't share a constant. The
  // long page size doc is one string joined from adjacent literals: the space at the end of each
  // piece separates two words and has to stay.
  std::vector<TypeRow> rows{
      {"Font",
       &library_make<Font>,
       {font_field("bold", " A font representing the bold version of this font."),
        font_field("italic", " A font representing the italic version of this font."),
        font_field("bold_italic", " A font representing the bold italic version of this font."),
        font_field("fallbacks", kFallbacksDoc)},
       {},
       {"inner", "atlases", "page_size", "Bold", "regular"}},
      {"FontImportOptions",
       &library_make<FontImportOptions>,
       {font_field(
            "page_size",
            " The size of each page of the atlas where glyphs are copied before they are rendered. Each page "
            "is a square `page_size` x `page_size` large, and no glyph may be so large that it cannot fit in "
            "that square or else it will fail to render."),
        font_field("bold", " The bold version of this font."),
        font_field("italic", " The italic version of this font."),
        font_field("bold_italic", " The bold italic version of this font."),
        font_field("fallbacks", kFallbacksDoc)},
       {},
       {"inner", "PageSize"}},
  };
  // This is the one test in this file that fills in doc texts, and it turns on their pin for both
  // rows before the check.
  for (TypeRow& row : rows) row.pin_docs = true;
  check_rows(rows);
}

// Most controls nest a Widget and go through widget_row. Decorator nests a Border under "border"
// instead, so its row is written out and "name" is foreign to it as well. GridDimension and
// TextureSlice are records with no widget part, so they are written out too.
TEST(UiFieldRows, PanelsAndBasicControls) {
  // The inheritable helper fits only where each of a control's own fields has the flag. ScrollBar
  // mixes the two: "is_dragging" and "offset" go without it while the limits, the value and the
  // child handles have it. ScrollPanel, ScrollViewer and Thumb have no inheritable field of their
  // own. Handles are typed by the node they point to, such as Handle<Button> for "increase" and
  // Handle<UiNode> for "indicator".
  std::vector<TypeRow> rows{
      widget_row("Canvas", &library_copy<Canvas>, {}),
      widget_row("Screen", &library_copy<Screen>, {}),
      widget_row("Border", &library_copy<Border>,
                 inheritable({"stroke_thickness", "corner_radius", "pad_by_corner_radius"})),
      {"Decorator",
       &library_copy<Decorator>,
       {typed("border", type_name_v<Border>),
        {"normal_brush", I},
        {"hover_brush", I},
        {"pressed_brush", I},
        {"selected_brush", I},
        {"is_selected", I},
        {"is_pressable", I}},
       {},
       {"name", "Border"},
       false,
       false,
       false},
      widget_row("Grid", &library_copy<Grid>,
                 inheritable({"rows", "columns", "draw_border", "border_thickness"})),
      {"GridDimension",
       &library_make<GridDimension>,
       {{"size_mode"}, {"desired_size"}, {"actual_size"}, {"location"}},
       {},
       {},
       false,
       false,
       false},
      widget_row("StackPanel", &library_copy<StackPanel>, inheritable({"orientation"})),
      widget_row("WrapPanel", &library_copy<WrapPanel>, inheritable({"orientation"})),
      widget_row("ScrollPanel", &library_copy<ScrollPanel>,
                 {{"scroll"}, {"vertical_scroll_allowed"}, {"horizontal_scroll_allowed"}}),
      widget_row("ScrollViewer", &library_copy<ScrollViewer>,
                 {typed("content", type_name_v<Handle<UiNode>>),
                  typed("scroll_panel", type_name_v<Handle<ScrollPanel>>),
                  typed("v_scroll_bar", type_name_v<Handle<ScrollBar>>),
                  typed("h_scroll_bar", type_name_v<Handle<ScrollBar>>),
                  {"v_scroll_speed"},
                  {"h_scroll_speed"}}),
      widget_row("ScrollBar", &library_copy<ScrollBar>,
                 {typed("min", "f32", I),
                  typed("max", "f32", I),
                  typed("value", "f32", I),
                  typed("step", "f32", I),
                  {"orientation", I},
                  {"is_dragging"},
                  {"offset"},
                  typed("increase", type_name_v<Handle<Button>>, I),
                  typed("decrease", type_name_v<Handle<Button>>, I),
                  typed("indicator", type_name_v<Handle<UiNode>>, I),
                  typed("indicator_canvas", type_name_v<Handle<Canvas>>, I),
                  typed("value_text", type_name_v<Handle<Text>>, I),
                  typed("value_precision", "usize", I)}),
      widget_row("Thumb", &library_copy<Thumb>, {{"click_pos"}}),
      widget_row("Button", &library_copy<Button>,
                 {{"decorator", I},
                  {"content", I},
                  typed("repeat_interval", "f32", I),
                  {"repeat_clicks_on_hold", I}}),
      widget_row("CheckBox", &library_copy<CheckBox>,
                 inheritable({"checked", "check_mark", "uncheck_mark", "undefined_mark"})),
      widget_row("Image", &library_copy<Image>,
                 inheritable({"texture", "flip", "uv_rect", "checkerboard_background", "keep_aspect_ratio",
                              "sync_with_texture_size"})),
      widget_row("NinePatch", &library_copy<NinePatch>,
                 {typed("texture_slice", type_name_v<TextureSlice>),
                  {"draw_center", I},
                  // A setter keeping the slice's source in step: a refusal marks nothing, "()" comes back.
                  handing_back_unit({"texture", kSetter}),
                  {"stretch_mode", I}}),
      {"TextureSlice",
       &library_make<TextureSlice>,
       {{"texture_source"},
        {"bottom_margin", I},
        {"left_margin", I},
        {"right_margin", I},
        {"top_margin", I},
        {"texture_region", I}},
       {},
       {},
       false,
       false,
       false},
      widget_row("VectorImage", &library_copy<VectorImage>, inheritable({"primitives"})),
      widget_row("ProgressBar", &library_copy<ProgressBar>, inheritable({"progress", "indicator", "body"})),
      widget_row("Text", &library_copy<Text>, {typed("formatted_text", type_name_v<FormattedText>)}),
      widget_row("TextBox", &library_copy<TextBox>,
                 {{"caret_position", I},
                  {"caret_visible", I},
                  {"blink_timer", I},
                  {"blink_interval", I},
                  typed("formatted_text", type_name_v<FormattedText>),
                  typed("selection_range", type_name_v<std::optional<SelectionRange>>, I),
                  {"selecting"},
                  {"before_click_position"},
                  {"has_focus"},
                  {"caret_brush", I},
                  {"selection_brush", I},
                  {"commit_mode", I},
                  {"multiline", I},
                  {"editable", I},
                  {"view_position", I},
                  {"skip_chars", I},
                  {"placeholder"},
                  {"corner_radius", I}}),
  };
  // The order of the rows in the table follows no dependency; each one brings its own maker and
  // expectations.
  check_rows(rows);
}

// Some case names contain others: WireCircle ends in Circle, and RectangleFilled starts with
// Rectangle. The foreign names pair these up, so a lookup comparing only part of the name would
// fail here: a RectangleFilled must not answer "Rectangle@rect", nor a WireCircle "Circle@radius".
TEST(UiFieldRows, PrimitivesAnswerOnlyTheirOwnCase) {
  // The member types are default-built, since the rows state names and not values. Type texts are
  // given for Line's thickness and for Circle's radius and segments; the WireCircle row leaves its
  // own open.
  std::vector<TypeRow> rows{
      {"Primitive",
       &library_made<[] { return Primitive(Primitive::Triangle{}); }>,
       {{"Triangle@points"}},
       {},
       {"Line@begin", "Circle@radius"}},
      {"Primitive",
       &library_made<[] { return Primitive(Primitive::Line{}); }>,
       {{"Line@begin"}, {"Line@end"}, typed("Line@thickness", "f32")},
       {},
       {"Triangle@points", "Circle@radius"}},
      {"Primitive",
       &library_made<[] { return Primitive(Primitive::Circle{}); }>,
       {{"Circle@center"}, typed("Circle@radius", "f32"), typed("Circle@segments", "usize")},
       {},
       {"WireCircle@radius", "Line@thickness"}},
      {"Primitive",
       &library_made<[] { return Primitive(Primitive::WireCircle{}); }>,
       {{"WireCircle@center"}, {"WireCircle@radius"}, {"WireCircle@thickness"}, {"WireCircle@segments"}},
       {},
       {"Circle@radius"}},
      {"Primitive",
       &library_made<[] { return Primitive(Primitive::Rectangle{}); }>,
       {{"Rectangle@rect"}, {"Rectangle@thickness"}},
       {},
       {"RectangleFilled@rect"}},
      {"Primitive",
       &library_made<[] { return Primitive(Primitive::RectangleFilled{}); }>,
       {{"RectangleFilled@rect"}},
       {},
       {"Rectangle@rect"}},
  };
  // As with the style and text tables, the pins have to be changed before the rows are checked.
  for (TypeRow& row : rows) {
    row.pin_display_names = false;
    row.pin_limits = false;
  }
  check_rows(rows);
}

// The common part's setters mark the variable before the type test, as its own `set` does.
TEST(UiFieldRows, ARefusedValueOnAWidgetSetterFieldStaysMarked) {
  // The five names cover numbers, a bool and structured values, and none of them accepts the
  // std::string offered below.
  for (std::string_view name : {"width", "row", "margin", "visibility", "desired_local_position"}) {
    SCOPED_TRACE(std::string(name));
    // A fresh widget for each name keeps the marks left by one field from showing up in the next
    // round. The view refers to this widget and must not outlive it.
    Widget widget;
    ReflectMut view = library_view(widget);
    // Without this, marks already on the variable could pass for the result of the refused write.
    clear_flags(view, name);
    view.set_field(name, make_reflect_box<std::string>("x"), [](SetFieldResult result) { EXPECT_FALSE(result); });
    // Compares the whole flag value, so both marks must be there and no other flag may be.
    EXPECT_EQ(flags_of(view, name), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  }

  // A taken value hands the previous one back in the very box offered.
  Widget widget;
  // Puts a known 7 in place first, so that the value handed back below can be told from the 3 that
  // is offered.
  library_view(widget).set_field("width", make_reflect_box(7.0f),
                                 [](SetFieldResult result) { EXPECT_TRUE(result); });
  ReflectBox offered = make_reflect_box(3.0f);
  // The address has to be read before the box is moved into the call, as offered can't be used for
  // it afterwards.
  const void* offered_at = offered->data();
  // The two values trade places inside the offered box: it arrives holding 3 and comes back at the
  // same address holding 7. Code that keeps a pointer to the box's data therefore sees the old
  // value after the write.
  library_view(widget).set_field("width", std::move(offered), [&](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)->data(), offered_at);
    EXPECT_EQ(*(*result)->as_any_raw().downcast<f32>(), 7.0f);
  });
  // Completes the exchange: the 3 from the box is now the widget's width.
  EXPECT_EQ(widget.width.get(), 3.0f);
}

}  // namespace
}  // namespace torvu::ui_field_rows_test
