#include "visitor/visit_text.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace torvu::visit_text {
namespace {

// Shortest round-trip digits and the decimal exponent of the first digit: value = 0.d1d2... * 10^(exp+1).
struct Digits {
  std::string digits;  // no leading or trailing zeros, at least one digit ("0" for zero)
  int exponent = 0;    // of the first digit
  bool negative = false;
};

template <class F>
Digits shortest_digits(F value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<usize>(result.ptr - buffer));
  Digits d;
  if (!text.empty() && text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  const std::string_view mantissa = text.substr(0, e);
  for (char c : mantissa) {
    if (c != '.') d.digits.push_back(c);
  }
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  d.exponent = exponent;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

template <class F>
bool append_special(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

template <class F>
void append_positional_impl(std::string& out, F value) {
  if (append_special(out, value)) return;
  const Digits d = shortest_digits(value);
  if (d.negative) out.push_back('-');
  if (d.digits == "0") {
    out.push_back('0');
    return;
  }
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<usize>(-d.exponent - 1), '0');
    out += d.digits;
  } else if (d.exponent + 1 >= n) {
    out += d.digits;
    out.append(static_cast<usize>(d.exponent + 1 - n), '0');
  } else {
    out.append(d.digits, 0, static_cast<usize>(d.exponent + 1));
    out.push_back('.');
    out.append(d.digits, static_cast<usize>(d.exponent + 1));
  }
}

template <class F>
std::string debug_float_impl(F value) {
  std::string out;
  if (append_special(out, value)) return out;
  const Digits d = shortest_digits(value);
  const bool exponential = d.digits != "0" && (d.exponent < -4 || d.exponent >= 16);
  if (!exponential) {
    append_positional_impl(out, value);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
  }
  if (d.negative) out.push_back('-');
  out.push_back(d.digits[0]);
  if (d.digits.size() > 1) {
    out.push_back('.');
    out.append(d.digits, 1);
  }
  out += fmt::format("e{}", d.exponent);
  return out;
}

// Length of the valid UTF-8 sequence at `i`, or 0.
usize valid_sequence(std::string_view s, usize i) {
  const auto b = [&](usize k) { return static_cast<u8>(s[k]); };
  const u8 c = b(i);
  if (c < 0x80) return 1;
  const usize left = s.size() - i;
  const auto cont = [&](usize k) { return (b(k) & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Bytes to skip after an invalid sequence: the longest prefix of a valid sequence, at least one.
usize invalid_run(std::string_view s, usize i) {
  const auto b = [&](usize k) { return static_cast<u8>(s[k]); };
  const u8 c = b(i);
  usize need = 0;
  u8 lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  usize k = 1;
  while (k < need && i + k < s.size()) {
    const u8 n = b(i + k);
    if (k == 1 ? (n < lo || n > hi) : (n & 0xC0) != 0x80) break;
    ++k;
  }
  return k;
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  usize i = 0;
  while (i < text.size()) {
    const usize len = valid_sequence(text, i);
    if (len == 0) {
      out += fmt::format("\\x{:02x}", static_cast<u8>(text[i]));
      ++i;
      continue;
    }
    const char c = text[i];
    if (len == 1) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
          if (static_cast<u8>(c) < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", static_cast<u8>(c));
          } else {
            out.push_back(c);
          }
      }
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

std::string debug_float(f32 value) { return debug_float_impl(value); }
std::string debug_float(f64 value) { return debug_float_impl(value); }
void append_positional(std::string& out, f32 value) { append_positional_impl(out, value); }
void append_positional(std::string& out, f64 value) { append_positional_impl(out, value); }

bool is_valid_utf8(std::string_view bytes) {
  usize i = 0;
  while (i < bytes.size()) {
    // Fast path over ASCII.
    if (static_cast<u8>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const usize len = valid_sequence(bytes, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  usize i = 0;
  while (i < bytes.size()) {
    const usize len = valid_sequence(bytes, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      i += invalid_run(bytes, i);
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace torvu::visit_text
