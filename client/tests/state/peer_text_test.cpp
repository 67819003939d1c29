/*
 * Runs text through peer_text and compares whole strings, so both the replaced control characters
 * and the bytes that must survive are checked.
 */
#include "client/state/received/peer_text.hpp"

#include <gtest/gtest.h>

namespace varlen::client {
namespace {

TEST(PeerText, EachControlCharacterBecomesOneSpaceAndEverythingElseStays) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Replacement goes by character, not byte: the two bytes of U+0085 give one space. The embedded
  // NUL needs the explicit length 3, or the string would end at "a".
  const Case cases[] = {
      {"Ann", "Ann"},
      {"Ann\nBob", "Ann Bob"},
      {std::string("a\0b", 3), "a b"},
      {"tab\there\r", "tab here "},
      {"del\x7f", "del "},
      {"c1\xc2\x85x", "c1 x"},           // U+0085
      {"c1\xc2\x9f", "c1 "},             // U+009F
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},  // U+00A0 is no control
      {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls ps "},
      {"dash\xe2\x80\x94", "dash\xe2\x80\x94"},  // U+2014 stays
      {"Zoë ✓", "Zoë ✓"},
  };
  for (const Case& c : cases) EXPECT_EQ(peer_text(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace varlen::client
