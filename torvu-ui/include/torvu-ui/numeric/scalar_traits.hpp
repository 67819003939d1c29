#pragma once

// What the value editors need of each of the twelve scalar types: the bounds, the text form at a
// precision and the text they accept, the saved kind, the conversion of a descriptor's f64, the
// bounds rule and the saturating steps. The vector, matrix, range and rectangle editors and the
// property-editor definitions use these too, so the numeric field's rules are theirs.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

template <class T>
concept NumericScalar =
    std::is_same_v<T, i8> || std::is_same_v<T, u8> || std::is_same_v<T, i16> || std::is_same_v<T, u16> ||
    std::is_same_v<T, i32> || std::is_same_v<T, u32> || std::is_same_v<T, i64> || std::is_same_v<T, u64> ||
    std::is_same_v<T, isize> || std::is_same_v<T, usize> || std::is_same_v<T, f32> || std::is_same_v<T, f64>;

// The most decimal places a text shows; a larger precision is kept as it is and shows this many.
inline constexpr usize kMaxTextPrecision = 65535;

template <NumericScalar T>
struct ScalarTraits {
  static constexpr bool is_float = std::is_floating_point_v<T>;
  static constexpr bool is_signed = std::is_signed_v<T>;
  // The saved field's type: isize as i64 and usize as u64, every other type as itself.
  using Saved =
      std::conditional_t<std::is_same_v<T, isize>, i64, std::conditional_t<std::is_same_v<T, usize>, u64, T>>;
  // "u8", "f32", "isize": the reflection's name of the type.
  static constexpr std::string_view name = Reflector<T>::type_name_text;

  // For floats the lowest and highest finite values, not the infinities.
  static constexpr T lowest() { return std::numeric_limits<T>::lowest(); }
  static constexpr T highest() { return std::numeric_limits<T>::max(); }

  // Floats in fixed notation with min(precision, kMaxTextPrecision) decimals (no point at 0),
  // correctly rounded with ties to even, "NaN", "inf", "-inf"; integers in plain decimal.
  static void append_text(T value, usize precision, std::string& out);
  static std::string to_text(T value, usize precision) {
    std::string out;
    append_text(value, precision, out);
    return out;
  }

  // The whole text as a T, no blanks or grouping. Integers: an optional sign ("+" only for the
  // unsigned types), digits, within range. Floats: an optional sign, then digits with an optional
  // point and fraction and an optional exponent, or "inf", "infinity", "nan" in any case; too
  // large reads as an infinity, too small as a zero of its sign.
  static std::optional<T> parse(std::string_view text);

  // A descriptor's f64 as a T: integers truncate toward zero and refuse NaN and what lies outside
  // their range; f32 takes the nearest value; f64 is itself.
  static std::optional<T> from_f64(f64 value);
};

#define TORVU_NUMERIC_SCALARS(X) \
  X(i8) X(u8) X(i16) X(u16) X(i32) X(u32) X(i64) X(u64) X(isize) X(usize) X(f32) X(f64)
#define TORVU_NUMERIC_EXTERN_TRAITS(T) extern template struct ScalarTraits<T>;
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_EXTERN_TRAITS)
#undef TORVU_NUMERIC_EXTERN_TRAITS

// The bounds rule: the lower bound is tested first (so crossed bounds give the upper one for
// anything at or above the lower), and a NaN passes, as a NaN bound never applies.
template <NumericScalar T>
constexpr T limit_to_bounds(T x, T min, T max) {
  if (min > x) return min;
  if (x > max) return max;
  return x;
}

// Equality as a value request sees it: a NaN equals a NaN (else a NaN value would be taken on
// and reported on every request, and two editors echoing it would loop for ever).
template <NumericScalar T>
constexpr bool same_value(T a, T b) {
  if constexpr (ScalarTraits<T>::is_float) {
    return a == b || (std::isnan(a) && std::isnan(b));
  } else {
    return a == b;
  }
}

// A step the stepping functions accept: zero or more (a NaN is not).
template <NumericScalar T>
constexpr bool is_usable_step(T step) {
  if constexpr (ScalarTraits<T>::is_signed) {
    return step >= T(0);
  } else {
    return true;
  }
}

// a + b, or the highest finite value when that would reach or pass it. b must not be negative.
template <NumericScalar T>
T saturating_add(T a, T b) {
  if (!is_usable_step(b)) panic("assertion failed: b >= T::zero()");
  constexpr T high = ScalarTraits<T>::highest();
  return a < static_cast<T>(high - b) ? static_cast<T>(a + b) : high;
}

// a - b, or the lowest finite value when that would pass it. b must not be negative.
template <NumericScalar T>
T saturating_sub(T a, T b) {
  if (!is_usable_step(b)) panic("assertion failed: b >= T::zero()");
  constexpr T low = ScalarTraits<T>::lowest();
  return a >= static_cast<T>(low + b) ? static_cast<T>(a - b) : low;
}

// start_value moved by `offset` steps (saturating), then limited to [min, max]: what |offset|
// single saturating steps give, without making them one by one. step must not be negative
// unless offset is zero.
template <NumericScalar T>
T calculate_value_by_offset(T start_value, i32 offset, T step, T min, T max);

// The whole steps a drag from `start_y` to `y` stands for: (start_y - y) * scaling in f32,
// truncated toward zero and saturated to i32; NaN gives 0.
i32 drag_offset(f32 start_y, f32 y, f32 scaling);

#define TORVU_NUMERIC_EXTERN_OFFSET(T) extern template T calculate_value_by_offset<T>(T, i32, T, T, T);
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_EXTERN_OFFSET)
#undef TORVU_NUMERIC_EXTERN_OFFSET

}  // namespace torvu
