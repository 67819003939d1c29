#include "game/client_id.hpp"

#include <array>

#include <fmt/format.h>

#include "game/scalars.hpp"

namespace varlen::game {

bool is_valid_client_id(std::string_view text) {
  // Per byte: 1 for a hexadecimal digit, 2 for '-', 0 for anything else. Counted without a
  // branch per character: the load checks every override's and kick mark's key.
  static constexpr std::array<u8, 256> kClass = [] {
    std::array<u8, 256> classes{};
    for (int c = '0'; c <= '9'; ++c) classes[c] = 1;
    for (int c = 'a'; c <= 'f'; ++c) classes[c] = 1;
    for (int c = 'A'; c <= 'F'; ++c) classes[c] = 1;
    classes['-'] = 2;
    return classes;
  }();
  usize digits = 0;
  bool valid = true;
  for (const char c : text) {
    const u8 k = kClass[static_cast<unsigned char>(c)];
    valid &= k != 0;
    digits += k & 1;
  }
  return valid && digits >= 16 && digits <= 64;
}

std::string bot_client_id(u32 i) { return fmt::format("{}{:016}", kBotClientIdPrefix, i); }

}  // namespace varlen::game
