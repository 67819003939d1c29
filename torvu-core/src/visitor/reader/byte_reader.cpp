/*
 * Cuts delimiter-ended tokens out of a byte buffer and turns token text into numbers. The token
 * reader moves the shared cursor past what it consumed, on failure too, and returns a view that
 * the string variant copies. The number parsers touch no reader state: each takes a complete
 * token, accepts no surrounding whitespace, and returns a value or an error kind. Float parsing
 * checks the grammar first and leaves the conversion of decimals to std::from_chars.
 */
#include "torvu-core/visitor/byte_reader.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "visitor/visit_text.hpp"

namespace torvu {

// The returned view points into the bytes behind data_, so it must not outlive them. Text between
// the token and the delimiter is dropped: with ';' as delimiter, " ab cd;" gives "ab" and leaves
// the cursor after the ';'. A lone ";" gives an empty token, not an error.
std::expected<std::string_view, VisitError> ByteReader::read_token_until_skip_ws(u8 delimiter) {
  const usize size = data_.size();
  usize i = cursor_;
  while (i < size && is_text_whitespace(data_[i])) ++i;
  const usize start = i;
  while (i < size && data_[i] != delimiter && !is_text_whitespace(data_[i])) ++i;
  // A token that runs into the end of the data is an error even if it has bytes, because its
  // delimiter was never seen.
  if (i >= size) {
    advance(size - cursor_);
    return std::unexpected(VisitError::unexpected_eof());
  }
  const std::string_view token(reinterpret_cast<const char*>(data_.data() + start), i - start);
  // The token is checked before the rest of the line is looked at, as a byte-wise reader would.
  if (!visit_text::is_valid_utf8(token)) {
    // Steps over just the byte that ended the token; if that was whitespace, the delimiter is
    // still ahead of the cursor.
    advance(i + 1 - cursor_);
    return std::unexpected(VisitError::invalid_name());
  }
  if (data_[i] != delimiter) {
    while (i < size && data_[i] != delimiter) ++i;
    if (i >= size) {
      advance(size - cursor_);
      return std::unexpected(VisitError::unexpected_eof());
    }
  }
  advance(i + 1 - cursor_);
  return token;
}

std::expected<std::string, VisitError> ByteReader::read_str_until_skip_ws(u8 delimiter) {
  auto token = read_token_until_skip_ws(delimiter);
  if (!token) return std::unexpected(std::move(token).error());
  return std::string(*token);
}

// Accumulates an unsigned magnitude against a sign-dependent limit, so the lowest signed value
// parses without signed overflow. For i8 the limit is 127, or 128 after a minus sign.
template <class T>
std::expected<T, ParseIntError> parse_integer(std::string_view token) {
  if (token.empty()) return std::unexpected(ParseIntError{IntErrorKind::Empty});
  bool negative = false;
  if (token.front() == '+' || token.front() == '-') {
    negative = token.front() == '-';
    // Unsigned types refuse any minus sign, so even "-0" is InvalidDigit.
    if (negative && !std::is_signed_v<T>) return std::unexpected(ParseIntError{IntErrorKind::InvalidDigit});
    token.remove_prefix(1);
    if (token.empty()) return std::unexpected(ParseIntError{IntErrorKind::InvalidDigit});
  }
  using U = std::make_unsigned_t<T>;
  // The largest magnitude allowed in the token's direction.
  const U limit = negative ? static_cast<U>(U(std::numeric_limits<T>::max()) + 1) : U(std::numeric_limits<T>::max());
  U magnitude = 0;
  bool overflow = false;
  for (char c : token) {
    if (c < '0' || c > '9') return std::unexpected(ParseIntError{IntErrorKind::InvalidDigit});
    const U digit = static_cast<U>(c - '0');
    // Tests before multiplying, so magnitude itself never wraps. For i8 "128": magnitude 12, digit
    // 8, (127 - 8) / 10 = 11, and 12 > 11 means overflow. After overflow the scan goes on, so that
    // "999x" reports InvalidDigit and not an overflow.
    if (!overflow && (magnitude > (limit - digit) / 10)) overflow = true;
    if (!overflow) magnitude = static_cast<U>(magnitude * 10 + digit);
  }
  if (overflow) {
    return std::unexpected(ParseIntError{negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow});
  }
  // Negates in unsigned arithmetic, where wrapping is defined: for i8, magnitude 128 becomes 0 -
  // 128 = 128 as u8, which converts to -128.
  if (negative) return static_cast<T>(static_cast<U>(U(0) - magnitude));
  return static_cast<T>(magnitude);
}

namespace byte_reader {

// Lowers only a, and only ASCII letters, so b must already be lower case.
bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (usize i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Digits with an optional point (at least one digit on one side), then an optional exponent.
// Returns whether the number's magnitude is at least one, for out-of-range results.
std::optional<bool> check_decimal(std::string_view s) {
  usize i = 0;
  usize int_digits = 0, frac_digits = 0;
  long first_nonzero = 0;  // decimal position of the first significant digit, 1 = units
  bool seen_nonzero = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (!seen_nonzero && s[i] != '0') {
      seen_nonzero = true;
      first_nonzero = 0;
    }
    if (seen_nonzero) ++first_nonzero;
    ++int_digits;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    long position = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      --position;
      if (!seen_nonzero && s[i] != '0') {
        seen_nonzero = true;
        // In "0.05" the 5 is at position -2, giving -1; in "0.5" it gives 0. Adding the exponent
        // tells the size: "0.05e2" has -1 + 2 = 1, which is above zero, so the number is at least
        // one.
        first_nonzero = position + 1;
      }
      ++frac_digits;
      ++i;
    }
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negative = s[i] == '-';
      ++i;
    }
    usize exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Stops growing at six digits so a very long exponent can't overflow, while its remaining
      // digits are still consumed and checked.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
      ++exp_digits;
      ++i;
    }
    if (exp_digits == 0) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;
  return seen_nonzero && first_nonzero + exponent > 0;
}

}  // namespace byte_reader

