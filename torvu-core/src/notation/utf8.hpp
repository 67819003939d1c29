#pragma once

// UTF-8 helpers shared by the notation's reader and writer.
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu::notation_utf8 {

inline constexpr usize kValid = static_cast<usize>(-1);

// Decodes one character at `text[at]`; returns its length in bytes, or 0 when the bytes there
// are not a well-formed character (overlong forms, surrogates and values past U+10FFFF are not).
usize decode(std::string_view text, usize at, char32_t& code_point);

// Offset of the first byte that does not begin a well-formed character, or kValid.
usize first_invalid(std::string_view text);

void append(std::string& out, char32_t code_point);

// Characters that the writer shows as \u{...}: not printable, or grapheme extenders.
bool needs_unicode_escape(char32_t code_point);

}  // namespace torvu::notation_utf8
