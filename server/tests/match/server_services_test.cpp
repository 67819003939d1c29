/*
 * Checks that short_hash is repeatable and tells two close ids apart, and that the fake works
 * through the ServerServices interface.
 */
#include "server/match/server_services.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"

namespace varlen::server::match {
namespace {

TEST(ShortHash, IsStableShortAndHidesTheText) {
  const std::string id = "5f0c2a1e-7d4b-4c39-9a0e-1b2c3d4e5f60";
  const std::string h = short_hash(id);
  EXPECT_EQ(h, short_hash(id));
  // The prefix h: and eight more characters, both for this id and for the empty text below.
  EXPECT_EQ(h.size(), 10u);
  EXPECT_EQ(h.find("5f0c"), std::string::npos);
  EXPECT_NE(h, short_hash("5f0c2a1e-7d4b-4c39-9a0e-1b2c3d4e5f61"));
  EXPECT_EQ(short_hash(""), "h:811c9dc5");
}

TEST(FakeServices, ImplementsTheInterface) {
  testing::FakeServices fake;
  // The lookups go through the interface, not the fake's own type.
  ServerServices& s = fake;
  fake.add(1, Team::Red);
  EXPECT_TRUE(s.server_player(PlayerId(1)));
  EXPECT_FALSE(s.server_player(PlayerId(2)));
  EXPECT_EQ(s.participating_client_count(), 1u);
}

}  // namespace
}  // namespace varlen::server::match
