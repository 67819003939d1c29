#pragma once

// What the vector and matrix editors do alike over their numeric cells, compiled once per scalar
// type in editor_cells.cpp: a value is R x C scalars stored column after column (a vector is
// N x 1), and cell k edits the element at row k div C, column k mod C. The instantiating units
// of the 72 editors pass their values as plain arrays.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/function_ref.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"

namespace torvu {

struct GridDimension;
template <NumericScalar T>
class NumericUpDown;

namespace editor_cells {

struct Shape {
  usize rows = 0;
  usize columns = 0;

  constexpr usize cells() const { return rows * columns; }
  // The storage position of the element cell k edits.
  constexpr usize storage_of(usize k) const { return k / columns + rows * (k % columns); }
};

// The four value arrays of an editor, each shape.cells() long.
template <NumericScalar T>
struct Values {
  T* value;
  T* min;
  T* max;
  T* step;
};

template <NumericScalar T>
struct Cells {
  using List = std::vector<Handle<NumericUpDown<T>>>;

  // Each position k below both the shape's cell count and the list's length whose handle is
  // `destination`; a loaded list may be longer or shorter than the shape.
  static void each_cell_at(const List& fields, Shape shape, Handle<UiNode> destination,
                           FunctionRef<void(usize)> f);
  // Clamps each requested element that has a cell to its bounds (the lower one first; a NaN
  // passes) and, where that differs from the stored element, stores it and sends it to the cell.
  // Under crossed bounds an element left at a bound and requested unchanged keeps it. True when
  // something changed.
  static bool apply(UserInterface& ui, const List& fields, Shape shape, const T* requested, Values<T> values);
  // The value, bounds and step each cell holds; an element without a live cell of type T gets 0,
  // T's whole range and step 0.
  static void take_from(const UserInterface& ui, const List& fields, Shape shape, Values<T> values);
  // Region `name`: "Widget", then "Fields"; reading sets `read`.
  static VisitResult visit(std::string_view name, Visitor& visitor, Widget& widget, List& fields, bool& read);
  // The structure text of an editor: widget, fields, then the four values (column lists).
  static std::string debug(std::string_view type, const Widget& widget, const List& fields,
                           const std::string (&value_texts)[4], bool alternate);
  // One cell at the grid place, limited as NumericUpDownBuilder limits: value, then min, then max.
  static Handle<UiNode> build_cell(const BuildContext& ctx, usize row, usize column, T value, T min, T max,
                                   T step, usize precision, bool editable);
};

#define TORVU_EDITOR_CELLS_EXTERN(T) extern template struct Cells<T>;
TORVU_NUMERIC_SCALARS(TORVU_EDITOR_CELLS_EXTERN)
#undef TORVU_EDITOR_CELLS_EXTERN

// A grid of `rows` x `columns` dimensions over `children`, added to the UI.
Handle<UiNode> build_grid(const BuildContext& ctx, std::span<const Handle<UiNode>> children,
                          std::span<const GridDimension> rows, std::span<const GridDimension> columns);
// "Value(<text>)".
std::string value_message_debug(const std::string& value_text);

}  // namespace editor_cells
}  // namespace torvu
