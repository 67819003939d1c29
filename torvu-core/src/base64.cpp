/*
 * Turns bytes into base64 text and back, in a standard alphabet with "=" padding and a URL
 * alphabet without it. Both encoders share one routine that takes the alphabet and a padding flag,
 * and append to the caller's string. Decoding runs in two passes: the public function first checks
 * the symbols, and for the standard form the padding, then a shared routine turns the symbols into
 * bytes. Failures come back as a DecodeError value, with no partial output.
 */
#include "torvu-core/base64.hpp"

#include <array>

#include <fmt/format.h>

namespace torvu::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::array<i8, 256> make_decode_table(const char* alphabet) {
  std::array<i8, 256> table{};
  // Zero is the value of "A", so symbols outside the alphabet need a negative mark of their own.
  for (auto& v : table) v = -1;
  // Stops at 64 so that the literal's terminating NUL stays an invalid symbol.
  for (int i = 0; i < 64; ++i) table[static_cast<u8>(alphabet[i])] = static_cast<i8>(i);
  return table;
}
constexpr std::array<i8, 256> kDecodeTable = make_decode_table(kAlphabet);
constexpr std::array<i8, 256> kUrlDecodeTable = make_decode_table(kUrlAlphabet);

// Details that a kind does not use stay 0.
DecodeError make_error(DecodeError::Kind kind, usize offset = 0, u8 byte = 0, usize length = 0) {
  DecodeError e;
  e.kind = kind;
  e.offset = offset;
  e.byte = byte;
  e.length = length;
  return e;
}

}  // namespace

std::string DecodeError::to_string() const {
  switch (kind) {
    case Kind::InvalidByte:
      return fmt::format("Invalid symbol {}, offset {}.", byte, offset);
    case Kind::InvalidLength:
      return fmt::format("Invalid input length: {}", length);
    case Kind::InvalidLastSymbol:
      return fmt::format("Invalid last symbol {}, offset {}.", byte, offset);
    case Kind::InvalidPadding:
      return "Invalid padding";
  }
  return "Invalid base64";
}

std::string DecodeError::debug() const {
  switch (kind) {
    case Kind::InvalidByte:
      return fmt::format("InvalidByte({}, {})", offset, byte);
    case Kind::InvalidLength:
      return fmt::format("InvalidLength({})", length);
    case Kind::InvalidLastSymbol:
      return fmt::format("InvalidLastSymbol({}, {})", offset, byte);
    case Kind::InvalidPadding:
      return "InvalidPadding";
  }
  return "Invalid";
}

