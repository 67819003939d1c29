#include "notation/utf8.hpp"

#include <algorithm>
#include <iterator>

namespace torvu::notation_utf8 {

namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

constexpr CodePointRange kEscapeRanges[] = {
#include "notation/escape_table.inc"
};

}  // namespace

usize decode(std::string_view text, usize at, char32_t& code_point) {
  const auto byte = [&](usize i) { return static_cast<u8>(text[i]); };
  const usize left = text.size() - at;
  const u8 lead = byte(at);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  usize length = 0;
  char32_t value = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (usize i = 1; i < length; ++i) {
    const u8 next = byte(at + i);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code_point = value;
  return length;
}

usize first_invalid(std::string_view text) {
  usize at = 0;
  while (at < text.size()) {
    // Plain ASCII runs are the common case in side files.
    if (static_cast<u8>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t code_point = 0;
    const usize length = decode(text, at, code_point);
    if (length == 0) return at;
    at += length;
  }
  return kValid;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool needs_unicode_escape(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return false;
  const auto* it = std::upper_bound(std::begin(kEscapeRanges), std::end(kEscapeRanges), cp,
                                    [](char32_t value, const CodePointRange& r) { return value < r.first; });
  if (it == std::begin(kEscapeRanges)) return false;
  --it;
  return cp <= it->last;
}

}  // namespace torvu::notation_utf8
