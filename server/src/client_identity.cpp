/*
 * Turns identifiers into text: a 32-byte digest into 64 lowercase hex digits, and a string into an
 * eight-digit FNV-1a hash, or a dash when it is empty.
 */
#include "server/client_identity.hpp"

#include <fmt/format.h>

namespace varlen::server {

std::string hex_lower(const std::array<game::u8, 32>& digest) {
  std::string out;
  out.reserve(64);
  for (const game::u8 b : digest) out += fmt::format("{:02x}", b);
  return out;
}

std::string short_hash(std::string_view text) {
  if (text.empty()) return "-";
  game::u32 h = 2166136261u;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return fmt::format("{:08x}", h);
}

}  // namespace varlen::server
