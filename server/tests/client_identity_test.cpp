/*
 * Checks that a 32-byte digest becomes 64 lower-case hex digits in byte order, and that short
 * hashes are repeatable, eight characters long and without the input's opening digits.
 */
#include "server/client_identity.hpp"

#include <gtest/gtest.h>

namespace varlen::server {
namespace {

TEST(ClientIdentity, DigestsInLowerHexAndShortHashesHideTheText) {
  std::array<game::u8, 32> d{};
  // Below 0x10, so that a dropped leading zero would show.
  d[0] = 0x0A;
  d[31] = 0xFF;
  const std::string hex = hex_lower(d);
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex.substr(0, 2), "0a");
  EXPECT_EQ(hex.substr(62), "ff");

  const std::string id = "0123456789abcdef0123";
  EXPECT_EQ(short_hash(id).size(), 8u);
  EXPECT_EQ(short_hash(id), short_hash(id));
  EXPECT_NE(short_hash(id), short_hash("0123456789abcdef0124"));
  EXPECT_EQ(short_hash(id).find("0123"), std::string::npos);
  EXPECT_EQ(short_hash(""), "-");
}

}  // namespace
}  // namespace varlen::server
