#pragma once

// What the value editors need of each of the twelve scalar types: the bounds, the text form at a
// precision and the text they accept, the saved kind, the conversion of a descriptor's f64, the
// bounds rule and the saturating steps. The vector, matrix, range and rectangle editors and the
// property-editor definitions use these too, so the numeric field's rules are theirs.
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/scalar_names.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

template <class T>
concept NumericScalar =
    std::is_same_v<T, i8> || std::is_same_v<T, u8> || std::is_same_v<T, i16> || std::is_same_v<T, u16> ||
    std::is_same_v<T, i32> || std::is_same_v<T, u32> || std::is_same_v<T, i64> || std::is_same_v<T, u64> ||
    std::is_same_v<T, isize> || std::is_same_v<T, usize> || std::is_same_v<T, f32> || std::is_same_v<T, f64>;

// The most decimal places a text shows; a larger precision is kept as it is and shows this many.
inline constexpr usize kMaxTextPrecision = 65535;

// The integers' text and parse are short enough to inline where they are used; the floats' are
// out of line.
namespace scalar_text {

void append_float(f32 value, usize precision, std::string& out);
void append_float(f64 value, usize precision, std::string& out);
// A float read out of line, with the flag a whole word: returned as an optional, the compiler
// wrote its flag byte and read it back as a word, a stalled load on every parse. The second
// argument only picks the type.
template <class F>
struct ParsedFloat {
  F value;
  u64 ok;
};
ParsedFloat<f32> parse_float(std::string_view text, f32);
ParsedFloat<f64> parse_float(std::string_view text, f64);

// clang-format off
inline constexpr u64 kPowersOfTen[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};
// clang-format on

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of x: at most one more than the estimate from its bit length.
inline int decimal_digits(u64 x) {
  const int bits = 64 - __builtin_clzll(x | 1);
  const int estimate = (bits * 1233) >> 12;  // floor(bits * log10(2))
  return estimate + ((x | 1) >= kPowersOfTen[estimate] ? 1 : 0);
}

// x's decimal digits written backward from `end`; U is u32 or u64.
template <class U>
[[gnu::always_inline]] inline void write_digits(U x, char* end) {
  while (x >= 100) {
    const U pair = x % 100;
    x /= 100;
    end -= 2;
    end[0] = kDigitPairs[2 * pair];
    end[1] = kDigitPairs[2 * pair + 1];
  }
  if (x >= 10) {
    end[-2] = kDigitPairs[2 * x];
    end[-1] = kDigitPairs[2 * x + 1];
  } else {
    end[-1] = static_cast<char>('0' + x);
  }
}

inline void copy_pair(char* p, usize pair) { std::memcpy(p, kDigitPairs + 2 * pair, 2); }

// A magnitude's digits after its sign, the count from its bit length: any length, one operation.
template <class U>
[[gnu::always_inline]] inline void append_digits(U magnitude, bool negative, std::string& out) {
  const usize start = out.size();
  const usize size = start + static_cast<usize>(negative) + static_cast<usize>(decimal_digits(magnitude));
  // The size the operation is given is not used: when the string grows, this library passes the
  // grown capacity instead.
  out.resize_and_overwrite(size, [start, size, magnitude](char* text, usize) {
    // Written whatever the sign: the first digit covers it when there is none, one branch fewer.
    text[start] = '-';
    write_digits(magnitude, text + size);
    return size;
  });
}

// Always inlined: as a call it saved and restored six registers, more than its digits cost.
template <class I>
[[gnu::always_inline]] inline void append_integer(I value, std::string& out) {
  // The types of 32 bits or fewer in 32-bit arithmetic: an i32 took up to a third longer in 64.
  using U = std::conditional_t<(sizeof(I) <= 4), u32, u64>;
  bool negative = false;
  if constexpr (std::is_signed_v<I>) negative = value < 0;
  // Unsigned before negating, so the lowest value's magnitude does not overflow.
  const U magnitude = negative ? U(0) - static_cast<U>(value) : static_cast<U>(value);
  if (magnitude >= 10000) {
    append_digits(magnitude, negative, out);
    return;
  }
  // Most numbers a field shows are short: two tests find their count, and each count writes its
  // digits straight, without the general loop's tests (a tenth faster). Each count has its own
  // operation: one operation for all of them was too large for the compiler to inline into the
  // string's.
  const usize start = out.size();
  const usize sign = static_cast<usize>(negative);
  const auto put = [&out, start, sign](usize digits, auto write) {
    out.resize_and_overwrite(start + sign + digits, [=](char* text, usize) {
      if constexpr (std::is_signed_v<I>) text[start] = '-';
      write(text + start + sign);
      return start + sign + digits;
    });
  };
  // In 64 bits whatever the type: indexes need no widening then (an i32 text a tenth faster).
  const usize m = static_cast<usize>(magnitude);
  if (m < 100) {
    if (m < 10) {
      put(1, [m](char* p) { p[0] = static_cast<char>('0' + m); });
    } else {
      put(2, [m](char* p) { copy_pair(p, m); });
    }
    return;
  }
  const usize high = (m * 5243) >> 19;  // m / 100 below 43 699
  const usize low = m - high * 100;
  if (m < 1000) {
    put(3, [high, low](char* p) {
      p[0] = static_cast<char>('0' + high);
      copy_pair(p + 1, low);
    });
  } else {
    put(4, [high, low](char* p) {
      copy_pair(p, high);
      copy_pair(p + 2, low);
    });
  }
}

// The digits of a text of 20 or more (leading zeros, or a u64 of 20 digits) as a u64; false if
// one is not a digit or the number passes the highest u64. Out of line: the rare case.
bool read_long_digits(const char* p, const char* end, u64& value);

// One optional sign ("-" for the signed types only), then digits only, within the type's range.
template <class I>
[[gnu::always_inline]] inline std::optional<I> parse_integer(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p == end) return std::nullopt;
  bool negative = false;
  // Most texts start with a digit: one test then, the sign's two only when it fails.
  if (static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0' > 9u) {
    if (*p == '-') {
      if (!std::is_signed_v<I>) return std::nullopt;
      negative = true;
    } else if (*p != '+') {
      return std::nullopt;
    }
    if (++p == end) return std::nullopt;
  }
  const usize length = static_cast<usize>(end - p);
  u64 value = 0;
  // Nineteen digits never pass the highest u64, so the short texts need no overflow test; two
  // digits a step halve the chain of multiplications.
  if (length <= 19) [[likely]] {
    if (length & 1) {
      value = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
      if (value > 9) return std::nullopt;
      ++p;
    }
    for (; p != end; p += 2) {
      const unsigned tens = static_cast<unsigned>(static_cast<unsigned char>(p[0])) - '0';
      const unsigned ones = static_cast<unsigned>(static_cast<unsigned char>(p[1])) - '0';
      if ((tens > 9) | (ones > 9)) return std::nullopt;
      value = value * 100 + (tens * 10 + ones);
    }
  } else if (!read_long_digits(p, end, value)) {
    return std::nullopt;
  }
  using U = std::make_unsigned_t<I>;
  if constexpr (sizeof(I) < 8 || std::is_signed_v<I>) {
    const u64 limit = static_cast<u64>(std::numeric_limits<I>::max()) + (negative ? 1 : 0);
    if (value > limit) return std::nullopt;
  }
  return static_cast<I>(negative ? static_cast<U>(U(0) - static_cast<U>(value)) : static_cast<U>(value));
}

