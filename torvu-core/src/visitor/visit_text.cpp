#include "visitor/visit_text.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/utf8.hpp"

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

}  // namespace

std::string debug_quote(std::string_view text) { return debug_text::quoted(text); }

std::string debug_float(f32 value) { return debug_float_impl(value); }
std::string debug_float(f64 value) { return debug_float_impl(value); }
void append_positional(std::string& out, f32 value) { append_positional_impl(out, value); }
void append_positional(std::string& out, f64 value) { append_positional_impl(out, value); }

bool is_valid_utf8(std::string_view bytes) { return utf8::is_valid(bytes); }
std::string utf8_lossy(std::string_view bytes) { return utf8::to_lossy(bytes); }

}  // namespace torvu::visit_text
