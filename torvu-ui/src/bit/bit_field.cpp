// The bit field's members for the eight integer types, and their registry entries; what they
// share is in bit_layout.cpp.
#include "torvu-ui/bit/bit_field.hpp"

#include <memory>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "editor_fields.hpp"

namespace torvu {

namespace bit_field_cpp {

std::string debug_of(ReflectRef value, bool alternate) {
  std::string out;
  value.fmt(out, alternate);
  return out;
}

// The field's debug text, written once for every integer type.
std::string field_debug(ReflectRef widget, ReflectRef value, usize current_bit, BitState bit_state,
                        bool current_value, bool alternate) {
  const debug_text::Field fields[] = {
      {"widget", debug_of(widget, alternate)},
      {"value", debug_of(value, alternate)},
      {"current_bit", debug_of(ReflectRef::of(current_bit), alternate)},
      {"bit_state", std::string(bit_state_name(bit_state))},
      {"current_value", current_value ? "true" : "false"},
  };
  return debug_text::struct_text("BitField", fields, alternate);
}

// Casts the untyped pointer back to T. BitField<T>::visit stores the two side by side, and both
// must use the same T.
template <BitFieldScalar T>
VisitResult visit_value(void* value, std::string_view name, Visitor& visitor) {
  return torvu::visit(name, *static_cast<T*>(value), visitor);
}

// A message's text, "Value(32)", written once for every integer type.
std::string value_text(ReflectRef value) { return "Value(" + value.debug(false) + ")"; }

// The registry entry, WidgetConstructor::of's with one variant that `make` adds, made once for
// every integer type from plain functions.
WidgetConstructor constructor_entry(UiNode (*make_default)(), std::string_view assembly_name,
                                    std::string_view scalar_name, Handle<UiNode> (*make)(UserInterface&)) {
  WidgetConstructor entry;
  entry.default_constructor = make_default;
  entry.assembly_name = assembly_name;
  // The closure is kept in the entry after this call returns, so `make` is captured by value. A
  // scalar_name of "i32" gives the variant "Bit Field<i32>".
  return std::move(entry)
      .with_variant("Bit Field<" + std::string(scalar_name) + ">",
                    [make](UserInterface& ui) { return VariantResult<UiNode>::handle(make(ui)); })
      .with_group("Bit");
}

}  // namespace bit_field_cpp

template <BitFieldScalar T>
std::string BitFieldMessage<T>::debug() const {
  return bit_field_cpp::value_text(ReflectRef::of(value.value));
}

// Called, not inlined, by the table's debug text too.
template <BitFieldScalar T>
[[gnu::noinline]] std::string BitField<T>::debug(bool alternate) const {
  return bit_field_cpp::field_debug(ReflectRef::of(widget), ReflectRef::of(value), current_bit, bit_state,
                                    current_value, alternate);
}

template <BitFieldScalar T>
glm::vec2 BitField<T>::measure_override(const UserInterface& ui, glm::vec2 available) const {
  (void)ui;
  // Only the available width is passed on; the height offered has no effect on the result.
  return bit_layout::measure(kBits, available.x);
}

template <BitFieldScalar T>
void BitField<T>::draw(DrawingContext& ctx) const {
  // The shared code sees a bit pattern and a width instead of T, so signed and unsigned fields are
  // drawn by the same function.
  bit_layout::draw(ctx, widget, bit_pattern(value), kBits, bit_state, current_bit);
}

// Pointer input never writes the value directly. It sends this widget a Value message, and that
// message, when it comes back through here, stores the value, answers and redraws. Changes by the
// user and by the program so take the same path.
template <BitFieldScalar T>
void BitField<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  // Routed messages meant for other widgets also pass through here; beyond the base handling they
  // must not change this field.
  if (message.destination() != widget.handle) return;

  if (const Message* request = message.data<Message>()) {
    // Only requests to the widget count, so answers that carry a value are ignored. A request for
    // the current value stops here without an answer or redraw, which keeps two fields bound to
    // each other from sending back and forth forever.
    if (message.direction() != MessageDirection::ToWidget || request->value.value == value) return;
    value = request->value.value;
    // Answered after the value is stored, so the field already holds the new value when the answer
    // goes out.
    ui.try_send_response(message);
    widget.invalidate_visual();
    return;
  }
  // The pointer code is shared by the integer types, so it works on a u64 pattern plus the field's
  // interaction state. An empty result means there is no new value to request.
  const std::optional<u64> wanted = bit_layout::handle_pointer(
      message, widget, bit_pattern(value), kBits, {current_bit, bit_state, current_value, painting});
  // from_bit_pattern<T> brings the u64 back to the field's own type before it is sent.
  if (wanted) ui.send(widget.handle, Message(typename Message::Value{from_bit_pattern<T>(*wanted)}));
}

template <BitFieldScalar T>
VisitResult BitField<T>::visit(std::string_view name, Visitor& visitor) {
  // The value is listed as an untyped pointer with its visiting function, so visit_region need not
  // know T. The order here is the order of visiting.
  const editor_fields::Visited fields[] = {editor_fields::visited("Widget", widget),
                                           {"Value", &value, &bit_field_cpp::visit_value<T>}};
  return editor_fields::visit_region(visitor, name, fields);
}

template <BitFieldScalar T>
WidgetConstructor BitField<T>::constructor() {
  // The lambdas capture nothing and so convert to the plain function pointers constructor_entry
  // takes; adding a capture would stop this from compiling.
  return bit_field_cpp::constructor_entry(
      [] { return NodeHolderTraits<UiNode>::make_default<BitField<T>>(); },
      Reflector<BitField<T>>::assembly_name_text, Reflector<T>::type_name_text,
      [](UserInterface& ui) {
        // Made where the node keeps it: the field is never moved.
        auto made = std::make_unique<BitField<T>>(WidgetBuilder().build(BuildContext(ui)));
        return ui.add_node(UiNode(std::move(made)));
      });
}

// The member templates are defined in this source file, so other units can link only against the
// types instantiated here. A new integer type has to be in TORVU_BIT_FIELD_SCALARS, or using its
// members ends in undefined symbols.
#define TORVU_BIT_FIELD_INSTANTIATE_MEMBER(T)                               \
  template struct BitFieldMessage<T>;                                       \
  template class MessagePayload<BitFieldMessage<T>>;                        \
  template class ReflectedAs<BitField<T>, Control>;                         \
  template class ControlOf<BitField<T>, ComponentQueries::OwnTypeOnly>;     \
  template class BitField<T>;
TORVU_BIT_FIELD_SCALARS(TORVU_BIT_FIELD_INSTANTIATE_MEMBER)
#undef TORVU_BIT_FIELD_INSTANTIATE_MEMBER

}  // namespace torvu
