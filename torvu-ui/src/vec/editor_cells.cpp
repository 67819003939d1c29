// The cells of the vector and matrix editors, once per scalar type.
#include "vec/editor_cells.hpp"

#include <algorithm>
#include <array>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::editor_cells {

// Builds, updates and reloads the numeric cells through which an editor shows its vector or
// matrix. A cell's report does not change the editor directly: take_report turns it into a request
// for the whole value, and apply stores and sends out what changed once that request reaches
// handle. Throughout, `fields[k]` is paired with the array element at storage_of(k), so the order
// in which cells are appended matters. Loading restores only the widget and the cell handles, and
// the first message afterwards fills the value arrays from the live cells.
template <NumericScalar T>
void Cells<T>::each_cell_at(const List& fields, Shape shape, Handle<UiNode> destination,
                            FunctionRef<void(usize)> f) {
  const usize count = std::min(shape.cells(), fields.size());
  for (usize k = 0; k < count; ++k) {
    // There is no stop at the first match, so a handle listed twice calls `f` for both positions.
    if (fields[k].template transmute<UiNode>() == destination) f(k);
  }
}

template <NumericScalar T>
bool Cells<T>::apply(UserInterface& ui, const List& fields, Shape shape, const T* requested,
                     Values<T> values) {
  bool changed = false;
  // Elements without a cell (a shorter loaded list) stay as they are.
  const usize count = std::min(shape.cells(), fields.size());
  for (usize k = 0; k < count; ++k) {
    // Cells run row by row but storage runs column by column. In a 2 x 3 shape, cell 1 (row 0,
    // column 1) is element 0 + 2 * 1 = 2, and cell 3 (row 1, column 0) is element 1.
    const usize at = shape.storage_of(k);
    // Under crossed bounds clamping is not idempotent (min becomes max and max min): an element
    // that holds one of its bounds and is asked to stay stays, or the editor and its cell, which
    // clamps alike, would hand it back and forth for ever.
    const T min = values.min[at];
    const T max = values.max[at];
    const T stored = values.value[at];
    // With min 5 and max 1, a stored 5 requested again would be clamped to 1, and the next round
    // would turn that 1 back into 5.
    if (min > max && requested[at] == stored && (stored == min || stored == max)) continue;
    const T x = limit_to_bounds(requested[at], min, max);
    // IEEE inequality: a NaN always differs, -0 equals +0.
    if (x != stored) {
      // Storing the clamped result is what ends the exchange: the same request made again finds
      // nothing different and sends no further message.
      values.value[at] = x;
      ui.send_message(numeric::value_message(fields[k].template transmute<UiNode>(), x));
      changed = true;
    }
  }
  return changed;
}

template <NumericScalar T>
void Cells<T>::take_from(const UserInterface& ui, const List& fields, Shape shape, Values<T> values) {
  // Unlike apply, this runs over the full shape rather than the shorter of shape and list, so
  // elements past the end of the list get their defaults instead of keeping old contents.
  for (usize k = 0; k < shape.cells(); ++k) {
    const usize at = shape.storage_of(k);
    // The index test comes first because a loaded list can be shorter than the shape. A position
    // past its end and a handle that finds no such widget both end as null.
    const NumericUpDown<T>* cell =
        k < fields.size() ? ui.try_get_of<NumericUpDown<T>>(fields[k].template transmute<UiNode>()) : nullptr;
    values.value[at] = cell ? cell->value.get() : T(0);
    values.min[at] = cell ? cell->min_value.get() : ScalarTraits<T>::lowest();
    values.max[at] = cell ? cell->max_value.get() : ScalarTraits<T>::highest();
    values.step[at] = cell ? cell->step.get() : T(0);
  }
}

