#pragma once

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), shared by the text
// formats, paths and debug texts.
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu::utf8 {

inline constexpr usize kValid = static_cast<usize>(-1);

// Decodes the character at `text[at]`; its length in bytes, or 0 when the bytes there are not
// a well-formed character.
usize decode(std::string_view text, usize at, char32_t& code_point);
inline usize sequence_length(std::string_view text, usize at) {
  char32_t ignored = 0;
  return decode(text, at, ignored);
}
// Bytes one U+FFFD stands for after an invalid sequence: the longest prefix of a well-formed
// sequence, at least one byte.
usize invalid_run(std::string_view text, usize at);

// Offset of the first byte that does not begin a well-formed character, or kValid.
usize first_invalid(std::string_view text);
inline bool is_valid(std::string_view text) { return first_invalid(text) == kValid; }

void append(std::string& out, char32_t code_point);
// Each invalid run becomes U+FFFD.
std::string to_lossy(std::string_view text);

}  // namespace torvu::utf8
