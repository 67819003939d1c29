// The numeric field's typed shells for the twelve scalar types, lean, in one unit with
// numeric_up_down.cpp: boilerplate, tables and the builder over the untyped part there.
#include "numeric_up_down_impl.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {

// The untyped parts of the shells: debug texts and the registry entry, run once or when printed.
namespace numeric_detail {

namespace {

// Serves the members whose type does not depend on the scalar. Those that do arrive as a
// ReflectRef already, so both kinds end in the same reflected formatting.
template <class V>
std::string common_debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

}  // namespace

// One body serves all scalar types because nothing here names T: NumericUpDown<T>::debug passes
// its typed members as views and its drag state as finished text. That text stays owned by the
// caller and must outlive the call.
std::string widget_debug(const Widget& widget, const InheritableVariable<Handle<TextBox>>& field,
                         const InheritableVariable<Handle<Button>>& increase,
                         const InheritableVariable<Handle<Button>>& decrease, const TypedDebug& typed,
                         const InheritableVariable<usize>& precision,
                         const InheritableVariable<f32>& drag_value_scaling, bool alternate) {
  const debug_text::Field fields[] = {
      {"widget", common_debug_of(widget, alternate)},
      {"field", common_debug_of(field, alternate)},
      {"increase", common_debug_of(increase, alternate)},
      {"decrease", common_debug_of(decrease, alternate)},
      {"value", typed.value.debug(alternate)},
      {"formatted_value", typed.formatted_value.debug(alternate)},
      {"step", typed.step.debug(alternate)},
      {"min_value", typed.min_value.debug(alternate)},
      {"max_value", typed.max_value.debug(alternate)},
      {"precision", common_debug_of(precision, alternate)},
      {"drag_context", typed.drag_context ? "Some(" + *typed.drag_context + ")" : "None"},
      {"drag_value_scaling", common_debug_of(drag_value_scaling, alternate)},
  };
  return debug_text::struct_text("NumericUpDown", fields, alternate);
}

// The scalar name is what tells the variants apart: "f32" gives "Numeric Up Down<f32>", while the
// group is the same for all of them.
WidgetConstructor constructor_entry(WidgetConstructor entry, std::string_view scalar_name,
                                    VariantResult<UiNode> (*make)(UserInterface&)) {
  return std::move(entry)
      .with_variant("Numeric Up Down<" + std::string(scalar_name) + ">", make)
      .with_group("Numeric");
}

WidgetBuilder default_widget() { return WidgetBuilder().with_name("Numeric Up Down"); }

// This state holds no T, so the plain position is enough.
std::string pre_drag_debug(f32 start_mouse_pos, bool alternate) {
  const debug_text::Field fields[] = {{"start_mouse_pos", common_debug_of(start_mouse_pos, alternate)}};
  return debug_text::struct_text("PreDrag", fields, alternate);
}

// The start value is a T and so comes as a view; the position is an f32 for every scalar.
std::string dragging_debug(ReflectRef start_value, f32 start_mouse_pos, bool alternate) {
  const debug_text::Field fields[] = {{"start_value", start_value.debug(alternate)},
                                      {"start_mouse_pos", common_debug_of(start_mouse_pos, alternate)}};
  return debug_text::struct_text("Dragging", fields, alternate);
}

std::string message_debug(usize case_index, ReflectRef payload) {
  // Indexed unchecked, so case_index must be below 5 and the names must keep the order of the
  // message variant's alternatives: index 3 with payload 2 gives "Step(2)".
  static constexpr std::string_view kNames[] = {"Value", "MinValue", "MaxValue", "Step", "Precision"};
  std::string out(kNames[case_index]);
  out += '(';
  out += payload.debug(false);
  out += ')';
  return out;
}

}  // namespace numeric_detail

// Explicit instantiation needs the member definitions visible, hence the impl header above.
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_INSTANTIATE_SHELLS)
}  // namespace torvu
