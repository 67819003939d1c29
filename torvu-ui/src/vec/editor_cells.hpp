#pragma once

// What the vector and matrix editors do alike over their numeric cells, compiled once per scalar
// type, in editor_cells.cpp (what runs per message) or with the type's members (what runs on a
// save, a read, a swap or a print: editor_cells_rare.hpp): a value is R x C scalars stored column
// after column (a vector is N x 1), and cell k edits the element at row k div C, column k mod C.
// The instantiating units of the 72 editors pass their values as plain arrays.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/function_ref.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"
#include "torvu-ui/vec/cell_list.hpp"

namespace torvu {

struct GridDimension;
template <NumericScalar T>
class NumericUpDown;
template <NumericScalar T>
struct NumericUpDownMessage;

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

// What a builder starts its cells from, laid out as Values.
template <NumericScalar T>
struct Initial {
  const T* value;
  const T* min;
  const T* max;
  const T* step;
};

// The most cells an editor has: a 4 x 4 matrix.
inline constexpr usize kMostCells = 16;

// Writes the reflected text of one vector or matrix value.
using ValueText = void (*)(const void* value, std::string& out, bool alternate);

// The reflected text of V, written by its reflector's out-of-line body, so that no unit builds the
// value's operation tables only to print it.
template <class V>
void value_text(const void* value, std::string& out, bool alternate) {
  Reflector<V>::fmt(*static_cast<const V*>(value), out, alternate);
}

// Sends an editor a request for its whole value (R x C elements in storage order).
template <NumericScalar T>
using SendWhole = void (*)(UserInterface& ui, Handle<UiNode> editor, const T* whole);

// What tells one editor member's handling of messages from another's: a constant of each member.
template <NumericScalar T>
struct Member {
  Shape shape;
  // Whether the editor takes a request of its own type whatever its destination.
  bool any_destination;
  SendWhole<T> send_whole;
};

// The parts of an editor its handling of a message reads and changes.
template <NumericScalar T>
struct Parts {
  Widget& widget;
  const NumericCellList<T>& fields;
  Values<T> values;
  bool& take_from_cells;
};

template <NumericScalar T>
struct Cells {
  using List = NumericCellList<T>;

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
  // What an editor does with a routed message, once its widget has handled it, before it looks
  // for a request. A loaded editor (`take_from_cells`) first takes its values from its cells. When
  // the message is a cell's value report (true), each cell position holding that cell makes, for a
  // FromWidget report, a request for the whole value with that element changed, handed to
  // `request_whole` (R x C elements in storage order).
  static bool take_report(UserInterface& ui, const UiMessage& message, const List& fields, Shape shape,
                          Values<T> values, bool& take_from_cells, FunctionRef<void(const T*)> request_whole);
  // Two editors of one member swapped part by part: widget, cells, the `count` elements of each of
  // the four values, the loaded flag.
  static void swap_parts(Widget& widget_a, Widget& widget_b, List& fields_a, List& fields_b, Values<T> a,
                         Values<T> b, usize count, bool& loaded_a, bool& loaded_b);
  // What an editor does with a routed message (`requested`: the value of its own request, null for
  // any other message): its widget's handling, then take_report, then, unless the message came from
  // a cell, its own ToWidget request is applied (for any destination or only the editor's own, as
  // the member says) and answered when it changed something. A report's request goes out through
  // the member's `send_whole`.
  static void handle(UserInterface& ui, UiMessage& message, const Parts<T>& editor, const T* requested,
                     const Member<T>& member);
  // Region `name`: "Widget", then "Fields"; reading sets `read`.
  static VisitResult visit(std::string_view name, Visitor& visitor, Widget& widget, List& fields, bool& read);
  // The structure text of an editor: widget, fields, then the four values (value, min, max, step),
  // each written by `text`.
  static std::string debug(std::string_view type, const Widget& widget, const List& fields,
                           const void* const (&values)[4], ValueText text, bool alternate);
  // One cell at the grid place, limited as NumericUpDownBuilder limits: value, then min, then max.
  static Handle<UiNode> build_cell(const BuildContext& ctx, usize row, usize column, T value, T min, T max,
                                   T step, usize precision, bool editable);
  // The cells of element k at storage_of(k), row by row on grid place (k div C, k mod C), then their
  // grid of stretched rows and columns; the cells are appended to `fields`.
  static Handle<UiNode> build_grid_of_cells(const BuildContext& ctx, Shape shape, Initial<T> initial,
                                            usize precision, bool editable, List& fields);
};

#define TORVU_EDITOR_CELLS_EXTERN(T) extern template struct Cells<T>;
TORVU_NUMERIC_SCALARS(TORVU_EDITOR_CELLS_EXTERN)
#undef TORVU_EDITOR_CELLS_EXTERN

// An editor's region `name`: its widget under "Widget", then its cells under "Fields"; reading sets
// `read`.
VisitResult visit_editor(std::string_view name, Visitor& visitor, Widget& widget, std::vector<Handle<UiNode>>& cells,
                         bool& read);
// A grid of `rows` x `columns` dimensions over `children`, added to the UI.
Handle<UiNode> build_grid(const BuildContext& ctx, std::span<const Handle<UiNode>> children,
                          std::span<const GridDimension> rows, std::span<const GridDimension> columns);
// The cell grid of `shape`: cell k, made by `make_cell(k, storage_of(k))`, on grid place
// (k div C, k mod C), in a grid of stretched rows and columns.
Handle<UiNode> build_cell_grid(const BuildContext& ctx, Shape shape, FunctionRef<Handle<UiNode>(usize, usize)> make_cell);
// The structure text of an editor of `type`: widget, fields, then the four values, each written by
// `text`.
std::string editor_debug(std::string_view type, const Widget& widget, ReflectRef fields, const void* const (&values)[4],
                         ValueText text, bool alternate);
// "Value(<text>)".
std::string value_message_debug(const void* value, ValueText text);
// The last step of an editor's builder: `grid` becomes the last child of the editor's `widget`, then
// the editor `made` (which owns `widget`) is added to the UI.
Handle<UiNode> add_editor(const BuildContext& ctx, Handle<UiNode> grid, Widget& widget,
                          std::unique_ptr<Control> made);

}  // namespace editor_cells
}  // namespace torvu
