#pragma once

// The field tables of the text box's and the button's fields, each made once in the widget's own
// unit. A unit that reflects a `Handle<TextBox>` or `Handle<Button>` (a numeric field, a row test
// naming one) reaches them only through the handle's type name (the widget's record); one that
// includes this header does not build both widgets' whole field graphs again. A field type
// missing here only compiles slower.
#include <optional>
#include <vector>

#include "torvu-ui/brush.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/selection_range.hpp"
#include "torvu-ui/text_box.hpp"

// Made in text_box.cpp.
#define TORVU_TEXT_BOX_FIELD_TABLES(X)                    \
  X(FormattedText)                                       \
  X(Position)                                            \
  X(InheritableVariable<Position>)                       \
  X(InheritableVariable<bool>)                           \
  X(InheritableVariable<std::optional<SelectionRange>>)  \
  X(InheritableVariable<Brush>)                          \
  X(InheritableVariable<TextCommitMode>)                 \
  X(InheritableVariable<glm::vec2>)                      \
  X(InheritableVariable<std::vector<char32_t>>)
// Made in button.cpp.
#define TORVU_BUTTON_FIELD_TABLES(X) X(InheritableVariable<Handle<UiNode>>)

namespace torvu::reflect_detail {
#define TORVU_EXTERN_FIELD_TABLE(...) extern template const ReflectVTable* field_vtable_of<__VA_ARGS__>();
TORVU_TEXT_BOX_FIELD_TABLES(TORVU_EXTERN_FIELD_TABLE)
TORVU_BUTTON_FIELD_TABLES(TORVU_EXTERN_FIELD_TABLE)
#undef TORVU_EXTERN_FIELD_TABLE
}  // namespace torvu::reflect_detail

// The definitions, at namespace torvu's scope in the two widgets' sources.
#define TORVU_INSTANTIATE_FIELD_TABLE(...) template const ReflectVTable* reflect_detail::field_vtable_of<__VA_ARGS__>();
