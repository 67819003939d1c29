// The vector editor's parts that do not depend on the member: its axis marks, its cells and its
// registry entries.
#include <array>
#include <span>

#include <fmt/format.h>

#include "torvu-ui/border.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"
#include "vec/editor_cells.hpp"

namespace torvu {

// Builds the row of coloured marks and numeric cells that makes up a vector editor, and the
// entries that register such editors. An editor's builder calls build_row_of_cells, which has
// build_row lay out the grid and supplies each cell through make_numeric_input. That in turn uses
// the cell builder shared with the matrix editors. The registry side receives plain function
// pointers, so its code is compiled once for all members.
Color vec_axis_color(usize component) {
  static constexpr Color kColors[] = {Color::opaque(120, 0, 0), Color::opaque(0, 120, 0),
                                      Color::opaque(0, 0, 120), Color::opaque(120, 0, 120)};
  // The remainder keeps any index within the table: component 4 takes the colour of component 0.
  return kColors[component % 4];
}

Handle<UiNode> make_mark(const BuildContext& ctx, usize column, Color color) {
  // Plain brushes, bound to no style entry: a style change never recolours an axis.
  return BorderBuilder(WidgetBuilder()
                           .with_row(0)
                           .with_column(column)
                           .with_width(4.0f)
                           .with_background(Brush::solid(color))
                           .with_foreground(Brush::solid(Color::from_rgba(0, 0, 0, 0))))
      .with_stroke_thickness(Thickness::uniform(1.0f))
      .with_corner_radius(2.0f)
      .with_pad_by_corner_radius(false)
      .build(ctx);
}

namespace vec_detail {

WidgetConstructor constructor_entry(UiNode (*make_blank)(), std::string_view assembly_name,
                                    std::string_view scalar_name, usize size,
                                    VariantResult<UiNode> (*make)(UserInterface&)) {
  WidgetConstructor entry;
  entry.default_constructor = make_blank;
  entry.assembly_name = assembly_name;
  // For a scalar named S and size 3 the variant is listed as "Vec Editor<S, 3>".
  return std::move(entry)
      .with_variant(fmt::format("Vec Editor<{}, {}>", scalar_name, size), make)
      .with_group("Vector");
}

VariantResult<UiNode> make_named(UserInterface& ui, Handle<UiNode> (*build)(const BuildContext&, WidgetBuilder&&)) {
  return VariantResult<UiNode>::handle(build(BuildContext(ui), WidgetBuilder().with_name("Vec Editor")));
}

// `size` may be at most 4, since each component takes two of the eight places. Component i has its
// mark in column 2i and its cell in column 2i + 1, so size 3 fills columns 0 to 5.
Handle<UiNode> build_row(const BuildContext& ctx, usize size, FunctionRef<Handle<UiNode>(usize, usize)> make_cell) {
  std::array<Handle<UiNode>, 8> children;
  std::array<GridDimension, 8> columns;
  for (usize i = 0; i < size; ++i) {
    children[2 * i] = make_mark(ctx, 2 * i, vec_axis_color(i));
    children[2 * i + 1] = make_cell(2 * i + 1, i);
    // Mark columns shrink to the mark's own width, and the cell columns share what is left.
    columns[2 * i] = GridDimension::automatic();
    columns[2 * i + 1] = GridDimension::stretch();
  }
  const GridDimension row = GridDimension::stretch();
  // The spans stop at 2 * size to leave out the unused places. They point at locals, which works
  // because build_grid copies the dimensions into vectors of its own.
  return editor_cells::build_grid(ctx, std::span(children.data(), 2 * size), std::span(&row, 1),
                                  std::span(columns.data(), 2 * size));
}

template <NumericScalar T>
Handle<UiNode> build_row_of_cells(const BuildContext& ctx, usize size, editor_cells::Initial<T> initial,
                                  usize precision, bool editable, std::vector<Handle<NumericUpDown<T>>>& fields) {
  fields.reserve(fields.size() + size);
  // `column` only places the cell, while `component` picks its starting values: component 1 sits
  // in column 3.
  return build_row(ctx, size, [&](usize column, usize component) {
    const Handle<UiNode> cell = make_numeric_input<T>(ctx, column, initial.value[component], initial.min[component],
                                                      initial.max[component], initial.step[component], editable,
                                                      precision);
    // Appending in component order matches the N x 1 shape, where storage_of(k) is k / 1 + N * 0 =
    // k, so `fields[k]` edits component k.
    fields.push_back(cell.template transmute<NumericUpDown<T>>());
    return cell;
  });
}

#define TORVU_VEC_ROW_OF_CELLS(T)                                                                           \
  template Handle<UiNode> build_row_of_cells<T>(const BuildContext&, usize, editor_cells::Initial<T>, usize, \
                                                bool, std::vector<Handle<NumericUpDown<T>>>&);
TORVU_NUMERIC_SCALARS(TORVU_VEC_ROW_OF_CELLS)
#undef TORVU_VEC_ROW_OF_CELLS

}  // namespace vec_detail

template <NumericScalar T>
Handle<UiNode> make_numeric_input(const BuildContext& ctx, usize column, T value, T min, T max, T step,
                                  bool editable, usize precision) {
  // `editable` and `precision` trade places between the two signatures. Both convert implicitly,
  // so passing them in the wrong order would still compile.
  return editor_cells::Cells<T>::build_cell(ctx, 0, column, value, min, max, step, precision, editable);
}

#define TORVU_VEC_CELL(T) \
  template Handle<UiNode> make_numeric_input<T>(const BuildContext&, usize, T, T, T, T, bool, usize);
// The template's body is visible only in this unit, so callers elsewhere link against the
// instances made here.
TORVU_NUMERIC_SCALARS(TORVU_VEC_CELL)
#undef TORVU_VEC_CELL

}  // namespace torvu
