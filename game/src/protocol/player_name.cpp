/*
 * Reduces a requested name to at most 32 ASCII letters, digits, spaces, hyphens and underscores,
 * trims the outer spaces, and falls back to "Player" when nothing else remains.
 */
#include "game/protocol/player_name.hpp"

#include "game/scalars.hpp"

namespace varlen::game::protocol {

std::string sanitize_player_name(std::string_view requested) {
  constexpr usize kMaxChars = 32;
  std::string kept;
  for (char c : requested) {
    if (kept.size() == kMaxChars) break;
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == ' ' || c == '-' || c == '_';
    if (allowed) kept += c;
  }
  // Trimming follows the cap, so the result can be shorter than 32.
  const usize first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return "Player";
  const usize last = kept.find_last_not_of(' ');
  return kept.substr(first, last - first + 1);
}

}  // namespace varlen::game::protocol
