#pragma once

// Text to C++ value and back in one call. Reflected records, enumerations and variants
// convert once "torvu-core/notation/reflected.hpp" is included as well.
#include <expected>
#include <string>
#include <string_view>

#include "torvu-core/notation/error.hpp"
#include "torvu-core/notation/reader.hpp"
#include "torvu-core/notation/record.hpp"
#include "torvu-core/notation/traits.hpp"
#include "torvu-core/notation/value.hpp"
#include "torvu-core/notation/writer.hpp"

namespace torvu {

template <class T>
std::expected<T, NotationError> parse_notation(std::string_view text, const NotationReadOptions& options = {}) {
  auto value = read_notation(text, options);
  if (!value) return std::unexpected(std::move(value.error()));
  return from_notation<T>(*value);
}

template <class T>
std::expected<std::string, NotationError> write_notation(const T& value, const PrettyConfig& config = {}) {
  auto converted = to_notation(value);
  if (!converted) return std::unexpected(std::move(converted.error()));
  return write_notation_value(*converted, config);
}

}  // namespace torvu
