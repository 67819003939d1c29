// The scalar types' text form, parsing and drag steps: what the numeric field and every editor
// made of it run on each text, commit and drag. They need nothing of the widgets, so this unit
// reads no widget header and stays at full optimisation while the field itself is lean.
#include "torvu-ui/numeric/scalar_traits.hpp"

#include <bit>
#include <charconv>
#include <cstring>

#include "torvu-core/decimal_text.hpp"

namespace torvu {
namespace {

// Sign, 309 integer digits of the largest f64, point: what a float text needs besides its decimals.
constexpr usize kFloatTextOverhead = 1 + 309 + 1;
constexpr usize kStackText = 512;

template <class F>
struct FloatLayout;
template <>
struct FloatLayout<f32> {
  using Bits = u32;
  static constexpr int mantissa_bits = 23;
  static constexpr int bias = 127;
  // The exact powers of ten and the largest exact integer: one operation on them rounds correctly.
  static constexpr int max_exact_power = 10;
  static constexpr u64 max_exact_integer = u64(1) << 24;
  static constexpr f32 powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};
template <>
struct FloatLayout<f64> {
  using Bits = u64;
  static constexpr int mantissa_bits = 52;
  static constexpr int bias = 1023;
  static constexpr int max_exact_power = 22;
  static constexpr u64 max_exact_integer = u64(1) << 53;
  static constexpr f64 powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};

using u128 = unsigned __int128;

// A finite value at up to 19 places, when value * 10^places rounds to below 2^64: the value is
// m * 2^e exactly, so m * 10^places shifted by e, rounded half to even, gives the very digits
// to_chars writes, without its general machinery. Writes backward from `end`; null when the
// value is not in reach.
template <class F>
char* exact_fixed_text(F value, int places, char* end) {
  using L = FloatLayout<F>;
  const auto bits = std::bit_cast<typename L::Bits>(value);
  const int biased =
      static_cast<int>((bits >> L::mantissa_bits) & ((1u << (sizeof(F) * 8 - 1 - L::mantissa_bits)) - 1));
  u64 mantissa = static_cast<u64>(bits & ((typename L::Bits(1) << L::mantissa_bits) - 1));
  int exponent = 1 - L::bias - L::mantissa_bits;
  if (biased != 0) {
    mantissa |= u64(1) << L::mantissa_bits;
    exponent = biased - L::bias - L::mantissa_bits;
  }
  const u128 scaled = static_cast<u128>(mantissa) * scalar_text::kPowersOfTen[places];  // below 2^117
  u64 q = 0;
  if (exponent >= 0) {
    if (exponent >= 64 || (scaled >> (64 - exponent)) != 0) return nullptr;
    q = static_cast<u64>(scaled << exponent);
  } else if (exponent > -128) {
    const int shift = -exponent;
    const u128 whole = scaled >> shift;
    const u128 rest = scaled - (whole << shift);
    const u128 half = u128(1) << (shift - 1);
    const u128 rounded = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
    if ((rounded >> 64) != 0) return nullptr;
    q = static_cast<u64>(rounded);
  }  // else below 2^-11 of the last place: 0
  char* p = end;
  if (places > 0) {
    int left = places;
    for (; left >= 2; left -= 2) {
      const u64 pair = q % 100;
      q /= 100;
      p -= 2;
      p[0] = scalar_text::kDigitPairs[2 * pair];
      p[1] = scalar_text::kDigitPairs[2 * pair + 1];
    }
    if (left != 0) {
      *--p = static_cast<char>('0' + q % 10);
      q /= 10;
    }
    *--p = '.';
  }
  const int digits = scalar_text::decimal_digits(q);
  scalar_text::write_digits(q, p);
  p -= digits;
  if (bits >> (sizeof(F) * 8 - 1)) *--p = '-';
  return p;
}

template <class F>
void append_float_text(F value, usize precision, std::string& out) {
  if (!std::isfinite(value)) {
    decimal_text::append_non_finite(out, value);
    return;
  }
  const int places = static_cast<int>(precision < kMaxTextPrecision ? precision : kMaxTextPrecision);
  if (places <= 19) {
    char buffer[48];
    char* const end = buffer + sizeof(buffer);
    if (const char* begin = exact_fixed_text(value, places, end)) {
      out.append(begin, static_cast<usize>(end - begin));
      return;
    }
  }
  const usize bound = kFloatTextOverhead + static_cast<usize>(places);
  if (bound <= kStackText) {
    char buffer[kStackText];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + bound, value, std::chars_format::fixed, places);
    out.append(buffer, r.ptr);
    return;
  }
  const usize start = out.size();
  out.resize(start + bound);
  const std::to_chars_result r =
      std::to_chars(out.data() + start, out.data() + out.size(), value, std::chars_format::fixed, places);
  out.resize(static_cast<usize>(r.ptr - out.data()));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (usize i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// A text that starts with neither a digit nor a point: an infinity, a NaN or nothing.
template <class F>
[[gnu::noinline]] std::optional<F> parse_float_word(std::string_view body, bool negative) {
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<F>::quiet_NaN();
  return std::nullopt;  // "nan(...)", hexadecimal and the rest
}

// A decimal text out of range: the decimal order of the first significant digit tells an
// overflow from an underflow (and the text must still be whole).
template <class F>
[[gnu::noinline]] std::optional<F> parse_float_out_of_range(std::string_view body, bool negative) {
  usize i = 0;
  usize digits = 0;
  i64 order = 0;  // position of the first significant digit relative to the point
  bool significant = false;
  for (; i < body.size() && is_digit(body[i]); ++i, ++digits) {
    if (body[i] != '0') significant = true;
    if (significant) ++order;
  }
  if (i < body.size() && body[i] == '.') {
    for (++i; i < body.size() && is_digit(body[i]); ++i, ++digits) {
      if (!significant && body[i] == '0') --order;
      if (body[i] != '0') significant = true;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) exponent_negative = body[i++] == '-';
    if (i == body.size() || !is_digit(body[i])) return std::nullopt;
    i64 exponent = 0;
    for (; i < body.size() && is_digit(body[i]); ++i) {
      const i64 grown = exponent * 10 + (body[i] - '0');
      exponent = grown < 1'000'000'000 ? grown : 1'000'000'000;
    }
    order += exponent_negative ? -exponent : exponent;
  }
  if (i != body.size()) return std::nullopt;
  const F magnitude = order > 0 ? std::numeric_limits<F>::infinity() : F(0);
  return negative ? -magnitude : magnitude;
}

// The common short decimal, read at once: at most 19 significant digits whose integer and power
// of ten are both exact in F, so one multiplication or division rounds correctly, as from_chars
// does. False for anything else, which the general path reads.
template <class F>
bool read_short_decimal(const char* p, const char* const last, bool negative, F& out) {
  using L = FloatLayout<F>;
  u64 mantissa = 0;
  int digits = 0;  // from the first significant one
  int scale = 0;
  bool any = false;
  for (; p != last && *p == '0'; ++p) any = true;
  for (; p != last && is_digit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<u64>(*p - '0');
  if (p != last && *p == '.') {
    ++p;
    if (digits == 0) {
      for (; p != last && *p == '0'; ++p, --scale) any = true;
    }
    for (; p != last && is_digit(*p); ++p, ++digits, --scale)
      mantissa = mantissa * 10 + static_cast<u64>(*p - '0');
  }
  // Past 19 digits the mantissa has wrapped; the general path reads those.
  if ((!any && digits == 0) || digits > 19) return false;
  if (p != last) {
    if (*p != 'e' && *p != 'E') return false;
    ++p;
    bool exponent_negative = false;
    if (p != last && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    if (p == last) return false;
    int exponent = 0;
    for (; p != last; ++p) {
      if (!is_digit(*p)) return false;
      exponent = exponent * 10 + (*p - '0');
      if (exponent > 9999) return false;
    }
    scale += exponent_negative ? -exponent : exponent;
  }
  F value = 0;
  if (mantissa != 0) {
    if (mantissa > L::max_exact_integer || scale < -L::max_exact_power || scale > L::max_exact_power)
      return false;
    value = static_cast<F>(mantissa);
    value = scale < 0 ? value / L::powers[-scale] : value * L::powers[scale];
  }
  out = negative ? -value : value;
  return true;
}

// Every text but a short decimal: from a digit or a point on, from_chars reads exactly the
// decimal form accepted here, so a text it reads whole is taken at once; only one out of range
// needs the scan. It is given the "-" itself when there is one: it reads a leading minus but no
// plus.
template <class F>
[[gnu::noinline]] std::optional<F> parse_float_general(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const bool negative = text[0] == '-';
  const char* const last = text.data() + text.size();
  const char* const body = text.data() + (text[0] == '+' || negative ? 1 : 0);
  if (body == last) return std::nullopt;
  if (!is_digit(*body) && *body != '.') return parse_float_word<F>(std::string_view(body, last), negative);
  F value{};
  const std::from_chars_result r =
      std::from_chars(negative ? text.data() : body, last, value, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == last) return value;
  if (r.ec != std::errc::result_out_of_range) return std::nullopt;
  return parse_float_out_of_range<F>(std::string_view(body, last), negative);
}

// The common text, a short decimal, is read at once and the rest out of line.
template <class F>
scalar_text::ParsedFloat<F> parse_float_text(std::string_view text) {
  F value{};
  if (!text.empty()) {
    const char* const last = text.data() + text.size();
    const bool negative = text[0] == '-';
    const char* const body = text.data() + (text[0] == '+' || negative ? 1 : 0);
    if (body != last && (is_digit(*body) || *body == '.') &&
        read_short_decimal(body, last, negative, value)) {
      return {value, 1};
    }
  }
  const std::optional<F> general = parse_float_general<F>(text);
  return {general.value_or(F{}), general.has_value() ? 1u : 0u};
}

}  // namespace

namespace scalar_text {

void append_float(f32 value, usize precision, std::string& out) { append_float_text(value, precision, out); }
void append_float(f64 value, usize precision, std::string& out) { append_float_text(value, precision, out); }
ParsedFloat<f32> parse_float(std::string_view text, f32) { return parse_float_text<f32>(text); }
ParsedFloat<f64> parse_float(std::string_view text, f64) { return parse_float_text<f64>(text); }

bool read_long_digits(const char* p, const char* end, u64& value) {
  while (p != end && *p == '0') ++p;
  if (end - p > 20) return false;
  u64 number = 0;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (digit > 9) return false;
    if (__builtin_mul_overflow(number, u64(10), &number) ||
        __builtin_add_overflow(number, u64(digit), &number))
      return false;
  }
  value = number;
  return true;
}

}  // namespace scalar_text

template <NumericScalar T>
std::optional<T> ScalarTraits<T>::from_f64(f64 value) {
  if constexpr (std::is_same_v<T, f64>) {
    return value;
  } else if constexpr (std::is_same_v<T, f32>) {
    return static_cast<f32>(value);
  } else {
    if (std::isnan(value)) return std::nullopt;
    const f64 whole = std::trunc(value);
    // The type's range is [lowest, 2^digits): both ends are exact in an f64.
    const f64 above = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (whole < static_cast<f64>(lowest()) || whole >= above) return std::nullopt;
    return static_cast<T>(whole);
  }
}

i32 drag_offset(f32 start_y, f32 y, f32 scaling) {
  const f32 steps = (start_y - y) * scaling;
  if (std::isnan(steps)) return 0;
  // Compared explicitly: converting a float outside i32 is undefined.
  if (steps >= 2147483648.0f) return std::numeric_limits<i32>::max();
  if (steps <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(steps);
}

namespace {

// Up to this many steps a float drag adds one step at a time, as the rounding of each addition
// is part of the result; beyond it one multiplication in a wider type stands for the rest.
constexpr u64 kFloatStepLoopLimit = 4096;

template <class T>
T offset_integer(T start, bool up, u64 steps, T step) {
  using Wide = __int128;
  const Wide moved = static_cast<Wide>(steps) * static_cast<Wide>(step);
  if (up) {
    const Wide moved_up = static_cast<Wide>(start) + moved;
    return moved_up < Wide(ScalarTraits<T>::highest()) ? static_cast<T>(moved_up) : ScalarTraits<T>::highest();
  }
  const Wide moved_down = static_cast<Wide>(start) - moved;
  return moved_down > Wide(ScalarTraits<T>::lowest()) ? static_cast<T>(moved_down) : ScalarTraits<T>::lowest();
}

// `steps` single steps as saturating_add or saturating_sub makes them, with the step's check and
// the bound hoisted: only the addition stays on the loop's dependency chain (with the saturating
// select on it too, 4096 steps took a sixth to two fifths longer).
template <bool Up, class T>
T step_float(T x, u64 steps, T step) {
  constexpr T saturated = Up ? ScalarTraits<T>::highest() : ScalarTraits<T>::lowest();
  const T limit = Up ? static_cast<T>(saturated - step) : static_cast<T>(saturated + step);
  for (u64 i = 0; i < steps; ++i) {
    // Past the limit (or NaN) the step saturates, and every further one gives the same.
    if (Up ? !(x < limit) : !(x >= limit)) return saturated;
    const T next = Up ? static_cast<T>(x + step) : static_cast<T>(x - step);
    const bool fixed = next == x;
    x = next;
    if (fixed) break;  // a fixed point: every further step gives the same
  }
  return x;
}

template <class T>
T offset_float(T start, bool up, u64 steps, T step) {
  constexpr T high = ScalarTraits<T>::highest();
  constexpr T low = ScalarTraits<T>::lowest();
  if (steps <= kFloatStepLoopLimit) {
    return up ? step_float<true>(start, steps, step) : step_float<false>(start, steps, step);
  }
  // A NaN start saturates at the first step, as the loop's comparisons fail.
  if (std::isnan(start)) return up ? high : low;
  using Wide = std::conditional_t<std::is_same_v<T, f32>, f64, long double>;
  const Wide moved = static_cast<Wide>(steps) * static_cast<Wide>(step);
  const Wide x = up ? static_cast<Wide>(start) + moved : static_cast<Wide>(start) - moved;
  if (up && x >= static_cast<Wide>(high)) return high;
  if (!up && x <= static_cast<Wide>(low)) return low;
  return static_cast<T>(x);
}

}  // namespace

template <NumericScalar T>
T calculate_value_by_offset(T start_value, i32 offset, T step, T min, T max) {
  T x = start_value;
  if (offset != 0) {
    if (!is_usable_step(step)) panic("assertion failed: b >= T::zero()");
    // In 64 bits: the lowest offset counts 2^31 steps.
    const u64 steps = offset < 0 ? static_cast<u64>(-static_cast<i64>(offset)) : static_cast<u64>(offset);
    if constexpr (ScalarTraits<T>::is_float) {
      x = offset_float(start_value, offset > 0, steps, step);
    } else {
      x = offset_integer(start_value, offset > 0, steps, step);
    }
  }
  return limit_to_bounds(x, min, max);
}

namespace scalar_text {

// The general form only: these are not on a hot path.
void append_integer_text(i64 value, std::string& out) {
  const bool negative = value < 0;
  append_digits(negative ? u64(0) - static_cast<u64>(value) : static_cast<u64>(value), negative, out);
}
void append_integer_text(u64 value, std::string& out) { append_digits(value, false, out); }

namespace {

template <class I>
bool parse_into(std::string_view text, I& value) {
  const std::optional<I> parsed = parse_integer<I>(text);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

}  // namespace

bool parse_integer_text(std::string_view text, i64& value) { return parse_into(text, value); }
bool parse_integer_text(std::string_view text, u64& value) { return parse_into(text, value); }

}  // namespace scalar_text

// The inline text and parse members have no copy here; to_text goes through the 64-bit forms.
#define TORVU_NUMERIC_INSTANTIATE(T)                                           \
  template const std::string_view ScalarTraits<T>::name;                       \
  template const bool ScalarTraits<T>::is_float;                               \
  template const bool ScalarTraits<T>::is_signed;                              \
  template T ScalarTraits<T>::lowest();                                        \
  template T ScalarTraits<T>::highest();                                       \
  template std::string ScalarTraits<T>::to_text(T, usize);                     \
  template void ScalarTraits<T>::append_text_outlined(T, usize, std::string&); \
  template std::optional<T> ScalarTraits<T>::parse_outlined(std::string_view); \
  template std::optional<T> ScalarTraits<T>::from_f64(f64);                    \
  template T calculate_value_by_offset<T>(T, i32, T, T, T);
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_INSTANTIATE)
#undef TORVU_NUMERIC_INSTANTIATE

}  // namespace torvu
