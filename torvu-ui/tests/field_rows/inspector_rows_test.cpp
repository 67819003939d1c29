// The names the inspector and its editor widgets answer: the inspector, the array editor, the
// style and inheritable rows and the curve editor. The collection and enumeration editors' rows
// are in units of their own, each a family of generated types, and so are the texture-slice
// editors' (their header reads the numeric and window widgets'). The widgets are copied and set
// through the library's reflection, which this unit does not compile again.
#include <gtest/gtest.h>

#include <optional>

#include "field_rows/library_copy.hpp"
#include "field_rows/unpinned.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/collection.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/inspector/editors/style/editor.hpp"
#include "torvu-ui/inspector/editors/style/selector.hpp"
#include "torvu-ui/inspector/mod.hpp"

namespace torvu::ui_inspector_field_rows_test {
namespace {
using namespace field_rows;

// A row holds a type name, a factory, the typed fields in order and, in its last list, names such
// as "context" that the type does not offer as plain fields. The two widgets come from
// library_copy, the item records from make. PropertyEditorInstance has two cases, so each of its
// rows builds its value in a lambda without captures, which can serve as a plain function pointer.
TEST(UiInspectorFieldRows, InspectorArrayAndEditorInstances) {
  // Shared by both PropertyEditorInstance rows: the qualified names of both cases and the bare
  // names. Each row also lists some of these among its own fields, as the simple one does with
  // "Simple@editor", so the list is not by itself a list of refused names.
  const std::vector<std::string_view> cases{"Simple@editor", "Custom@container", "Custom@editor", "editor",
                                            "container"};
  // The two Item types differ in one name: collection::Item has "remove" as a typed button handle,
  // while array::Item has it in the last list. Keep both rows when changing either type, since a
  // field moved from one to the other shows up here.
  check_rows(unpinned({
      {"Inspector", &library_copy<Inspector>, {typed("widget", type_name_v<Widget>)}, {}, {"context", "name"}},
      {"ArrayEditor", &library_copy<ArrayEditor>,
       {typed("widget", type_name_v<Widget>), typed("items", type_name_v<std::vector<array::Item>>)},
       {},
       {"editor_instance", "name"}},
      {"array::Item", &make<array::Item>,
       {typed("editor_instance", type_name_v<PropertyEditorInstance>)},
       {},
       {"remove", "widget"}},
      {"collection::Item", &make<collection::Item>,
       {typed("editor_instance", type_name_v<PropertyEditorInstance>), typed("remove", type_name_v<Handle<Button>>)},
       {},
       {"widget"}},
      {"PropertyEditorInstance", &made<[] { return PropertyEditorInstance::simple(Handle<UiNode>(3, 1)); }>,
       {typed("Simple@editor", type_name_v<Handle<UiNode>>)},
       {},
       cases},
      {"PropertyEditorInstance",
       &made<[] { return PropertyEditorInstance::custom(Handle<UiNode>(3, 1), Handle<UiNode>(4, 1)); }>,
       {typed("Custom@container", type_name_v<Handle<UiNode>>), typed("Custom@editor", type_name_v<Handle<UiNode>>)},
       {},
       cases},
  }));
}

// Goes through set_field on a value the test holds, so that both the callback's result and the
// instance afterwards can be compared. A refused value must leave the instance as it was.
TEST(UiInspectorFieldRows, EditorInstanceFieldsTakeOnlyAnUntypedHandleAndKeepTheirCase) {
  PropertyEditorInstance instance = PropertyEditorInstance::simple(Handle<UiNode>(3, 1));
  // On success the callback receives the value that was replaced, not the new one: (3, 1) comes
  // out while the instance now holds (7, 2).
  ReflectMut::of(instance).set_field("Simple@editor", make_reflect_box(Handle<UiNode>(7, 2)), [](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(*(*result)->as_any_raw().downcast<Handle<UiNode>>(), Handle<UiNode>(3, 1));
  });
  EXPECT_EQ(instance, PropertyEditorInstance::simple(Handle<UiNode>(7, 2)));
  // A handle typed by a widget is a different type from Handle<UiNode> and is not converted. The
  // error names the type the field expects, and the comparison after it shows that (7, 2) is still
  // there.
  ReflectMut::of(instance).set_field("Simple@editor", make_reflect_box(Handle<Button>(9, 1)), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, type_name_v<Handle<UiNode>>);
  });
  EXPECT_EQ(instance, PropertyEditorInstance::simple(Handle<UiNode>(7, 2)));

  // Setting a Custom field replaces that handle only; the case stays.
  PropertyEditorInstance custom = PropertyEditorInstance::custom(Handle<UiNode>(1, 1), Handle<UiNode>(2, 1));
  // The container starts as (1, 1) and the editor as (2, 1). Only the second may change, to (5,
  // 1); comparing with a whole custom value checks the case and the container together.
  ReflectMut::of(custom).set_field("Custom@editor", make_reflect_box(Handle<UiNode>(5, 1)),
                                   [](SetFieldResult result) { EXPECT_TRUE(result); });
  // Equality covers both handles, so a set that wrote the container, or turned the value into the
  // simple case, would fail here too.
  EXPECT_EQ(custom, PropertyEditorInstance::custom(Handle<UiNode>(1, 1), Handle<UiNode>(5, 1)));
}

