/*
 * Decodes, checks, encodes and repairs UTF-8 held as raw bytes. A sequence length of 0 stands for
 * ill-formed input: first_invalid returns that offset, while to_lossy asks invalid_run how many
 * bytes one replacement covers. Positions are byte offsets, and the functions share no state.
 */
#include "torvu-core/utf8.hpp"

#include <cstring>

namespace torvu::utf8 {

// Needs at < text.size(). code_point is written only on success and keeps its old value when 0 is
// returned.
usize decode(std::string_view text, usize at, char32_t& code_point) {
  const auto byte = [&](usize i) { return static_cast<u8>(text[i]); };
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
  // Tested before a continuation byte is read, so a sequence cut off by the end of the text is not
  // read past it.
  if (text.size() - at < length) return 0;
  for (usize i = 1; i < length; ++i) {
    const u8 next = byte(at + i);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // min refuses overlong forms: C0 80 yields 0, below 0x80.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code_point = value;
  return length;
}

// Counts the lead and the bytes after it that could still continue it. The result is at least 1,
// which keeps to_lossy moving. E2 82 41 gives 2: 41 cannot continue the sequence and is read
// afresh as a letter.
usize invalid_run(std::string_view text, usize at) {
  const auto byte = [&](usize k) { return static_cast<u8>(text[k]); };
  const u8 lead = byte(at);
  usize need = 0;
  u8 lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    // The narrowed second byte rules out overlong forms (E0, F0), surrogates (ED) and values past
    // 0x10FFFF (F4).
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  usize k = 1;
  while (k < need && at + k < text.size()) {
    const u8 next = byte(at + k);
    if (k == 1 ? (next < lo || next > hi) : (next & 0xC0) != 0x80) break;
    ++k;
  }
  return k;
}

usize first_invalid(std::string_view text) {
  usize at = 0;
  // Eight ASCII bytes at a time: names and texts are mostly ASCII.
  while (at + 8 <= text.size()) {
    u64 word;
    // memcpy allows any alignment, and the mask tests all eight top bits, whatever the byte order.
    std::memcpy(&word, text.data() + at, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
    at += 8;
  }
  while (at < text.size()) {
    if (static_cast<u8>(text[at]) < 0x80) {  // ASCII runs are the common case
      ++at;
      continue;
    }
    const usize length = sequence_length(text, at);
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
    // U+20AC becomes E2 82 AC.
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

std::string to_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (usize at = 0; at < text.size();) {
    const usize length = sequence_length(text, at);
    if (length == 0) {
      // U+FFFD takes three bytes and may replace a single one, so out can outgrow the reserved
      // size.
      out += "\xEF\xBF\xBD";
      at += invalid_run(text, at);
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace torvu::utf8
