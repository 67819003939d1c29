/*
 * Writes floats as plain decimal text, without an exponent, using the fewest digits that read back
 * as the same value. The number is first split into sign, digits and exponent, and then the
 * decimal point is placed by counting digits. NaN and infinity are written before the split, which
 * relies on finding an 'e' in the text.
 */
#include "torvu-core/decimal_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace torvu::decimal_text {
namespace {

template <class F>
Digits shortest_digits_impl(F value) {
  // std::to_chars's shortest round-trip form, "d.ddde±x", taken apart.
  char buffer[64];
  // 0.00125 comes back as "1.25e-03" and ends up as digits "125" with exponent -3.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<usize>(result.ptr - buffer));
  Digits d;
  if (!text.empty() && text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const usize e = text.find('e');
  for (const char c : text.substr(0, e)) {
    if (c != '.') d.digits.push_back(c);
  }
  const std::string_view exponent = text.substr(e + 1);
  // std::from_chars rejects a leading '+' but accepts '-', so only the plus is stepped over.
  std::from_chars(exponent.data() + (exponent.front() == '+' ? 1 : 0), exponent.data() + exponent.size(),
                  d.exponent);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

template <class F>
void append_positional_impl(std::string& out, F value) {
  if (append_non_finite(out, value)) return;
  const Digits d = shortest_digits_impl(value);
  // Negative zero keeps its sign and prints as "-0".
  if (d.negative) out.push_back('-');
  const int whole = d.exponent + 1;  // digits before the point
  const int n = static_cast<int>(d.digits.size());
  // 0.00125 has whole = -2, which gives "0.", two zeros and "125".
  if (whole <= 0) {
    out += "0.";
    out.append(static_cast<usize>(-whole), '0');
    out += d.digits;
  } else if (whole >= n) {
    // 1200 has digits "12" and whole = 4, so two zeros are added.
    out += d.digits;
    out.append(static_cast<usize>(whole - n), '0');
  } else {
    // 12.5 has digits "125" and whole = 2, giving "12", the point and "5".
    out.append(d.digits, 0, static_cast<usize>(whole));
    out.push_back('.');
    out.append(d.digits, static_cast<usize>(whole));
  }
}

template <class F>
void append_with_fraction_impl(std::string& out, F value) {
  // The search starts here so that a point already in `out` isn't taken for this number's own. 3
  // becomes "3.0".
  const usize start = out.size();
  append_positional_impl(out, value);
  if (std::isfinite(value) && out.find('.', start) == std::string::npos) out += ".0";
}

}  // namespace

// Returns true when it has written the text, and the caller must then add nothing more. An f32
// argument widens to f64 and stays NaN or infinite.
bool append_non_finite(std::string& out, f64 value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    return false;
  }
  return true;
}

Digits shortest_digits(f32 value) { return shortest_digits_impl(value); }
Digits shortest_digits(f64 value) { return shortest_digits_impl(value); }
void append_positional(std::string& out, f32 value) { append_positional_impl(out, value); }
void append_positional(std::string& out, f64 value) { append_positional_impl(out, value); }
void append_with_fraction(std::string& out, f32 value) { append_with_fraction_impl(out, value); }
void append_with_fraction(std::string& out, f64 value) { append_with_fraction_impl(out, value); }

std::string positional(f32 value) {
  std::string out;
  append_positional_impl(out, value);
  return out;
}

std::string positional(f64 value) {
  std::string out;
  append_positional_impl(out, value);
  return out;
}

}  // namespace torvu::decimal_text
