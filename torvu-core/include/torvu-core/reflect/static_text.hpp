#pragma once

// Texts computed at compile time and kept in static storage: reflected names, display names and
// type names are static texts that callers may keep without copying.
#include <array>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu {

// A string literal usable as a template argument: `reflect_field<"hotspot_cone_angle", ...>`.
template <usize N>
struct FixedString {
  char data[N]{};
  usize size = 0;

  constexpr FixedString() = default;
  constexpr FixedString(const char (&text)[N]) {  // NOLINT(google-explicit-constructor)
    for (usize i = 0; i < N; ++i) data[i] = text[i];
    size = N - 1;
  }
  constexpr std::string_view view() const { return {data, size}; }
};

namespace static_text_detail {

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Index loops only: sanitizer builds refuse pointer comparisons on template-argument storage
// during constant evaluation.
template <usize N>
constexpr FixedString<2 * N> display_name(const FixedString<N>& name) {
  usize start = 0;
  for (usize i = 0; i < name.size; ++i) {
    if (name.data[i] == '@') {
      start = i + 1;
      break;
    }
  }
  FixedString<2 * N> out{};
  bool piece_open = false;
  char previous = 0;
  for (usize i = start; i < name.size; ++i) {
    const char c = name.data[i];
    if (c == '_') {
      piece_open = false;
      previous = c;
      continue;
    }
    const bool boundary = (is_letter(previous) && is_digit(c)) || (is_digit(previous) && is_letter(c));
    if (boundary) piece_open = false;
    if (!piece_open) {
      if (out.size != 0) out.data[out.size++] = ' ';
      out.data[out.size++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      piece_open = true;
    } else {
      out.data[out.size++] = c;
    }
    previous = c;
  }
  return out;
}

template <usize A, usize B>
constexpr FixedString<A + B> composite(const FixedString<A>& variant, const FixedString<B>& field) {
  FixedString<A + B> out{};
  for (usize i = 0; i < variant.size; ++i) out.data[out.size++] = variant.data[i];
  out.data[out.size++] = '@';
  for (usize i = 0; i < field.size; ++i) out.data[out.size++] = field.data[i];
  return out;
}

template <u64 N>
constexpr FixedString<21> number() {
  FixedString<21> out{};
  char digits[20]{};
  usize count = 0;
  u64 value = N;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count != 0) out.data[out.size++] = digits[--count];
  return out;
}

template <FixedString S>
inline constexpr auto kept = S;
template <FixedString S>
inline constexpr auto display_storage = display_name(S);
template <FixedString Variant, FixedString Field>
inline constexpr auto composite_storage = composite(Variant, Field);
template <u64 N>
inline constexpr auto number_storage = number<N>();

template <const std::string_view&... Parts>
struct Joined {
  static constexpr usize size = (Parts.size() + ... + 0);
  static constexpr std::array<char, size + 1> storage = [] {
    std::array<char, size + 1> out{};
    usize at = 0;
    (
        (void)[&] {
          for (const char c : Parts) out[at++] = c;
        }(),
        ...);
    return out;
  }();
};

}  // namespace static_text_detail

// The literal itself, in static storage.
template <FixedString S>
inline constexpr std::string_view static_text_v = static_text_detail::kept<S>.view();

// The label derived from a field name: split at underscores and letter/digit boundaries, each
// piece capitalised, joined by blanks ("hotspot_cone_angle" -> "Hotspot Cone Angle",
// "physics2d" -> "Physics 2 D"). For a variant field only the part after '@' counts.
template <FixedString Name>
inline constexpr std::string_view display_name_v = static_text_detail::display_storage<Name>.view();

// "Variant@field".
template <FixedString Variant, FixedString Field>
inline constexpr std::string_view composite_name_v =
    static_text_detail::composite_storage<Variant, Field>.view();

// Decimal digits of N.
template <u64 N>
inline constexpr std::string_view number_text_v = static_text_detail::number_storage<N>.view();

// The concatenation of static texts: `joined_text_v<kOpen, type_name_v<T>, kClose>`.
template <const std::string_view&... Parts>
inline constexpr std::string_view joined_text_v{static_text_detail::Joined<Parts...>::storage.data(),
                                                static_text_detail::Joined<Parts...>::size};

}  // namespace torvu
