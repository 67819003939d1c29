/*
 * Runs is_valid_client_id over a table of accepted and refused ids, with lengths on both sides of
 * the limits.
 */
#include "game/client_id.hpp"

#include <string>

#include <gtest/gtest.h>

namespace varlen::game {
namespace client_id_test {

TEST(ClientId, Needs16To64HexDigitsOfEitherCaseHyphensIgnored) {
  struct Case {
    std::string id;
    bool valid;
  };
  // Hyphens do not count towards the length, so sixteen of them are no id. The literal with
  // \xc3\xa9 is split because a hex escape would swallow the 0 after it.
  const Case cases[] = {
      {"0123456789ABCDEF", true},
      {"0123456789abcdef-0123456789abcdef", true},
      {"0123-4567-89AB-cdef", true},
      {"01234567-89abcdef", true},
      {std::string(64, 'a'), true},
      {"abc-def", false},
      {"0123456789abcde", false},
      {std::string(65, 'a'), false},
      {"0123456789abcdeg", false},
      {"----------------", false},
      {"", false},
      {"0123456789abcd\xc3\xa9"
       "0",
       false},
      {" 0123456789abcdef", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_client_id(c.id), c.valid) << c.id;
}

}  // namespace client_id_test
}  // namespace varlen::game
