#pragma once

// The standard debug texts of reflected values: `Name { field: value }`, `Name(value)`,
// `[a, b]`, `{k: v}`, quoted strings; the alternate forms put one item per line, indented by four
// spaces (nested alternate texts are indented along).
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "torvu-core/types.hpp"

namespace torvu::debug_text {

using Field = std::pair<std::string_view, std::string>;

// The text in double quotes; quotes, backslashes and control characters escaped, bytes that
// are not UTF-8 as \xNN.
void append_quoted(std::string& out, std::string_view text);
std::string quoted(std::string_view text);
// A Unicode character in single quotes as UTF-8; a code that is not a character as \u{XXXX}.
void append_char(std::string& out, char32_t c);
// The characters in double quotes as UTF-8, escaped like `append_quoted`.
void append_quoted(std::string& out, std::u32string_view text);
// Shortest text that reads back to the same value, always with a fractional part or an
// exponent: 0.0, 2.5, 1e16, NaN, inf.
std::string f32_text(f32 value);
std::string f64_text(f64 value);

std::string struct_text(std::string_view name, std::span<const Field> fields, bool alternate);
std::string tuple_text(std::string_view name, std::span<const std::string> items, bool alternate);
std::string list_text(std::span<const std::string> items, bool alternate);
std::string map_text(std::span<const std::pair<std::string, std::string>> entries, bool alternate);

}  // namespace torvu::debug_text
