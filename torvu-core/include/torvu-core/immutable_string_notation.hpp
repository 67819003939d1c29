#pragma once

// Interned texts in the readable text notation: written and read as plain strings, so a field
// of this type cannot be told from a std::string field.
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/notation/traits.hpp"

namespace torvu {

template <>
struct NotationTraits<ImmutableString> {
  static std::expected<NotationValue, NotationError> to(const ImmutableString& value) {
    return NotationTraits<std::string>::to(std::string(value.as_str()));
  }
  static std::expected<ImmutableString, NotationError> from(const NotationValue& value) {
    auto text = NotationTraits<std::string>::from(value);
    if (!text) return std::unexpected(std::move(text.error()));
    return ImmutableString(std::move(*text));
  }
};

}  // namespace torvu