// The integers' text and parse out of line, in their 64-bit forms, for what runs once a build
// (the builder's first text): inline, it built them again for each type.
void append_integer_text(i64 value, std::string& out);
void append_integer_text(u64 value, std::string& out);
bool parse_integer_text(std::string_view text, i64& value);
bool parse_integer_text(std::string_view text, u64& value);

}  // namespace scalar_text

template <NumericScalar T>
struct ScalarTraits {
  static constexpr bool is_float = std::is_floating_point_v<T>;
  static constexpr bool is_signed = std::is_signed_v<T>;
  // The saved field's type: isize as i64 and usize as u64, every other type as itself.
  using Saved =
      std::conditional_t<std::is_same_v<T, isize>, i64, std::conditional_t<std::is_same_v<T, usize>, u64, T>>;
  // The integer type the out-of-line text and parse take this one's values in.
  using Wide = std::conditional_t<is_signed, i64, u64>;
  // The one the inline text and parse take them in: 32 bits for the types of 32 bits or fewer.
  using Promoted = std::conditional_t<(sizeof(T) <= 4), std::conditional_t<is_signed, i32, u32>, Wide>;
  // "u8", "f32", "isize": the reflection's name of the type.
  static constexpr std::string_view name = reflect_detail::ScalarName<T>::value;

  // For floats the lowest and highest finite values, not the infinities.
  static constexpr T lowest() { return std::numeric_limits<T>::lowest(); }
  static constexpr T highest() { return std::numeric_limits<T>::max(); }

  // Floats in fixed notation with min(precision, kMaxTextPrecision) decimals (no point at 0),
  // correctly rounded with ties to even, "NaN", "inf", "-inf"; integers in plain decimal.
  [[gnu::always_inline]] static void append_text(T value, usize precision, std::string& out) {
    if constexpr (is_float) {
      scalar_text::append_float(value, precision, out);
    } else {
      // In its 32- or 64-bit form: four instances of the writer serve the ten types.
      scalar_text::append_integer(static_cast<Promoted>(value), out);
    }
  }
  static std::string to_text(T value, usize precision) {
    std::string out;
    append_text_outlined(value, precision, out);
    return out;
  }

  // The whole text as a T, no blanks or grouping. Integers: an optional sign ("+" only for the
  // unsigned types), digits, within range. Floats: an optional sign, then digits with an optional
  // point and fraction and an optional exponent, or "inf", "infinity", "nan" in any case; too
  // large reads as an infinity, too small as a zero of its sign.
  [[gnu::always_inline]] static std::optional<T> parse(std::string_view text) {
    if constexpr (is_float) {
      const scalar_text::ParsedFloat<T> parsed = scalar_text::parse_float(text, T{});
      if (parsed.ok == 0) return std::nullopt;
      return parsed.value;
    } else {
      // In its 32- or 64-bit form, then the type's range: four instances of the reader serve the
      // ten types.
      const std::optional<Promoted> read = scalar_text::parse_integer<Promoted>(text);
      if (!read || *read < static_cast<Promoted>(lowest()) || *read > static_cast<Promoted>(highest()))
        return std::nullopt;
      return static_cast<T>(*read);
    }
  }

  // append_text and parse out of line (the integers in their 64-bit forms, with the same results):
  // for what runs once a build, which gains nothing from the inline forms. The field's own text
  // and commits, on every keystroke and drag move, take the inline ones.
  static void append_text_outlined(T value, usize precision, std::string& out) {
    if constexpr (is_float) {
      scalar_text::append_float(value, precision, out);
    } else {
      scalar_text::append_integer_text(static_cast<Wide>(value), out);
    }
  }
  static std::optional<T> parse_outlined(std::string_view text) {
    if constexpr (is_float) {
      return parse(text);
    } else {
      Wide value{};
      if (!scalar_text::parse_integer_text(text, value)) return std::nullopt;
      if (value < static_cast<Wide>(lowest()) || value > static_cast<Wide>(highest())) return std::nullopt;
      return static_cast<T>(value);
    }
  }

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
