#pragma once

// Reading the readable text notation.
//
// Values: () unit; true, false; integers 12, -7, 1_000, 0x1F, 0o17, 0b101 (64-bit, signed or
// unsigned, exact); floats 1.5, .5, 2., 1e-3, 16.0, inf, -inf, NaN; characters 'a', '\n';
// strings "text" with the escapes \\ \" \' \n \r \t \0 \xNN (up to 7F) \u{...} and a
// backslash before a line break skipping the break and the blanks after it; raw strings
// r"..." and r#"..."# (any number of #); None, Some(value); lists [a, b]; maps {key: value};
// tuples (a, b); records (field: value); a name before the parentheses, Name(...), or alone,
// Name. A comma may follow the last item of any bracket. White space, line comments //... and
// block comments /* ... */ (which nest) may stand between any two tokens.
#include <expected>
#include <string_view>

#include "torvu-core/notation/error.hpp"
#include "torvu-core/notation/value.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

// The nesting limit that every side file is read with.
inline constexpr usize kNotationDefaultNestingLimit = 128;
// The reader recurses once per nesting level; larger limits are lowered to this one so that
// no text can exhaust the stack of a worker thread.
inline constexpr usize kNotationMaxNestingLimit = 1024;

struct NotationReadOptions {
  // Brackets (and Some) open at once at most; one more is an error.
  usize nesting_limit = kNotationDefaultNestingLimit;
  // Only white space and comments may follow the value.
  bool require_end = true;
};

struct NotationReadResult {
  NotationValue value;
  usize end = 0;  // byte offset just after the value
};

// Reads one value from UTF-8 text. The whole text must be valid UTF-8.
std::expected<NotationReadResult, NotationError> read_notation_prefix(std::string_view text,
                                                                      const NotationReadOptions& options = {});

inline std::expected<NotationValue, NotationError> read_notation(std::string_view text,
                                                                 const NotationReadOptions& options = {}) {
  auto result = read_notation_prefix(text, options);
  if (!result) return std::unexpected(std::move(result.error()));
  return std::move(result->value);
}

}  // namespace torvu
