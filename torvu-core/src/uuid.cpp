#include "torvu-core/uuid.hpp"

#include <fmt/format.h>
#include <uuid/uuid.h>

namespace torvu {

Uuid Uuid::new_v4() {
  uuid_t raw;
  uuid_generate_random(raw);
  Bytes bytes{};
  for (usize i = 0; i < bytes.size(); ++i) bytes[i] = raw[i];
  // libuuid already sets version and variant; keep them explicit so the promise holds whatever
  // the library does.
  bytes[6] = static_cast<u8>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<u8>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

std::string Uuid::to_string() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (usize i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[bytes_[i] >> 4]);
    out.push_back(kDigits[bytes_[i] & 0x0F]);
  }
  return out;
}

std::string UuidError::to_string() const {
  switch (kind) {
    case Kind::InvalidLength:
      return fmt::format("invalid length: expected 32 or 36 characters, found {}", found);
    case Kind::InvalidCharacter:
      return fmt::format("invalid character: expected a hex digit, found `{}` at {}", character, index);
    case Kind::InvalidGroupCount:
      return fmt::format("invalid group count: expected 5, found {}", found);
    case Kind::InvalidGroupLength:
      return fmt::format("invalid group length in group {}: expected {}, found {}", group, expected, found);
  }
  return "invalid uuid";
}

std::string UuidError::debug() const {
  switch (kind) {
    case Kind::InvalidLength:
      return fmt::format("InvalidLength {{ found: {} }}", found);
    case Kind::InvalidCharacter:
      if (static_cast<u8>(character) < 0x20 || static_cast<u8>(character) >= 0x7F) {
        return fmt::format("InvalidCharacter {{ character: '\\x{:02x}', index: {} }}",
                           static_cast<u8>(character), index);
      }
      return fmt::format("InvalidCharacter {{ character: '{}', index: {} }}", character, index);
    case Kind::InvalidGroupCount:
      return fmt::format("InvalidGroupCount {{ found: {} }}", found);
    case Kind::InvalidGroupLength:
      return fmt::format("InvalidGroupLength {{ group: {}, found: {}, expected: {} }}", group, found,
                         expected);
  }
  return "Invalid";
}

}  // namespace torvu
