#pragma once

// UTF-8 helpers shared by the notation's reader and writer.
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"
#include "torvu-core/utf8.hpp"

namespace torvu::notation_utf8 {

using utf8::append;
using utf8::decode;
using utf8::first_invalid;
using utf8::kValid;

// Characters that the writer shows as \u{...}: not printable, or grapheme extenders.
bool needs_unicode_escape(char32_t code_point);

}  // namespace torvu::notation_utf8