// The editor's common part is reflected as "widget" and the selector's as "window", and the
// editor's row has "window" in its last list. The second half of the test shows that the two parts
// cannot stand in for each other.
TEST(UiInspectorFieldRows, StyleAndInheritableRows) {
  using ui::Window;
  // Child handles are listed with their exact type: "bind" is a Handle<Button>, while
  // "inner_editor" stays a Handle<UiNode>. Changing a handle's type in the widget therefore means
  // changing its row.
  check_rows(unpinned({
      {"StyledPropertyEditor",
       &library_copy<StyledPropertyEditor>,
       {typed("widget", type_name_v<Widget>), typed("bind", type_name_v<Handle<Button>>),
        typed("inner_editor", type_name_v<Handle<UiNode>>),
        typed("selector", type_name_v<Handle<StyledPropertySelector>>),
        typed("target_style", type_name_v<std::optional<StyleResource>>),
        typed("style_property_name", type_name_v<ImmutableString>)},
       {},
       {"target_type_id", "window"}},
      // Windows: the common part is "window", and there is no "widget".
      {"StyledPropertySelector",
       &library_copy<StyledPropertySelector>,
       {typed("window", type_name_v<Window>), typed("properties", type_name_v<Handle<ListView>>),
        typed("property_list", type_name_v<std::vector<ImmutableString>>), typed("ok", type_name_v<Handle<Button>>),
        typed("cancel", type_name_v<Handle<Button>>), typed("style_property_name", type_name_v<ImmutableString>)},
       {},
       {"title", "content", "close_button"}},
      {"InheritablePropertyEditor",
       &library_copy<InheritablePropertyEditor>,
       {typed("widget", type_name_v<Widget>), typed("revert", type_name_v<Handle<Button>>),
        typed("inner_editor", type_name_v<Handle<UiNode>>)}},
  }));

  // "window" takes a Window only: a Widget (the style editor's own, copied) is refused.
  std::optional<ReflectBox> widget;
  // The boxed editor is a temporary that lives only to the end of this statement, so the field
  // reference must not leave the callback. Its value is cloned into the outer variable instead.
  library_copy<StyledPropertyEditor>().get().field("widget", [&](std::optional<ReflectRef> f) {
    ASSERT_TRUE(f);
    widget = f->try_clone_box();
  });
  // An ASSERT inside a lambda returns from the lambda only. This second check stops the test
  // itself before an empty optional is dereferenced.
  ASSERT_TRUE(widget);
  // Makes sure the clone really is a Widget; otherwise the refusal below could have another cause
  // and the test would prove nothing.
  ASSERT_EQ(widget->get().type_name(), type_name_v<Widget>);
  // The box is moved into the call and is not used again. The error must name Window, the type the
  // field wants, not the Widget it was given.
  library_copy<StyledPropertySelector>().get_mut().set_field("window", std::move(*widget), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, type_name_v<ui::Window>);
  });
}

// Scalar fields are compared by their short type text, "f32" or "bool", the others by type_name_v.
// The last list mixes unreflected state with "Key Brush", a display text, since fields answer to
// their code names only.
TEST(UiInspectorFieldRows, CurveEditor) {
  using curve::CurveEditor;
  check_rows(unpinned({
      {"CurveEditor",
       &library_copy<CurveEditor>,
       {typed("widget", type_name_v<Widget>), typed("background_curves", type_name_v<curve::CurvesContainer>),
        typed("curves", type_name_v<curve::CurvesContainer>), typed("key_brush", type_name_v<Brush>),
        typed("selected_key_brush", type_name_v<Brush>), typed("key_size", "f32"),
        typed("grid_brush", type_name_v<Brush>), typed("background_curve_brush", type_name_v<Brush>),
        typed("handle_radius", "f32"), typed("context_menu", type_name_v<curve::ContextMenu>),
        typed("view_bounds", type_name_v<std::optional<Rect<f32>>>), typed("show_x_values", "bool"),
        typed("show_y_values", "bool"), typed("grid_size", type_name_v<glm::vec2>),
        typed("min_zoom", type_name_v<glm::vec2>), typed("max_zoom", type_name_v<glm::vec2>),
        typed("highlight_zones", type_name_v<std::vector<curve::HighlightZone>>),
        typed("show_background_curves", "bool")},
       {},
       // State that is not reflected, and the display texts.
       {"curve_transform", "operation_context", "selection", "text", "zoom_to_fit_timer", "clipboard", "Key Brush",
        "add_key"}},
  }));

  // A second, separate check on an editor the test owns, with a known starting size, so that
  // writes made by name can be read back from the member itself.
  CurveEditor editor;
  editor.key_size = 5.0f;
  // The cast selects the virtual reflect_mut, as library_reflect does. The result is a view of the
  // editor, not a copy, which is why the last line can read key_size directly.
  ReflectMut reflected = static_cast<ReflectPolymorphic&>(editor).reflect_mut();
  // The old 5.0 is handed back and 6.0 is stored.
  reflected.set_field("key_size", make_reflect_box(6.0f), [](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(*(*result)->as_any_raw().downcast<f32>(), 5.0f);
  });
  // 7.0 without the suffix is a double. It is refused rather than narrowed to f32, so the size
  // stays at the 6.0 set just before.
  reflected.set_field("key_size", make_reflect_box(7.0), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, "f32");
  });
  EXPECT_EQ(editor.key_size, 6.0f);
}

}  // namespace
}  // namespace torvu::ui_inspector_field_rows_test
