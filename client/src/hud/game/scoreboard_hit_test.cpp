/*
 * Finds the first stored row rectangle containing the cursor; right and bottom edges belong to no
 * row.
 */
#include "client/app/game_struct.hpp"

namespace varlen::client {

std::optional<PlayerId> Game::scoreboard_hit_test() const {
  const auto [cx, cy] = cursor_screen_pos;
  for (const auto& [player, x, y, w, h] : scoreboard_row_hits)
    if (cx >= x && cx < x + w && cy >= y && cy < y + h) return player;
  return std::nullopt;
}

}  // namespace varlen::client
