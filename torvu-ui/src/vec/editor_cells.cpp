// The cells of the vector and matrix editors, once per scalar type.
#include "vec/editor_cells.hpp"

#include <algorithm>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::editor_cells {

template <NumericScalar T>
void Cells<T>::each_cell_at(const List& fields, Shape shape, Handle<UiNode> destination,
                            FunctionRef<void(usize)> f) {
  const usize count = std::min(shape.cells(), fields.size());
  for (usize k = 0; k < count; ++k) {
    if (fields[k].template transmute<UiNode>() == destination) f(k);
  }
}

template <NumericScalar T>
bool Cells<T>::apply(UserInterface& ui, const List& fields, Shape shape, const T* requested,
                     Values<T> values) {
  using Message = NumericUpDownMessage<T>;
  bool changed = false;
  // Elements without a cell (a shorter loaded list) stay as they are.
  const usize count = std::min(shape.cells(), fields.size());
  for (usize k = 0; k < count; ++k) {
    const usize at = shape.storage_of(k);
    // Under crossed bounds clamping is not idempotent (min becomes max and max min): an element
    // that holds one of its bounds and is asked to stay stays, or the editor and its cell, which
    // clamps alike, would hand it back and forth for ever.
    const T min = values.min[at];
    const T max = values.max[at];
    const T stored = values.value[at];
    if (min > max && requested[at] == stored && (stored == min || stored == max)) continue;
    const T x = limit_to_bounds(requested[at], min, max);
    // IEEE inequality: a NaN always differs, -0 equals +0.
    if (x != stored) {
      values.value[at] = x;
      ui.send(fields[k], Message(typename Message::Value{x}));
      changed = true;
    }
  }
  return changed;
}

template <NumericScalar T>
void Cells<T>::take_from(const UserInterface& ui, const List& fields, Shape shape, Values<T> values) {
  for (usize k = 0; k < shape.cells(); ++k) {
    const usize at = shape.storage_of(k);
    const NumericUpDown<T>* cell =
        k < fields.size() ? ui.try_get_of<NumericUpDown<T>>(fields[k].template transmute<UiNode>()) : nullptr;
    values.value[at] = cell ? cell->value.get() : T(0);
    values.min[at] = cell ? cell->min_value.get() : ScalarTraits<T>::lowest();
    values.max[at] = cell ? cell->max_value.get() : ScalarTraits<T>::highest();
    values.step[at] = cell ? cell->step.get() : T(0);
  }
}

template <NumericScalar T>
VisitResult Cells<T>::visit(std::string_view name, Visitor& visitor, Widget& widget, List& fields,
                            bool& read) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  if (visitor.is_reading()) read = true;
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return torvu::visit("Fields", fields, visitor);
}

template <NumericScalar T>
std::string Cells<T>::debug(std::string_view type, const Widget& widget, const List& fields,
                            const std::string (&value_texts)[4], bool alternate) {
  const debug_text::Field parts[] = {
      {"widget", ReflectRef::of(widget).debug(alternate)},
      {"fields", ReflectRef::of(fields).debug(alternate)},
      {"value", value_texts[0]},
      {"min", value_texts[1]},
      {"max", value_texts[2]},
      {"step", value_texts[3]},
  };
  return debug_text::struct_text(type, parts, alternate);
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

#define TORVU_EDITOR_CELLS_INSTANTIATE(T) template struct Cells<T>;
TORVU_NUMERIC_SCALARS(TORVU_EDITOR_CELLS_INSTANTIATE)
#undef TORVU_EDITOR_CELLS_INSTANTIATE

Handle<UiNode> build_grid(const BuildContext& ctx, std::span<const Handle<UiNode>> children,
                          std::span<const GridDimension> rows, std::span<const GridDimension> columns) {
  return GridBuilder(WidgetBuilder().with_children(children))
      .add_rows(std::vector<GridDimension>(rows.begin(), rows.end()))
      .add_columns(std::vector<GridDimension>(columns.begin(), columns.end()))
      .build(ctx);
}

std::string value_message_debug(const std::string& value_text) { return "Value(" + value_text + ")"; }

}  // namespace torvu::editor_cells
