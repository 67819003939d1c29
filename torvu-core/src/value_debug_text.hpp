#pragma once

// Builders for the standard debug texts of value types: `Name { field: value, ... }`,
// `Name(value)`, `[a, b]`, and their alternate forms with one item per line, indented by four
// spaces (nested alternate texts are indented along).
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "torvu-core/types.hpp"

namespace torvu::value_debug_text {

using Field = std::pair<std::string_view, std::string>;

// Shortest text that reads back to the same float, always with a fractional part or an
// exponent: 0.0, 100.0, 0.25, 1e16, 1e-7, NaN, inf.
std::string f32_text(f32 value);

std::string struct_text(std::string_view name, std::initializer_list<Field> fields, bool alternate);
std::string tuple_text(std::string_view name, std::initializer_list<std::string> items, bool alternate);
std::string list_text(std::span<const std::string> items, bool alternate);

}  // namespace torvu::value_debug_text
