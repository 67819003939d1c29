#include "game/client_id.hpp"

#include "game/scalars.hpp"

namespace varlen::game {

bool is_valid_client_id(std::string_view text) {
  usize digits = 0;
  for (const char c : text) {
    if (c == '-') continue;
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
    ++digits;
  }
  return digits >= 16 && digits <= 64;
}

}  // namespace varlen::game
