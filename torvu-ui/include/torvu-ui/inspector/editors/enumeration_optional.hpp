#pragma once

// The enumeration editors of optional values: "None" (absent) and "Some" (present, with a new
// payload). The nested inspector of a present value shows its one field "Some@0", edited by the
// registry's definition for the element type. The 32 members of the default set are compiled in
// src/inspector/editors/enumeration/members.cpp. Pulls in every element type's header.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/inspector/editors/enumeration.hpp"
#include "torvu-ui/inspector/value_table.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/selection_range.hpp"
#include "torvu-ui/widget_identity.hpp"

namespace torvu {

// The payload that choosing "Some" makes: X's default, but for the two below.
template <class X>
struct OptionalPayload {
  static X make() { return X{}; }
};
// A new embedded font without pages (`page_size` 0), a fresh UUID; nothing is registered.
template <>
struct OptionalPayload<FontResource> {
  static FontResource make();
};
// A new shared record naming no node and without a sender: letting go of it removes nothing and
// logs the no-sender warning.
template <>
struct OptionalPayload<RcUiNodeHandle> {
  static RcUiNodeHandle make();
};

namespace optional_editors {

inline constexpr std::string_view kEditorOpen = "torvu_ui::inspector::editors::enumeration::EnumPropertyEditor<";
inline constexpr std::string_view kEditorClose = ">";

std::vector<std::string> variant_names();
[[noreturn]] void panic_unreachable();

template <class X>
std::optional<X> make_variant(usize index) {
  if (index == 0) return std::nullopt;
  if (index == 1) return OptionalPayload<X>::make();
  panic_unreachable();
}
template <class X>
usize variant_index(const std::optional<X>& value) {
  return value.has_value() ? 1 : 0;
}

}  // namespace optional_editors

template <class X>
constexpr EnumVariantFunctions<std::optional<X>> optional_variant_functions() {
  return {&optional_editors::make_variant<X>, &optional_editors::variant_index<X>, &optional_editors::variant_names};
}

template <class T>
EnumPropertyEditorDefinition<T> EnumPropertyEditorDefinition<T>::new_optional()
requires std::is_same_v<T, std::optional<typename T::value_type>>
{
  return EnumPropertyEditorDefinition(optional_variant_functions<typename T::value_type>());
}

// The editor type's name is "...EnumPropertyEditor<std::optional<...>>" with the element's
// reflected name; its UUID is the identity table's row.
template <class X>
struct EnumEditorIdentity<std::optional<X>> {
  static constexpr std::string_view type_name =
      joined_text_v<optional_editors::kEditorOpen, type_name_v<std::optional<X>>, optional_editors::kEditorClose>;
  static constexpr Uuid uuid = widget_type_uuid(type_name);
};

// The identity table names the cursor shape by its message module, as the enumeration's own
// editor does.
template <>
struct EnumEditorIdentity<std::optional<CursorIcon>> {
  static constexpr std::string_view type_name =
      "torvu_ui::inspector::editors::enumeration::EnumPropertyEditor<std::optional<torvu_ui::message::CursorIcon>>";
  static constexpr Uuid uuid = widget_type_uuid(type_name);
};

// The element types of the default set's optional members, in registration order.
using OptionalEditorElements =
    TypeList<char32_t, Vector2<f32>, Brush, FontResource, RcUiNodeHandle, SelectionRange, bool, CursorIcon, isize,
             usize, u8, i8, u16, i16, u32, i32, u64, i64, f32, f64, Rect<isize>, Rect<usize>, Rect<u8>, Rect<i8>,
             Rect<u16>, Rect<i16>, Rect<u32>, Rect<i32>, Rect<u64>, Rect<i64>, Rect<f32>, Rect<f64>>;
static_assert(OptionalEditorElements::size == 32);

#define TORVU_OPTIONAL_EDITOR_ELEMENTS(X)                                                                       \
  X(char32_t) X(Vector2<f32>) X(Brush) X(FontResource) X(RcUiNodeHandle) X(SelectionRange) X(bool) X(CursorIcon) \
  X(isize) X(usize) X(u8) X(i8) X(u16) X(i16) X(u32) X(i32) X(u64) X(i64) X(f32) X(f64) X(Rect<isize>)          \
  X(Rect<usize>) X(Rect<u8>) X(Rect<i8>) X(Rect<u16>) X(Rect<i16>) X(Rect<u32>) X(Rect<i32>) X(Rect<u64>)       \
  X(Rect<i64>) X(Rect<f32>) X(Rect<f64>)

// Each member's optional type has its table from the unit that makes it anyway (value_table.hpp):
// the members build none of the element types' field graphs.
template <class T>
struct EnumValueTable;
#define TORVU_OPTIONAL_EDITOR_VALUE_TABLE(E)                                                       \
  template <>                                                                                      \
  struct EnumValueTable<std::optional<E>> {                                                        \
    static constexpr const ReflectVTable* (*source)() = &inspector::value_table<std::optional<E>>; \
    static const ReflectVTable& get() { return *source(); }                                        \
  };
TORVU_OPTIONAL_EDITOR_ELEMENTS(TORVU_OPTIONAL_EDITOR_VALUE_TABLE)
#undef TORVU_OPTIONAL_EDITOR_VALUE_TABLE

#define TORVU_OPTIONAL_EDITOR_EXTERN(E)                                                                       \
  extern template class ReflectedAs<EnumPropertyEditor<std::optional<E>>, Control>;                          \
  extern template class ControlOf<EnumPropertyEditor<std::optional<E>>, ComponentQueries::OwnTypeOnly>;      \
  extern template class EnumPropertyEditor<std::optional<E>>;                                                \
  extern template class EnumPropertyEditorDefinition<std::optional<E>>;                                      \
  extern template const EnumDefinitionType& enum_definition_type<std::optional<E>>();
TORVU_OPTIONAL_EDITOR_ELEMENTS(TORVU_OPTIONAL_EDITOR_EXTERN)
#undef TORVU_OPTIONAL_EDITOR_EXTERN

}  // namespace torvu
