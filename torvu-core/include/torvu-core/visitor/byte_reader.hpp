#pragma once

// The scanner under the text reader: bytes from memory one at a time with one byte of
// look-ahead, and the token operations the whole text form is read with.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visit_error.hpp"

namespace torvu {

// Space, tab, line feed, form feed and carriage return; not vertical tab.
constexpr bool is_text_whitespace(u8 byte) {
  return byte == 0x20 || byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D;
}

// Integer tokens: an optional sign ("-" only for signed types), then decimal digits only.
template <class T>
std::expected<T, ParseIntError> parse_integer(std::string_view token);
// Float tokens: an optional sign, then inf, infinity or nan in any case, or a decimal number
// with an optional exponent; out-of-range magnitudes give an infinity or a zero of their sign.
template <class T>
std::expected<T, ParseFloatError> parse_float(std::string_view token);

class ByteReader {
 public:
  explicit ByteReader(std::span<const u8> data) : data_(data) {}

  // The next byte without consuming it; running out of data is an I/O error.
  std::expected<u8, VisitError> peek() {
    if (cursor_ >= data_.size()) return std::unexpected(VisitError::unexpected_eof());
    peeked_ = true;
    return data_[cursor_];
  }
  void consume() {
    cursor_ += peeked_ ? 1 : 0;
    peeked_ = false;
  }
  // The next byte, consumed.
  std::expected<u8, VisitError> take() {
    auto byte = peek();
    if (byte) consume();
    return byte;
  }

  // Skips whitespace, takes bytes up to `delimiter` or whitespace, and consumes the delimiter;
  // once whitespace has ended the token everything up to and including the delimiter goes.
  std::expected<std::string, VisitError> read_str_until_skip_ws(u8 delimiter);
  // The same token as a view into the input, valid while the input lives.
  std::expected<std::string_view, VisitError> read_token_until_skip_ws(u8 delimiter);
  template <class T>
  std::expected<T, VisitError> read_num_until(u8 delimiter);
  template <class T>
  std::expected<T, VisitError> read_num() {
    return read_num_until<T>('>');
  }
  // N components x, y, z, w: all but the last end at ";", the last at ">".
  template <class T, usize N>
  std::expected<std::array<T, N>, VisitError> read_vec_n();
  // Consumes bytes until one satisfies `stop`, which stays as the look-ahead.
  template <class Pred>
  std::expected<void, VisitError> skip_until(Pred stop) {
    consume();
    while (cursor_ < data_.size()) {
      if (stop(data_[cursor_])) {
        peeked_ = true;
        return {};
      }
      ++cursor_;
    }
    return std::unexpected(VisitError::unexpected_eof());
  }

  // The bytes not yet consumed (a peeked byte included), and a step over `count` of them.
  std::span<const u8> unread() const { return data_.subspan(cursor_); }
  void advance(usize count) {
    cursor_ += count;
    peeked_ = false;
  }

  // Bytes of the input taken so far (the look-ahead counts as taken).
  usize position() const { return cursor_ + (peeked_ ? 1 : 0); }

 private:
  std::span<const u8> data_;
  usize cursor_ = 0;     // the first byte not consumed
  bool peeked_ = false;  // that byte has been looked at
};

template <class T>
std::expected<T, VisitError> ByteReader::read_num_until(u8 delimiter) {
  auto token = read_token_until_skip_ws(delimiter);
  if (!token) return std::unexpected(std::move(token).error());
  if constexpr (std::is_floating_point_v<T>) {
    auto value = parse_float<T>(*token);
    if (!value) return std::unexpected(VisitError::parse_float(value.error()));
    return *value;
  } else {
    auto value = parse_integer<T>(*token);
    if (!value) return std::unexpected(VisitError::parse_int(value.error()));
    return *value;
  }
}

template <class T, usize N>
std::expected<std::array<T, N>, VisitError> ByteReader::read_vec_n() {
  std::array<T, N> values{};
  for (usize i = 0; i < N; ++i) {
    auto value = read_num_until<T>(i + 1 == N ? '>' : ';');
    if (!value) return std::unexpected(std::move(value).error());
    values[i] = *value;
  }
  return values;
}

}  // namespace torvu
