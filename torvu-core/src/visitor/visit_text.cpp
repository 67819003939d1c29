/*
 * Formats quoted strings and floats for diagnostics and checks or repairs UTF-8, mostly by
 * forwarding to shared helpers; floats are the part with rules of its own.
 */
#include "visitor/visit_text.hpp"

#include <cmath>

#include <fmt/format.h>

#include "torvu-core/decimal_text.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/utf8.hpp"

namespace torvu::visit_text {
namespace {

template <class F>
std::string debug_float_impl(F value) {
  std::string out;
  if (!std::isfinite(value)) {
    decimal_text::append_positional(out, value);
    return out;
  }
  const decimal_text::Digits d = decimal_text::shortest_digits(value);
  // Positional text covers exponents -4 to 15, and zero whatever its exponent. Outside that range
  // 1.5e-7 has digits "15" and exponent -7, giving "1", ".5" and "e-7".
  const bool exponential = d.digits != "0" && (d.exponent < -4 || d.exponent >= 16);
  if (!exponential) {
    decimal_text::append_with_fraction(out, value);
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

bool is_valid_utf8(std::string_view bytes) { return utf8::is_valid(bytes); }
std::string utf8_lossy(std::string_view bytes) { return utf8::to_lossy(bytes); }

}  // namespace torvu::visit_text
