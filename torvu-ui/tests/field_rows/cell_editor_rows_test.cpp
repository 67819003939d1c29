// The names the vector and matrix editors (36 instances each) and the bit field (8 integer
// types) answer. The values are copied through the library's reflection, which this unit does
// not compile again.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "field_rows/library_copy.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/bit/bit_field.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu::ui_cell_editor_field_rows_test {
namespace {
using namespace field_rows;

using Numbers = std::tuple<f32, f64, i8, u8, i16, u16, i32, u32, i64, u64, isize, usize>;
using Integers = std::tuple<i8, u8, i16, u16, i32, u32, i64, u64>;

// Calls f once for each type of the tuple, in tuple order, passing the type as an explicit
// template argument and no value. With Integers that makes eight calls, from i8 to u64.
template <class Tuple, class F>
void for_each_type(F&& f) {
  // The index sequence argument lets the compiler deduce K, and the fold over the comma operator
  // keeps the calls in order. The word template is required because the type of f is dependent.
  [&]<usize... K>(std::index_sequence<K...>) {
    (f.template operator()<std::tuple_element_t<K, Tuple>>(), ...);
  }(std::make_index_sequence<std::tuple_size_v<Tuple>>());
}

// Fills the row by position, so the trailing values must follow the order of TypeRow's members.
// The maker is a plain function pointer, which lets the callers pass the address of a template
// instance.
TypeRow editor_row(std::string_view type, ReflectBox (*make)(), std::vector<FieldRow> fields,
                   std::vector<std::string_view> foreign) {
  return TypeRow{type, make, std::move(fields), {}, std::move(foreign), false, true, false};
}

// The expected names do not change with N, and the component type T shows only in the type text of
// "fields". The value, its limits and the step are listed as names the editor must not answer.
template <class T, usize N>
TypeRow vec_row() {
  return editor_row(type_name_v<VecEditor<T, N>>, &library_copy<VecEditor<T, N>>,
                    {typed("widget", type_name_v<Widget>),
                     typed("fields", type_name_v<std::vector<Handle<NumericUpDown<T>>>>)},
                    {"value", "min", "max", "step", "0"});
}

// Covers square matrices only, with N used for both dimensions. The arguments of MatrixEditor put
// the sizes before the type, the reverse of VecEditor.
template <class T, usize N>
TypeRow matrix_row() {
  return editor_row(type_name_v<MatrixEditor<N, N, T>>, &library_copy<MatrixEditor<N, N, T>>,
                    {typed("widget", type_name_v<Widget>),
                     typed("fields", type_name_v<std::vector<Handle<NumericUpDown<T>>>>)},
                    {"value", "min", "max", "step"});
}

TEST(UiCellEditorFieldRows, VectorMatrixAndBitFieldEditorsOfEveryType) {
  std::vector<TypeRow> rows;
  // The lambda has no parameter to deduce T from, which is why for_each_type names the type
  // explicitly.
  for_each_type<Numbers>([&]<class T>() {
    rows.push_back(vec_row<T, 2>());
    rows.push_back(vec_row<T, 3>());
    rows.push_back(vec_row<T, 4>());
    rows.push_back(matrix_row<T, 2>());
    rows.push_back(matrix_row<T, 3>());
    rows.push_back(matrix_row<T, 4>());
  });
  for_each_type<Integers>([&]<class T>() {
    rows.push_back(editor_row(type_name_v<BitField<T>>, &library_copy<BitField<T>>,
                              {typed("widget", type_name_v<Widget>), typed("value", type_name_v<T>)},
                              {"fields", "current_bit", "bit_state", "current_value"}));
  });
  // Twelve number types with three vector and three matrix sizes give 72 rows, and eight integer
  // types add 8 bit fields. Changing a tuple or a size without this count stops the test here,
  // before any row is checked.
  ASSERT_EQ(rows.size(), 80u);
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::ui_cell_editor_field_rows_test
