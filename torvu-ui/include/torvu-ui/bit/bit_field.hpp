#pragma once

// The bit field: an integer shown as one clickable cell per bit, grouped in bytes and labelled
// with the bit's number (mod 32). A left press inverts a bit and a drag that follows paints that
// state into every cell it passes; a right press makes the bit the only set or the only clear
// one. The widget never changes its value from input directly: it requests the new value of
// itself, and taking a request answers it. For the eight fixed-width integer types, compiled in
// src/bit/; the layout, drawing and input they share are in bit_layout.hpp.
#include <string>
#include <type_traits>

#include "torvu-core/type_list.hpp"
#include "torvu-ui/bit/bit_layout.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

template <class T>
concept BitFieldScalar = std::is_same_v<T, i8> || std::is_same_v<T, u8> || std::is_same_v<T, i16> ||
                         std::is_same_v<T, u16> || std::is_same_v<T, i32> || std::is_same_v<T, u32> ||
                         std::is_same_v<T, i64> || std::is_same_v<T, u64>;

// The bit pattern of `value`, widened without sign extension, and back.
template <BitFieldScalar T>
constexpr u64 bit_pattern(T value) {
  return static_cast<u64>(static_cast<std::make_unsigned_t<T>>(value));
}
template <BitFieldScalar T>
constexpr T from_bit_pattern(u64 bits) {
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

// `value` with bit `index` set when `state` is true, cleared when false. index < bits of T.
template <BitFieldScalar T>
constexpr T set_bit_value(T value, usize index, bool state) {
  return from_bit_pattern<T>(bit_layout::with_bit(bit_pattern(value), index, state));
}

template <BitFieldScalar T>
struct BitFieldMessage {
  // ToWidget: take this value; FromWidget: the widget took it.
  struct Value {
    T value{};
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;

  BitFieldMessage(Value v) : value(v) {}  // NOLINT: the one case
  friend bool operator==(const BitFieldMessage&, const BitFieldMessage&) = default;
  // "Value(32)".
  std::string debug() const;
};

template <BitFieldScalar T>
class BitField final : public ControlOf<BitField<T>, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = generic_widget_type_uuid<"torvu_ui::bit::BitField", T>;
  static constexpr usize kBits = sizeof(T) * 8;
  using Message = BitFieldMessage<T>;

  Widget widget;
  // Cell i shows bit i, bit 0 the least significant.
  T value{};
  // Transient, neither saved nor reflected: the cell last found under the pointer, its state,
  // and the state a left drag writes (the inverse of the pressed bit's old state).
  usize current_bit = 0;
  BitState bit_state = BitState::Normal;
  bool current_value = false;
  // A left press on one of this widget's cells holds (see bit_layout::PointerFields).
  bool painting = false;

  BitField() = default;
  explicit BitField(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  // The widget's own inverse: a transform that cannot be inverted leaves the point unchanged.
  glm::vec2 screen_to_local(glm::vec2 point) const {
    return bit_layout::screen_to_local(widget.visual_transform, point);
  }

  // "BitField { widget: ..., value: 5, current_bit: 0, bit_state: Normal, current_value: false }".
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(BitField, (generic_type_name_v<"torvu_ui::bit::BitField", T>), "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(value).display_name("Value"))
};

#define TORVU_BIT_FIELD_SCALARS(X) X(i8) X(u8) X(i16) X(u16) X(i32) X(u32) X(i64) X(u64)

#define TORVU_BIT_FIELD_EXTERN_MEMBER(T)                                         \
  extern template struct BitFieldMessage<T>;                                     \
  extern template class MessagePayload<BitFieldMessage<T>>;                      \
  extern template class ReflectedAs<BitField<T>, Control>;                       \
  extern template class ControlOf<BitField<T>, ComponentQueries::OwnTypeOnly>;   \
  extern template class BitField<T>;
TORVU_BIT_FIELD_SCALARS(TORVU_BIT_FIELD_EXTERN_MEMBER)
#undef TORVU_BIT_FIELD_EXTERN_MEMBER

// The eight members, for the checks that walk every widget type.
using BitFieldTypes = TypeList<BitField<i8>, BitField<u8>, BitField<i16>, BitField<u16>, BitField<i32>,
                               BitField<u32>, BitField<i64>, BitField<u64>>;

}  // namespace torvu
