#pragma once

// Floats as the shortest decimal digits that read back as the same value at the value's own
// width, for every text form that must not show an exponent or a rounding artefact.
#include <string>

#include "torvu-core/types.hpp"

namespace torvu::decimal_text {

// value = d0.d1d2... × 10^exponent. No trailing zeros; "0" for either zero.
struct Digits {
  std::string digits;
  int exponent = 0;
  bool negative = false;
};

// "NaN", "inf" or "-inf" for a value that is not finite, and true; nothing and false for a finite
// one. Every float text here writes these three alike.
bool append_non_finite(std::string& out, f64 value);

// Finite values only.
Digits shortest_digits(f32 value);
Digits shortest_digits(f64 value);

// Positional, without exponent and without a fractional part for integral values:
// 1, 2.5, 0.1, 100000000000000000000, 0.0000001, -0, NaN, inf, -inf.
void append_positional(std::string& out, f32 value);
void append_positional(std::string& out, f64 value);
std::string positional(f32 value);
std::string positional(f64 value);

// The positional form with ".0" on finite integral values: 1.0, 2.5, -0.0, NaN.
void append_with_fraction(std::string& out, f32 value);
void append_with_fraction(std::string& out, f64 value);

}  // namespace torvu::decimal_text
