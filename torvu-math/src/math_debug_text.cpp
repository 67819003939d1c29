/*
 * Gives the maths types their debug texts by handing each call on to the shared reflection
 * formatters, so the formatting rules themselves are not here.
 */
#include "math_debug_text.hpp"

#include <vector>

#include "torvu-core/reflect/debug_text.hpp"

namespace torvu::math_debug_text {

std::string float_text(f32 value) { return debug_text::f32_text(value); }
std::string float_text(f64 value) { return debug_text::f64_text(value); }

std::string quoted_text(std::string_view text) {
  std::string out;
  debug_text::append_quoted(out, text);
  return out;
}

// The span only views the caller's braced list, which lives until the caller's full expression
// ends.
std::string struct_text(std::string_view name, std::initializer_list<Field> fields, bool alternate) {
  return debug_text::struct_text(name, std::span(fields.begin(), fields.size()), alternate);
}

std::string tuple_text(std::string_view name, std::initializer_list<std::string> items, bool alternate) {
  return debug_text::tuple_text(name, std::span(items.begin(), items.size()), alternate);
}

std::string list_text(std::span<const std::string> items, bool alternate) {
  return debug_text::list_text(items, alternate);
}

}  // namespace torvu::math_debug_text
