// The names the numeric up/down, range and rectangle editors answer, for each of the 12 number
// types (the vector, matrix and bit-field editors' rows are in cell_editor_rows_test.cpp, a
// precision set by name in editor_precision_rows_test.cpp).
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "field_rows/library_copy.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/bit/bit_field.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/range.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu::ui_editor_field_rows_test {
namespace {
using namespace field_rows;

using Numbers = std::tuple<f32, f64, i8, u8, i16, u16, i32, u32, i64, u64, isize, usize>;

constexpr u8 I = kInheritable;

// Calls f once for each type in the tuple, in order. The type is passed as an explicit template
// argument and there is no function argument, so f has to be a lambda such as []<class T>() { ...
// }.
template <class Tuple, class F>
void for_each_type(F&& f) {
  // The lambda exists only to deduce the indices, 0 to 11 for Numbers, and is called at once. The
  // comma fold runs the calls from left to right.
  [&]<usize... K>(std::index_sequence<K...>) {
    (f.template operator()<std::tuple_element_t<K, Tuple>>(), ...);
  }(std::make_index_sequence<std::tuple_size_v<Tuple>>());
}

// Unlike widget_row in core_rows_test.cpp, this adds nothing to the fields, so each caller lists
// "widget" itself as the first one.
TypeRow editor_row(std::string_view type, ReflectBox (*make)(), std::vector<FieldRow> fields,
                   std::vector<std::string_view> foreign) {
  return TypeRow{type, make, std::move(fields), {}, std::move(foreign), false, true, false};
}

// For T = u8, "value", "step" and the limits are typed u8, while "precision" stays usize and
// "drag_value_scaling" stays f32 whatever T is.
template <class T>
std::vector<TypeRow> scalar_editor_rows() {
  // The foreign names are mostly fields of the sibling editors: "start" belongs to RangeEditor and
  // is foreign to the other two, "position" to RectEditor. This would expose a table attached to
  // the wrong editor.
  return {
      editor_row(type_name_v<NumericUpDown<T>>, &library_copy<NumericUpDown<T>>,
                 {typed("widget", type_name_v<Widget>), typed("field", type_name_v<Handle<TextBox>>, I),
                  typed("increase", type_name_v<Handle<Button>>, I), typed("decrease", type_name_v<Handle<Button>>, I),
                  typed("value", type_name_v<T>, I), typed("step", type_name_v<T>, I),
                  typed("min_value", type_name_v<T>, I), typed("max_value", type_name_v<T>, I),
                  typed("precision", "usize", I), typed("drag_value_scaling", "f32", I)},
                 {"formatted_value", "drag_context", "start", "end", "position", "size", "name"}),
      editor_row(type_name_v<RangeEditor<T>>, &library_copy<RangeEditor<T>>,
                 {typed("widget", type_name_v<Widget>), typed("value", type_name_v<Range<T>>, I),
                  typed("start", type_name_v<Handle<NumericUpDown<T>>>, I),
                  typed("end", type_name_v<Handle<NumericUpDown<T>>>, I)},
                 {"position", "size", "step", "min_value"}),
      editor_row(type_name_v<RectEditor<T>>, &library_copy<RectEditor<T>>,
                 {typed("widget", type_name_v<Widget>), typed("position", type_name_v<Handle<VecEditor<T, 2>>>, I),
                  typed("size", type_name_v<Handle<VecEditor<T, 2>>>, I), typed("value", type_name_v<Rect<T>>, I)},
                 {"step", "start", "end", "fields"}),
  };
}

TEST(UiEditorFieldRows, NumericRangeAndRectEditorsOfEveryNumberType) {
  std::vector<TypeRow> rows;
  for_each_type<Numbers>([&]<class T>() {
    // The returned vector lives until the loop ends, so its rows can be moved out instead of
    // copied.
    for (TypeRow& row : scalar_editor_rows<T>()) rows.push_back(std::move(row));
  });
  // 12 number types times 3 editors. A type added to Numbers raises this by 3, an editor added to
  // scalar_editor_rows by 12.
  ASSERT_EQ(rows.size(), 36u);
  check_rows(rows);
}

// Refusals that name the field's own type, not the offered one.
TEST(UiEditorFieldRows, RefusalsNameTheFieldsOwnType) {
  // The ASSERT lines return from the inner callback only, so the test goes on after a failure; the
  // trace tells which field it was.
  const auto refused = [](ReflectMut owner, std::string_view name, ReflectBox offered, std::string_view type) {
    SCOPED_TRACE(std::string(name));
    owner.set_field(name, std::move(offered), [&](SetFieldResult result) {
      ASSERT_FALSE(result);
      ASSERT_TRUE(result.error().is_wrong_value_type());
      EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, type);
    });
  };
  NumericUpDown<f64> number;
  // The editor's number type is f64 and 1.0 is an f64, yet this field is f32 for each T, so the
  // write is refused.
  refused(library_reflect(number), "drag_value_scaling", make_reflect_box(1.0), "f32");
  number.drag_value_scaling.set_flags(VariableFlags::NONE);
  // Getting 0 back shows that the refused 1.0 was never stored.
  library_reflect(number).set_field("drag_value_scaling", make_reflect_box(2.0f), [](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(*(*result)->as_any_raw().downcast<f32>(), 0.0f);
  });

  // A refused precision keeps its value yet leaves the variable marked.
  NumericUpDown<i8> small;
  // Cleared first so that the marks read below can only come from the refused write.
  small.precision.set_flags(VariableFlags::NONE);
  refused(library_reflect(small), "precision", make_reflect_box<i8>(3), "usize");
  EXPECT_EQ(small.precision.get(), 0u);
  EXPECT_EQ(small.precision.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);

  RangeEditor<u8> range;
  // A handle's type includes the node's number type, so a handle to an i8 field is not taken for a
  // u8 one, even when empty.
  refused(library_reflect(range), "start", make_reflect_box(Handle<NumericUpDown<i8>>()),
          type_name_v<Handle<NumericUpDown<u8>>>);
  library_reflect(range).set_field("start", make_reflect_box(Handle<NumericUpDown<u8>>()),
                                  [](SetFieldResult result) { EXPECT_TRUE(result); });

  RectEditor<f64> rect;
  refused(library_reflect(rect), "value", make_reflect_box(Rect<f32>{}), type_name_v<Rect<f64>>);

  BitField<i8> bits;
  // Same width is not enough: u8 and i8 are different types here.
  refused(library_reflect(bits), "value", make_reflect_box<u8>(1), "i8");

  VecEditor<f64, 3> vec;
  vec.fields.resize(3);
  // The offered list also has three elements, so the refusal rests on the element type and not on
  // the length.
  refused(library_reflect(vec), "fields", make_reflect_box(std::vector<Handle<NumericUpDown<f32>>>(3)),
          type_name_v<std::vector<Handle<NumericUpDown<f64>>>>);
  EXPECT_EQ(vec.fields.size(), 3u);
  // A list of another length is taken whole; the editor walks only the cells it has.
  library_reflect(vec).set_field("fields", make_reflect_box(std::vector<Handle<NumericUpDown<f64>>>(5)),
                                [](SetFieldResult result) {
                                  ASSERT_TRUE(result);
                                  EXPECT_EQ((*result)->as_any_raw().downcast<std::vector<Handle<NumericUpDown<f64>>>>()->size(), 3u);
                                });
  // The write checks the type alone: an editor of three components now holds five handles.
  EXPECT_EQ(vec.fields.size(), 5u);
}

}  // namespace
}  // namespace torvu::ui_editor_field_rows_test
