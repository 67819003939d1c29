#pragma once

// The cells' code that runs when an editor is saved, read, swapped or printed rather than per
// message: instantiated with each scalar type's members, in their lean units (vec_matrix_*.cpp).
// What every message goes through stays in editor_cells.cpp.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vec/editor_cells.hpp"

namespace torvu::editor_cells {

template <NumericScalar T>
void Cells<T>::swap_parts(Widget& widget_a, Widget& widget_b, List& fields_a, List& fields_b, Values<T> a,
                          Values<T> b, usize count, bool& loaded_a, bool& loaded_b) {
  using std::swap;
  swap(widget_a, widget_b);
  fields_a.swap(fields_b);
  std::swap_ranges(a.value, a.value + count, b.value);
  std::swap_ranges(a.min, a.min + count, b.min);
  std::swap_ranges(a.max, a.max + count, b.max);
  std::swap_ranges(a.step, a.step + count, b.step);
  swap(loaded_a, loaded_b);
}

template <NumericScalar T>
VisitResult Cells<T>::visit(std::string_view name, Visitor& visitor, Widget& widget, List& fields,
                            bool& read) {
  // A handle is saved alike whatever it names: the list goes through the one untyped body, and
  // whatever a read left there (all of it, part of it or the list as it was) comes back.
  std::vector<Handle<UiNode>> cells;
  cells.reserve(fields.size());
  for (const Handle<NumericUpDown<T>> cell : fields) cells.push_back(cell.template transmute<UiNode>());
  VisitResult result = visit_editor(name, visitor, widget, cells, read);
  if (visitor.is_reading()) {
    fields.clear();
    fields.reserve(cells.size());
    for (const Handle<UiNode> cell : cells) fields.push_back(cell.template transmute<NumericUpDown<T>>());
  }
  return result;
}

template <NumericScalar T>
std::string Cells<T>::debug(std::string_view type, const Widget& widget, const List& fields,
                            const void* const (&values)[4], ValueText text, bool alternate) {
  return editor_debug(type, widget, ReflectRef::of(fields), values, text, alternate);
}

}  // namespace torvu::editor_cells

// The rare parts of the cells over T, in the unit that instantiates T's vector editors.
#define TORVU_EDITOR_CELLS_INSTANTIATE_RARE(T)                                                                     \
  template void torvu::editor_cells::Cells<T>::swap_parts(torvu::Widget&, torvu::Widget&, torvu::NumericCellList<T>&, \
                                                          torvu::NumericCellList<T>&, torvu::editor_cells::Values<T>, \
                                                          torvu::editor_cells::Values<T>, torvu::usize, bool&, bool&);  \
  template torvu::VisitResult torvu::editor_cells::Cells<T>::visit(std::string_view, torvu::Visitor&, torvu::Widget&,  \
                                                                   torvu::NumericCellList<T>&, bool&);                \
  template std::string torvu::editor_cells::Cells<T>::debug(std::string_view, const torvu::Widget&,                   \
                                                            const torvu::NumericCellList<T>&, const void* const(&)[4], \
                                                            torvu::editor_cells::ValueText, bool);
