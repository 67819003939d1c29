/*
 * Appends the text of scalars and strings to `out`, keeping what is already there. Floats,
 * characters and quoted strings take their form from debug_text.
 */
#include <fmt/format.h>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"

namespace torvu::reflect_detail {

// format_int writes the digits to a buffer of its own, so there is no format string to parse.
void scalar_fmt(i64 value, std::string& out) { out += fmt::format_int(value).str(); }
void scalar_fmt(u64 value, std::string& out) { out += fmt::format_int(value).str(); }
void scalar_fmt(f32 value, std::string& out) { out += debug_text::f32_text(value); }
void scalar_fmt(f64 value, std::string& out) { out += debug_text::f64_text(value); }
void scalar_fmt(bool value, std::string& out) { out += value ? "true" : "false"; }
void scalar_fmt(char32_t value, std::string& out) { debug_text::append_char(out, value); }
void quoted_fmt(std::string_view text, std::string& out) { debug_text::append_quoted(out, text); }
void quoted_fmt(std::u32string_view text, std::string& out) { debug_text::append_quoted(out, text); }

}  // namespace torvu::reflect_detail
