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

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);
// Each invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace torvu::visit_text
