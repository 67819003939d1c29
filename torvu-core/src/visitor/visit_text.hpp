#pragma once

// Text helpers shared by the visitor's error texts, field diagnostics and the text encoding.
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu::visit_text {

// The text in double quotes; quotes, backslashes and control characters escaped.
std::string debug_quote(std::string_view text);

// Shortest text that reads back as the same value, with ".0" on integral values and an
// exponent for very large or small magnitudes: 1.5, 1.0, 1e20, 1e-7, NaN, inf, -inf.
std::string debug_float(f32 value);
std::string debug_float(f64 value);

// Shortest digits that read back as the same value at the value's own width, written
// positionally without exponent and without a fractional part for integral values:
// 1, 2.5, 0.1, 100000000000000000000, 0.0000001, -0, NaN, inf, -inf.
void append_positional(std::string& out, f32 value);
void append_positional(std::string& out, f64 value);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);
// Each invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace torvu::visit_text
