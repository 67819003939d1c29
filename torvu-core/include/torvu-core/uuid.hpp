#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu {

// Why a text is not a UUID.
class UuidError {
 public:
  enum class Kind : u8 {
    InvalidLength,       // `found` characters, no accepted form has that many
    InvalidCharacter,    // `character` at byte `index` is neither a hex digit nor an expected hyphen
    InvalidGroupCount,   // `found` hyphen-separated groups instead of 5
    InvalidGroupLength,  // group `group` (from 0) has `found` digits instead of `expected`
  };

  Kind kind = Kind::InvalidLength;
  usize found = 0;
  usize index = 0;
  usize group = 0;
  usize expected = 0;
  char character = 0;

  friend constexpr bool operator==(const UuidError&, const UuidError&) = default;

  // "invalid length: expected 32 or 36 characters, found 5", ...
  std::string to_string() const;
  // InvalidLength { found: 5 }, InvalidCharacter { character: 'x', index: 3 }, ...
  std::string debug() const;
};

// A 128-bit universally unique identifier, kept as its 16 bytes in the order of its text form.
class Uuid {
 public:
  using Bytes = std::array<u8, 16>;

  // The nil UUID: all bits zero.
  constexpr Uuid() = default;
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  static constexpr Uuid nil() { return Uuid(); }
  // A random (version 4, RFC 4122 variant) UUID.
  static Uuid new_v4();

  // Accepts 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in braces, or it after
  // "urn:uuid:"; hex digits in either case. Usable in constant expressions for type ids.
  static constexpr std::expected<Uuid, UuidError> parse(std::string_view text);

  constexpr const Bytes& as_bytes() const { return bytes_; }
  constexpr bool is_nil() const {
    for (u8 b : bytes_) {
      if (b != 0) return false;
    }
    return true;
  }
  // 36 characters: lower-case hex digits in groups of 8-4-4-4-12 joined by hyphens.
  std::string to_string() const;

  friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
  friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

namespace uuid_detail {

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr UuidError invalid_character(std::string_view text, usize index, usize offset) {
  UuidError e;
  e.kind = UuidError::Kind::InvalidCharacter;
  e.character = text[index];
  e.index = index + offset;
  return e;
}

// `text` is 32 hex digits or the hyphenated form; `offset` maps indices back to the caller's text.
constexpr std::expected<Uuid, UuidError> parse_body(std::string_view text, usize offset) {
  Uuid::Bytes bytes{};
  usize digits = 0;
  if (text.size() == 32) {
    for (usize i = 0; i < text.size(); ++i) {
      if (hex_value(text[i]) < 0) return std::unexpected(invalid_character(text, i, offset));
    }
  } else {
    // Hyphenated: characters first, then the shape of the groups.
    constexpr usize kGroupLengths[5] = {8, 4, 4, 4, 12};
    usize groups = 1;
    for (usize i = 0; i < text.size(); ++i) {
      if (text[i] == '-') {
        ++groups;
      } else if (hex_value(text[i]) < 0) {
        return std::unexpected(invalid_character(text, i, offset));
      }
    }
    if (groups != 5) {
      UuidError e;
      e.kind = UuidError::Kind::InvalidGroupCount;
      e.found = groups;
      return std::unexpected(e);
    }
    usize group = 0;
    usize length = 0;
    for (usize i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '-') {
        if (length != kGroupLengths[group]) {
          UuidError e;
          e.kind = UuidError::Kind::InvalidGroupLength;
          e.group = group;
          e.found = length;
          e.expected = kGroupLengths[group];
          return std::unexpected(e);
        }
        ++group;
        length = 0;
      } else {
        ++length;
      }
    }
  }
  for (char c : text) {
    if (c == '-') continue;
    const int v = hex_value(c);
    if (digits % 2 == 0) {
      bytes[digits / 2] = static_cast<u8>(v << 4);
    } else {
      bytes[digits / 2] = static_cast<u8>(bytes[digits / 2] | v);
    }
    ++digits;
  }
  return Uuid(bytes);
}

}  // namespace uuid_detail

constexpr std::expected<Uuid, UuidError> Uuid::parse(std::string_view text) {
  constexpr std::string_view kUrn = "urn:uuid:";
  if (text.starts_with(kUrn) && text.size() == kUrn.size() + 36) {
    return uuid_detail::parse_body(text.substr(kUrn.size()), kUrn.size());
  }
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    return uuid_detail::parse_body(text.substr(1, 36), 1);
  }
  if (text.size() == 32 || text.size() == 36) return uuid_detail::parse_body(text, 0);
  UuidError e;
  e.kind = UuidError::Kind::InvalidLength;
  e.found = text.size();
  return std::unexpected(e);
}

}  // namespace torvu

template <>
struct std::hash<torvu::Uuid> {
  std::size_t operator()(const torvu::Uuid& uuid) const noexcept {
    std::size_t h = 0xcbf29ce484222325ULL;
    for (auto b : uuid.as_bytes()) h = (h ^ b) * 0x100000001b3ULL;
    return h;
  }
};