template <NumericScalar T>
bool Cells<T>::take_report(UserInterface& ui, const UiMessage& message, const List& fields, Shape shape,
                           Values<T> values, bool& take_from_cells, FunctionRef<void(const T*)> request_whole) {
  if (take_from_cells) {
    // The flag refers to the editor's own member, so clearing it here makes the reload happen once
    // per load.
    take_from_cells = false;
    take_from(ui, fields, shape, values);
  }

  // This test follows the reload so that a message of any type completes a load. False lets handle
  // go on to the editor's own request, which is then compared with the reloaded values.
  if (message.payload().type_id() != TypeId::of<NumericUpDownMessage<T>>()) return false;
  const T* reported = numeric::value_in<T>(message);
  // True without a request still means the message was a cell's, and handle stops there.
  if (reported == nullptr || message.direction() != MessageDirection::FromWidget) return true;
  each_cell_at(fields, shape, message.destination(), [&](usize k) {
    std::array<T, 16> wanted;
    // The array starts uninitialised and only its first R x C elements are filled, so a shape may
    // have at most 16 cells.
    std::copy_n(values.value, shape.cells(), wanted.begin());
    // In a 2 x 2 matrix a report from cell 1 replaces element 0 + 2 * 1 = 2 and leaves the other
    // three as stored.
    wanted[shape.storage_of(k)] = *reported;
    // The editor's stored value is still unchanged here. The pointer leads to a local array, so
    // the callee has to copy the elements before it returns, as the vector editor's send_whole
    // does.
    request_whole(wanted.data());
  });
  return true;
}

template <NumericScalar T>
void Cells<T>::handle(UserInterface& ui, UiMessage& message, const Parts<T>& editor, const T* requested,
                      const Member<T>& member) {
  Widget& widget = editor.widget;
  widget.handle_routed_message(ui, message);
  // A cell's message on its way up is a report; a loaded editor takes its values first, whatever
  // the message.
  const bool from_cell = message.payload().type_id() == TypeId::of<NumericUpDownMessage<T>>();
  // The reload flag lets any message in, since a pending load must finish before a request is
  // applied. Otherwise only reports on their way up from a cell pay for the call.
  if ((editor.take_from_cells || (from_cell && message.direction() == MessageDirection::FromWidget)) &&
      take_report(ui, message, editor.fields, member.shape, editor.values, editor.take_from_cells,
                  [&](const T* wanted) { member.send_whole(ui, widget.handle, wanted); })) {
    return;
  }
  // Reached by cell messages going down to a cell, such as those apply sends.
  if (from_cell) return;
  // apply stands last because it has side effects: it must run only once the type, destination and
  // direction tests have passed.
  if (requested != nullptr && (member.any_destination || message.is_for(widget.handle)) &&
      message.direction() == MessageDirection::ToWidget &&
      apply(ui, editor.fields, member.shape, requested, editor.values)) {
    ui.try_send_response(message);
  }
}

template <NumericScalar T>
Handle<UiNode> Cells<T>::build_cell(const BuildContext& ctx, usize row, usize column, T value, T min, T max,
                                    T step, usize precision, bool editable) {
  return NumericUpDownBuilder<T>(
             WidgetBuilder().with_row(row).with_column(column).with_margin(Thickness{1.0f, 0.0f, 1.0f, 0.0f}))
      .with_value(value)
      .with_min_value(min)
      .with_max_value(max)
      .with_step(step)
      .with_precision(precision)
      .with_editable(editable)
      .build(ctx)
      .template transmute<UiNode>();
}

template <NumericScalar T>
Handle<UiNode> Cells<T>::build_grid_of_cells(const BuildContext& ctx, Shape shape, Initial<T> initial,
                                             usize precision, bool editable, List& fields) {
  // Counts the handles already in the list, as new ones are appended behind them.
  fields.reserve(fields.size() + std::min<usize>(shape.cells(), kMostCells));
  return build_cell_grid(ctx, shape, [&](usize k, usize at) {
    const Handle<UiNode> cell = build_cell(ctx, k / shape.columns, k % shape.columns, initial.value[at],
                                           initial.min[at], initial.max[at], initial.step[at], precision, editable);
    // build_cell_grid calls this for k = 0, 1, 2 and so on, so a list that began empty ends with
    // `fields[k]` editing storage_of(k), which the other methods rely on.
    fields.push_back(cell.template transmute<NumericUpDown<T>>());
    return cell;
  });
}

