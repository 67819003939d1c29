#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/types.hpp"

// Base64 with the standard alphabet of RFC 4648 ("+" and "/"), padded with "=". Decoding is
// canonical: it takes exactly what encoding produces and refuses everything else.
namespace torvu::base64 {

class DecodeError {
 public:
  enum class Kind : u8 {
    InvalidByte,        // `byte` at `offset` is outside the alphabet, or padding stands mid-text
    InvalidLength,      // `length` symbols cannot encode whole bytes
    InvalidLastSymbol,  // the last symbol (`byte` at `offset`) carries nonzero unused bits
    InvalidPadding,     // padding missing, too long, or where none belongs
  };

  Kind kind = Kind::InvalidPadding;
  usize offset = 0;
  usize length = 0;
  u8 byte = 0;

  friend bool operator==(const DecodeError&, const DecodeError&) = default;

  std::string to_string() const;
  // InvalidByte(offset, byte), InvalidLength(length), InvalidLastSymbol(offset, byte), InvalidPadding.
  std::string debug() const;
};

std::string encode(std::span<const u8> bytes);
// Appends the encoding of `bytes` to `out`.
void encode_into(std::span<const u8> bytes, std::string& out);
std::expected<std::vector<u8>, DecodeError> decode(std::string_view text);

// The URL-safe alphabet ("-" and "_") without padding, as text that travels in links and chat.
// Decoding is as strict: "=", "+", "/" and white space are outside the alphabet, a last group of
// one symbol is a bad length, and the last symbol's unused bits must be zero.
std::string encode_url(std::span<const u8> bytes);
void encode_url_into(std::span<const u8> bytes, std::string& out);
std::expected<std::vector<u8>, DecodeError> decode_url(std::string_view text);

}  // namespace torvu::base64
