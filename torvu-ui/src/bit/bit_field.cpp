// The bit field's members for the eight integer types, and their registry entries; what they
// share is in bit_layout.cpp.
#include "torvu-ui/bit/bit_field.hpp"

#include <memory>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace bit_field_cpp {

template <class V>
std::string debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

// A message's text, "Value(32)", written once for every integer type.
std::string value_text(ReflectRef value) { return "Value(" + value.debug(false) + ")"; }

// The registry entry around the default field that `make` adds: one variant maker for every
// integer type, over a plain function.
WidgetConstructor constructor_entry(WidgetConstructor entry, std::string_view scalar_name,
                                    Handle<UiNode> (*make)(UserInterface&)) {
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

template <BitFieldScalar T>
std::string BitField<T>::debug(bool alternate) const {
  using bit_field_cpp::debug_of;
  const debug_text::Field fields[] = {
      {"widget", debug_of(widget, alternate)},
      {"value", debug_of(value, alternate)},
      {"current_bit", debug_of(current_bit, alternate)},
      {"bit_state", std::string(bit_state_name(bit_state))},
      {"current_value", current_value ? "true" : "false"},
  };
  return debug_text::struct_text("BitField", fields, alternate);
}

template <BitFieldScalar T>
glm::vec2 BitField<T>::measure_override(const UserInterface& ui, glm::vec2 available) const {
  (void)ui;
  return bit_layout::measure(kBits, available.x);
}

template <BitFieldScalar T>
void BitField<T>::draw(DrawingContext& ctx) const {
  bit_layout::draw(ctx, widget, bit_pattern(value), kBits, bit_state, current_bit);
}

template <BitFieldScalar T>
void BitField<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  if (message.destination() != widget.handle) return;

  if (const Message* request = message.data<Message>()) {
    if (message.direction() != MessageDirection::ToWidget || request->value.value == value) return;
    value = request->value.value;
    ui.try_send_response(message);
    widget.invalidate_visual();
    return;
  }
  const std::optional<u64> wanted = bit_layout::handle_pointer(
      message, widget, bit_pattern(value), kBits, {current_bit, bit_state, current_value, painting});
  if (wanted) ui.send(widget.handle, Message(typename Message::Value{from_bit_pattern<T>(*wanted)}));
}

template <BitFieldScalar T>
VisitResult BitField<T>::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return torvu::visit("Value", value, visitor);
}

template <BitFieldScalar T>
WidgetConstructor BitField<T>::constructor() {
  return bit_field_cpp::constructor_entry(WidgetConstructor::of<BitField<T>>(), Reflector<T>::type_name_text,
                                          [](UserInterface& ui) {
                                            // Made where the node keeps it: the field is never moved.
                                            auto made =
                                                std::make_unique<BitField<T>>(WidgetBuilder().build(BuildContext(ui)));
                                            return ui.add_node(UiNode(std::move(made)));
                                          });
}

#define TORVU_BIT_FIELD_INSTANTIATE_MEMBER(T)                               \
  template struct BitFieldMessage<T>;                                       \
  template class MessagePayload<BitFieldMessage<T>>;                        \
  template class ReflectedAs<BitField<T>, Control>;                         \
  template class ControlOf<BitField<T>, ComponentQueries::OwnTypeOnly>;     \
  template class BitField<T>;
TORVU_BIT_FIELD_SCALARS(TORVU_BIT_FIELD_INSTANTIATE_MEMBER)
#undef TORVU_BIT_FIELD_INSTANTIATE_MEMBER

}  // namespace torvu