namespace {

void encode_with(std::span<const u8> bytes, std::string& out, const char* alphabet, bool pad) {
  // Rounds up to whole groups of four: 4 bytes reserve 8 characters. Without padding this is an
  // upper bound.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  usize i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const u32 v = (u32{bytes[i]} << 16) | (u32{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  const usize rest = bytes.size() - i;
  if (rest == 1) {
    // The missing low bytes count as zero, so 0x4D becomes 0x4D0000, whose top two 6-bit groups
    // are 19 and 16: "TQ", then "==" if padded.
    const u32 v = u32{bytes[i]} << 16;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    if (pad) out.append("==");
  } else if (rest == 2) {
    const u32 v = (u32{bytes[i]} << 16) | (u32{bytes[i + 1]} << 8);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    if (pad) out.push_back('=');
  }
}

// The symbols of `text[0, data_len)` (all checked to be in the table) to bytes.
std::expected<std::vector<u8>, DecodeError> decode_symbols(std::string_view text, usize data_len,
                                                          const std::array<i8, 256>& table) {
  const usize tail = data_len % 4;
  // A single leftover symbol carries 6 bits, too few for a byte, so lengths such as 5 cannot occur
  // in valid input.
  if (tail == 1) return std::unexpected(make_error(DecodeError::Kind::InvalidLength, 0, 0, data_len));
  std::vector<u8> out;
  // A tail of 2 symbols yields 1 byte and a tail of 3 yields 2, so 7 symbols reserve 3 + 2 = 5
  // bytes.
  out.reserve(data_len / 4 * 3 + (tail == 0 ? 0 : tail - 1));
  usize i = 0;
  for (; i + 4 <= data_len; i += 4) {
    // Relies on the callers' check: a -1 from the table would widen to all ones and overwrite the
    // neighbouring symbols' bits.
    const u32 v = (u32(table[static_cast<u8>(text[i])]) << 18) | (u32(table[static_cast<u8>(text[i + 1])]) << 12) |
                  (u32(table[static_cast<u8>(text[i + 2])]) << 6) | u32(table[static_cast<u8>(text[i + 3])]);
    out.push_back(static_cast<u8>(v >> 16));
    out.push_back(static_cast<u8>(v >> 8));
    out.push_back(static_cast<u8>(v));
  }
  if (tail != 0) {
    u32 v = 0;
    for (usize k = 0; k < tail; ++k) v |= u32(table[static_cast<u8>(text[i + k])]) << (18 - 6 * k);
    // Bits of the last symbol that fall outside the decoded bytes must be zero.
    const usize last = i + tail - 1;
    // Two symbols fill 12 bits of which 8 are used, three fill 18 of which 16 are used. "TQ" gives
    // 0x4D0000 and passes; "TR" gives 0x4D1000 and fails at offset 1, so that two texts cannot
    // decode to the same bytes.
    const u32 unused_mask = tail == 2 ? 0x00FFFF : 0x0000FF;
    if ((v & unused_mask) != 0) {
      return std::unexpected(make_error(DecodeError::Kind::InvalidLastSymbol, last, static_cast<u8>(text[last])));
    }
    out.push_back(static_cast<u8>(v >> 16));
    if (tail == 3) out.push_back(static_cast<u8>(v >> 8));
  }
  return out;
}

}  // namespace

void encode_into(std::span<const u8> bytes, std::string& out) { encode_with(bytes, out, kAlphabet, true); }
void encode_url_into(std::span<const u8> bytes, std::string& out) { encode_with(bytes, out, kUrlAlphabet, false); }

std::string encode_url(std::span<const u8> bytes) {
  std::string out;
  encode_url_into(bytes, out);
  return out;
}

std::expected<std::vector<u8>, DecodeError> decode_url(std::string_view text) {
  for (usize i = 0; i < text.size(); ++i) {
    const u8 c = static_cast<u8>(text[i]);
    // "=" is not in this table, so padded text is refused here as an invalid byte.
    if (kUrlDecodeTable[c] < 0) return std::unexpected(make_error(DecodeError::Kind::InvalidByte, i, c));
  }
  return decode_symbols(text, text.size(), kUrlDecodeTable);
}

std::string encode(std::span<const u8> bytes) {
  std::string out;
  encode_into(bytes, out);
  return out;
}

std::expected<std::vector<u8>, DecodeError> decode(std::string_view text) {
  // Symbols up to the first "=", then nothing but padding.
  usize data_len = text.size();
  for (usize i = 0; i < text.size(); ++i) {
    const u8 c = static_cast<u8>(text[i]);
    if (c == '=') {
      data_len = i;
      break;
    }
    if (kDecodeTable[c] < 0) return std::unexpected(make_error(DecodeError::Kind::InvalidByte, i, c));
  }
  for (usize i = data_len; i < text.size(); ++i) {
    if (text[i] != '=') {
      return std::unexpected(make_error(DecodeError::Kind::InvalidByte, data_len, '='));
    }
  }
  const usize pad = text.size() - data_len;
  const usize tail = data_len % 4;
  // Comes before the padding check, so "A===" reports a length of 1, the count without padding.
  if (tail == 1) return std::unexpected(make_error(DecodeError::Kind::InvalidLength, 0, 0, data_len));
  const usize expected_pad = tail == 0 ? 0 : 4 - tail;
  // Padding is mandatory and exact: "TQ==" passes, while "TQ" and "TQ=" fail.
  if (pad != expected_pad) return std::unexpected(make_error(DecodeError::Kind::InvalidPadding));
  return decode_symbols(text, data_len, kDecodeTable);
}

}  // namespace torvu::base64
