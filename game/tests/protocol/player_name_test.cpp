/*
 * Runs raw names through sanitize_player_name and compares each result with the exact text
 * expected.
 */
#include "game/protocol/player_name.hpp"

#include <gtest/gtest.h>

namespace varlen::game::protocol {
namespace player_name_test {

TEST(SanitizePlayerName, Cases) {
  struct Case {
    std::string in, out;
  };
  // The 31 spaces and the "a" fill the 32 characters kept, so the cut comes before the trim.
  const Case cases[] = {
      {"", "Player"},
      {"     ", "Player"},
      {"Æøë", "Player"},
      {"  Ann  Lee  ", "Ann  Lee"},
      {std::string(40, 'x'), std::string(32, 'x')},
      {std::string(31, ' ') + "abcdef", "a"},
      {"Zoë_99!", "Zo_99"},
      {"tab\there\x01", "tabhere"},
      {"a-b_c 9", "a-b_c 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_player_name(c.in), c.out) << c.in;
}

}  // namespace player_name_test
}  // namespace varlen::game::protocol