VisitResult visit_editor(std::string_view name, Visitor& visitor, Widget& widget, std::vector<Handle<UiNode>>& cells,
                         bool& read) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Set before the parts are visited, so a read that fails further on still leaves the editor
  // marked for a reload. A region that cannot be entered leaves the flag alone.
  if (visitor.is_reading()) read = true;
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return torvu::visit("Fields", cells, visitor);
}

// What editor_cells_rare.hpp defines is instantiated with each scalar type's members.
#define TORVU_EDITOR_CELLS_INSTANTIATE(T) template struct Cells<T>;
// Has to follow the member bodies above, because an explicit instantiation covers only members
// already defined at that point.
TORVU_NUMERIC_SCALARS(TORVU_EDITOR_CELLS_INSTANTIATE)
#undef TORVU_EDITOR_CELLS_INSTANTIATE

Handle<UiNode> build_grid(const BuildContext& ctx, std::span<const Handle<UiNode>> children,
                          std::span<const GridDimension> rows, std::span<const GridDimension> columns) {
  return GridBuilder(WidgetBuilder().with_children(children))
      .add_rows(std::vector<GridDimension>(rows.begin(), rows.end()))
      .add_columns(std::vector<GridDimension>(columns.begin(), columns.end()))
      .build(ctx);
}

Handle<UiNode> build_cell_grid(const BuildContext& ctx, Shape shape, FunctionRef<Handle<UiNode>(usize, usize)> make_cell) {
  std::array<Handle<UiNode>, kMostCells> cells;
  const usize count = std::min(shape.cells(), kMostCells);
  for (usize k = 0; k < count; ++k) cells[k] = make_cell(k, shape.storage_of(k));
  std::array<GridDimension, 4> dimensions;
  dimensions.fill(GridDimension::stretch());
  // Both spans are cut from the same array of equal stretch entries: a 2 x 3 shape uses its first
  // two as rows and its first three as columns.
  return build_grid(ctx, std::span(cells.data(), count), std::span(dimensions.data(), std::min<usize>(shape.rows, 4)),
                    std::span(dimensions.data(), std::min<usize>(shape.columns, 4)));
}

std::string editor_debug(std::string_view type, const Widget& widget, ReflectRef fields, const void* const (&values)[4],
                         ValueText text, bool alternate) {
  std::string texts[4];
  // The order of `values` is fixed as value, min, max, step, because the labels below are matched
  // by index.
  for (usize i = 0; i < 4; ++i) text(values[i], texts[i], alternate);
  const debug_text::Field parts[] = {
      {"widget", ReflectRef::of(widget).debug(alternate)},
      {"fields", fields.debug(alternate)},
      {"value", texts[0]},
      {"min", texts[1]},
      {"max", texts[2]},
      {"step", texts[3]},
  };
  return debug_text::struct_text(type, parts, alternate);
}

std::string value_message_debug(const void* value, ValueText text) {
  std::string out = "Value(";
  text(value, out, false);
  out += ')';
  return out;
}

// `widget` must be a part of the control `made` owns. The child is attached before ownership moves
// into the node, and a null grid adds no child.
Handle<UiNode> add_editor(const BuildContext& ctx, Handle<UiNode> grid, Widget& widget,
                          std::unique_ptr<Control> made) {
  // What the widget's builder would do with it as its last child.
  if (grid.is_some()) widget.children.push_back(grid);
  return ctx.add_node(UiNode(std::move(made)));
}

}  // namespace torvu::editor_cells

namespace torvu {
// The cell lists' tables, each defined on its own rather than through the homes' shared definition
// (table_home.hpp), which would also build here every other homed table this unit names.
#define TORVU_NUMERIC_CELL_LIST_TABLE(T)                             \
  template <>                                                        \
  constinit const ReflectVTable reflect_detail::HomedTable<NumericCellList<T>>::value = \
      reflect_detail::built_table<NumericCellList<T>>();
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_CELL_LIST_TABLE)
#undef TORVU_NUMERIC_CELL_LIST_TABLE
}  // namespace torvu
