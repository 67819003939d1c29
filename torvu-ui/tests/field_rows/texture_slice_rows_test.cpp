// The names the texture-slice editors answer: the slice editor, the field editor and its window.
// A unit of its own: their header reads the numeric, rectangle and window widgets' headers; the
// values are copied through the library's reflection, which this unit does not compile again.
#include <gtest/gtest.h>

#include <optional>

#include "field_rows/library_copy.hpp"
#include "field_rows/unpinned.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/inspector/editors/texture_slice.hpp"

namespace torvu::ui_texture_slice_field_rows_test {
namespace {
using namespace field_rows;

TEST(UiInspectorFieldRows, TextureSliceRows) {
  using ui::Window;
  check_rows(unpinned({
      {"TextureSliceEditor",
       &library_copy<TextureSliceEditor>,
       {typed("widget", type_name_v<Widget>), typed("slice", type_name_v<TextureSlice>), typed("handle_size", "f32"),
        typed("region_min_thumb", type_name_v<Handle<Thumb>>), typed("region_max_thumb", type_name_v<Handle<Thumb>>),
        typed("slice_min_thumb", type_name_v<Handle<Thumb>>), typed("slice_max_thumb", type_name_v<Handle<Thumb>>)},
       {},
       {"texture_slice", "margin"}},
      {"TextureSliceFieldEditor",
       &library_copy<TextureSliceFieldEditor>,
       {typed("widget", type_name_v<Widget>), typed("texture_slice", type_name_v<TextureSlice>),
        typed("edit", type_name_v<Handle<Button>>), typed("editor", type_name_v<Handle<TextureSliceEditorWindow>>)},
       {},
       {"slice"}},
      {"TextureSliceEditorWindow",
       &library_copy<TextureSliceEditorWindow>,
       {typed("window", type_name_v<Window>), typed("parent_editor", type_name_v<Handle<UiNode>>),
        typed("slice_editor", type_name_v<Handle<TextureSliceEditor>>),
        typed("texture_slice", type_name_v<TextureSlice>),
        typed("left_margin", type_name_v<Handle<NumericUpDown<u32>>>),
        typed("right_margin", type_name_v<Handle<NumericUpDown<u32>>>),
        typed("top_margin", type_name_v<Handle<NumericUpDown<u32>>>),
        typed("bottom_margin", type_name_v<Handle<NumericUpDown<u32>>>),
        typed("region", type_name_v<Handle<RectEditor<u32>>>)},
       {},
       {"title", "slice", "content"}},
  }));

  // "window" takes a Window only: a Widget (the slice editor's own, copied) is refused.
  std::optional<ReflectBox> widget;
  library_copy<TextureSliceEditor>().get().field("widget", [&](std::optional<ReflectRef> f) {
    ASSERT_TRUE(f);
    widget = f->try_clone_box();
  });
  ASSERT_TRUE(widget);
  ASSERT_EQ(widget->get().type_name(), type_name_v<Widget>);
  library_copy<TextureSliceEditorWindow>().get_mut().set_field(
      "window", std::move(*widget), [](SetFieldResult result) {
        ASSERT_FALSE(result);
        EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, type_name_v<ui::Window>);
      });
}

}  // namespace
}  // namespace torvu::ui_texture_slice_field_rows_test