template <class T>
std::expected<T, ParseFloatError> parse_float(std::string_view token) {
  if (token.empty()) return std::unexpected(ParseFloatError{FloatErrorKind::Empty});
  std::string_view body = token;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  const T sign = negative ? T(-1) : T(1);
  using byte_reader::equals_ignore_case;
  if (equals_ignore_case(body, "inf") || equals_ignore_case(body, "infinity")) {
    return sign * std::numeric_limits<T>::infinity();
  }
  if (equals_ignore_case(body, "nan")) return std::copysign(std::numeric_limits<T>::quiet_NaN(), sign);
  // Also turns away forms std::from_chars would take by itself, such as "nan(1)", and a second
  // sign as in "+-1".
  const auto large = byte_reader::check_decimal(body);
  if (!large) return std::unexpected(ParseFloatError{FloatErrorKind::Invalid});
  T value{};
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // std::from_chars leaves value unchanged here and does not say which way the range was missed,
  // so the flag decides: "1e999" becomes infinity, "1e-999" zero.
  if (result.ec == std::errc::result_out_of_range) {
    value = *large ? std::numeric_limits<T>::infinity() : T(0);
  } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
    return std::unexpected(ParseFloatError{FloatErrorKind::Invalid});
  }
  // Negating last keeps the sign of zero, so "-0" gives negative zero.
  return negative ? -value : value;
}

// The template bodies live in this source file, so a further number type needs its own
// instantiation here to link from elsewhere.
template std::expected<u8, ParseIntError> parse_integer<u8>(std::string_view);
template std::expected<i8, ParseIntError> parse_integer<i8>(std::string_view);
template std::expected<u16, ParseIntError> parse_integer<u16>(std::string_view);
template std::expected<i16, ParseIntError> parse_integer<i16>(std::string_view);
template std::expected<u32, ParseIntError> parse_integer<u32>(std::string_view);
template std::expected<i32, ParseIntError> parse_integer<i32>(std::string_view);
template std::expected<u64, ParseIntError> parse_integer<u64>(std::string_view);
template std::expected<i64, ParseIntError> parse_integer<i64>(std::string_view);
template std::expected<f32, ParseFloatError> parse_float<f32>(std::string_view);
template std::expected<f64, ParseFloatError> parse_float<f64>(std::string_view);

}  // namespace torvu
