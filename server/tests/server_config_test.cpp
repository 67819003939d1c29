/*
 * Applies one change at a time to a valid configuration and compares the exact error text from
 * validate_config, with an empty string for success.
 */
#include "server/server_config.hpp"

#include <gtest/gtest.h>

namespace varlen::server {
namespace {

TEST(ServerConfig, ValidationNamesTheBadSetting) {
  struct Case {
    std::function<void(ServerConfig&)> change;
    std::string error;  // empty: valid
  };
  // The team size is tried on both sides of its upper limit: 127 passes and 128 is refused. Zero
  // is refused for team_size but allowed for mr_rounds.
  const Case cases[] = {
      {[](ServerConfig&) {}, ""},
      {[](ServerConfig& c) { c.mr_rounds = 0; }, ""},
      {[](ServerConfig& c) { c.team_size = 0; }, "team_size must be between 1 and 127, got 0"},
      {[](ServerConfig& c) { c.team_size = 128; }, "team_size must be between 1 and 127, got 128"},
      {[](ServerConfig& c) { c.team_size = 127; }, ""},
      {[](ServerConfig& c) { c.first_defenders = game::Team::Spectator; }, "first_defenders must be Red or Blue"},
  };
  for (const Case& c : cases) {
    ServerConfig config;
    config.map = "data/maps/yard/map.glb";
    c.change(config);
    auto r = validate_config(config);
    EXPECT_EQ(r ? "" : r.error(), c.error);
  }
}

}  // namespace
}  // namespace varlen::server
