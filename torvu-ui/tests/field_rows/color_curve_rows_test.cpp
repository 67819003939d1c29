// The names the colour pickers and the curve editor's records answer.
#include <gtest/gtest.h>

#include "field_rows/library_copy.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/color/bars.hpp"
#include "torvu-ui/color/field.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/color/picker.hpp"
#include "torvu-ui/curve/key.hpp"
#include "torvu-ui/curve/mod.hpp"

namespace torvu::ui_color_curve_field_rows_test {
namespace {
using namespace field_rows;

// Turns off the checks on display names and limits for the whole table, so a row needs to state
// only names, flags and type texts. It changes its own copy of the rows and hands that back.
std::vector<TypeRow> unpinned(std::vector<TypeRow> rows) {
  for (TypeRow& row : rows) {
    row.pin_display_names = false;
    row.pin_limits = false;
  }
  // Returning a by-value parameter moves it, so the table is not copied a second time.
  return rows;
}

// A field given as a bare name has no type text in its row, while one made with typed also states
// the type the field reports. The fields follow the order of each class: AlphaBar has its value
// before "is_picking", HueBar has it after.
TEST(UiColorCurveFieldRows, ColourPickers) {
  // "context_menu_target" and "context_menu_open_position" are stated with their Cell wrapper, so
  // the reported type is the cell and not the handle or vector inside it.
  check_rows(unpinned({
      {"ColorGradientEditor",
       &library_copy<ColorGradientEditor>,
       {typed("widget", type_name_v<Widget>), {"gradient_field"}, {"selector_field"}, {"points_canvas"},
        typed("context_menu", type_name_v<RcUiNodeHandle>), typed("point_context_menu", type_name_v<RcUiNodeHandle>),
        {"add_point"}, {"remove_point"}, typed("context_menu_target", type_name_v<Cell<Handle<UiNode>>>),
        typed("context_menu_open_position", type_name_v<Cell<glm::vec2>>)}},
      {"ColorGradientField", &library_copy<ColorGradientField>,
       {typed("widget", type_name_v<Widget>), typed("color_gradient", type_name_v<ColorGradient>)}},
      {"ColorPoint", &library_copy<ColorPoint>,
       {typed("widget", type_name_v<Widget>), typed("location", "f32"), typed("dragging", "bool")}},
      {"ColorField", &library_copy<ColorField>,
       {typed("widget", type_name_v<Widget>), {"popup"}, {"picker"}, typed("color", type_name_v<Color>)}},
      {"ColorPicker",
       &library_copy<ColorPicker>,
       {typed("widget", type_name_v<Widget>), {"hue_bar"}, {"alpha_bar"}, {"saturation_brightness_field"}, {"red"},
        {"green"}, {"blue"}, {"alpha"}, {"hue"}, {"saturation"}, {"brightness"}, {"color_mark"},
        typed("color", type_name_v<Color>), typed("hsv", type_name_v<Hsv>)}},
      {"AlphaBar", &library_copy<AlphaBar>,
       {typed("widget", type_name_v<Widget>), {"orientation"}, typed("alpha", "f32"), typed("is_picking", "bool")}},
      {"HueBar", &library_copy<HueBar>,
       {typed("widget", type_name_v<Widget>), {"orientation"}, typed("is_picking", "bool"), typed("hue", "f32")}},
      {"SaturationBrightnessField", &library_copy<SaturationBrightnessField>,
       {typed("widget", type_name_v<Widget>), typed("is_picking", "bool"), typed("hue", "f32"),
        typed("saturation", "f32"), typed("brightness", "f32")}},
  }));
}

// These records are made directly in this unit with make, unlike the pickers above, which are
// copied through the library. CurveKeyView states a type for its position only; its kind and id
// are matched by name.
TEST(UiColorCurveFieldRows, CurveEditorRecords) {
  check_rows(unpinned({
      {"HighlightZone", &make<curve::HighlightZone>, {typed("rect", type_name_v<Rect<f32>>), typed("brush", type_name_v<Brush>)}},
      {"CurvesContainer", &make<curve::CurvesContainer>, {{"curves"}}},
      {"CurveKeyViewContainer", &make<curve::CurveKeyViewContainer>, {{"id"}, typed("brush", type_name_v<Brush>), {"keys"}}},
      {"CurveKeyView", &make<curve::CurveKeyView>, {typed("position", type_name_v<glm::vec2>), {"kind"}, {"id"}}},
      // A record of handles: its "widget" is the menu's shared handle, not a widget.
      {"curve::ContextMenu",
       &make<curve::ContextMenu>,
       {typed("widget", type_name_v<RcUiNodeHandle>), {"add_key"}, {"remove"}, {"key"}, {"make_constant"},
        {"make_linear"}, {"make_cubic"}, {"zoom_to_fit"}, {"key_properties"}, {"key_value"}, {"key_location"},
        {"copy_keys"}, {"paste_keys"}},
       {},
       {"name", "popup"}},
  }));

  // "widget" refuses a Widget, naming the shared handle's type.
  curve::ContextMenu menu;
  // In the picker rows "widget" is a Widget, so a boxed Widget is the likeliest value to be
  // mistaken for this field. The set must fail with WrongValueType; std::get also fails the test
  // if the error is of another kind. The failed assertion leaves the lambda before error() is read
  // from a successful result.
  ReflectMut::of(menu).set_field("widget", make_reflect_box(Widget{}), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, type_name_v<RcUiNodeHandle>);
  });
}

}  // namespace
}  // namespace torvu::ui_color_curve_field_rows_test
