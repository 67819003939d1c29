#include "float_text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace varlen::game::text {
namespace {

// Shortest round-trip digits in scientific form ("1.2345e+02"), rewritten positionally.
template <class F>
std::string positional(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) return "?";
  std::string_view sci(buffer, static_cast<usize>(end - buffer));
  std::string out;
  usize pos = 0;
  if (sci[pos] == '-') {
    out += '-';
    ++pos;
  }
  std::string digits;
  while (pos < sci.size() && sci[pos] != 'e') {
    if (sci[pos] != '.') digits += sci[pos];
    ++pos;
  }
  int exponent = 0;
  std::from_chars(sci.data() + pos + 1 + (sci[pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  // digits d0 d1 d2 ... stand for d0.d1d2... × 10^exponent.
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<usize>(-point), '0');
    out += digits;
  } else if (static_cast<usize>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<usize>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<usize>(point));
    out += '.';
    out += digits.substr(static_cast<usize>(point));
  }
  // A zero mantissa prints as "0" whatever its sign bit, apart from the sign itself.
  return out;
}

template <class F>
std::string with_fraction(F value) {
  std::string s = positional(value);
  if (std::isfinite(value) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string display(f32 value) { return positional(value); }
std::string display(f64 value) { return positional(value); }
std::string debug(f32 value) { return with_fraction(value); }
std::string debug(f64 value) { return with_fraction(value); }

}  // namespace varlen::game::text
