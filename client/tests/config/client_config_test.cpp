#include "client/config/client_config.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varlen::client {
namespace client_config_test {

std::expected<ClientConfig, ClientConfig::Exit> parse(std::vector<std::string> args) {
  return ClientConfig::parse(args);
}

TEST(ClientConfigParse, DefaultsWithoutArguments) {
  const auto c = parse({});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->server_addr, "127.0.0.1:27015");
  EXPECT_EQ(c->player_name, "Player");
  EXPECT_EQ(c->preferred_team, game::Team::Spectator);
  EXPECT_EQ(c->debug_cam, DebugCamMode::First);
  EXPECT_EQ(c->map_path, "");
  EXPECT_EQ(c->screenshot_interval, 0.0f);
  EXPECT_EQ(c->host_map_bots, 0u);
  EXPECT_EQ(c->debug_output_dir, "debug_output");
  EXPECT_EQ(c->update_url, kDefaultUpdateUrl);
  EXPECT_FALSE(c->background_window || c->print_version || c->list_scenarios || c->observer);
  EXPECT_FALSE(c->host_map || c->host_map_port || c->resolution_override || c->test_scenario);
}

TEST(ClientConfigParse, ValuesAliasesAndTheFlagsThatWin) {
  const auto c =
      parse({"10.0.0.1:1", "Positional", "--server", "10.0.0.2:2", "--name=Flag", "--bg", "--money", "800",
             "--resolution", "1280x720", "--team", "RED", "--host-port", "0", "--master-volume", "3.5",
             "--host-map", "data/maps/yard/map_baked.glb", "--host-bots=3"});
  ASSERT_TRUE(c) << c.error().text;
  EXPECT_EQ(c->server_addr, "10.0.0.2:2");
  EXPECT_FALSE(c->server_flag);
  EXPECT_EQ(c->player_name, "Flag");
  EXPECT_FALSE(c->name_flag);
  EXPECT_TRUE(c->background_window);
  EXPECT_EQ(c->starting_money, 800u);
  EXPECT_EQ(c->resolution_override, (std::pair<u32, u32>{1280, 720}));
  EXPECT_EQ(c->preferred_team, game::Team::Red);
  EXPECT_EQ(c->host_map_port, 0);
  EXPECT_EQ(c->master_volume_override, 3.5f);
  EXPECT_EQ(c->host_map, std::filesystem::path("data/maps/yard/map_baked.glb"));
  EXPECT_EQ(c->host_map_bots, 3u);
}

TEST(ClientConfigParse, RejectedCommandLinesExitWithTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "error: unexpected argument '--bogus' found"},
      {{"a", "b", "c"}, "error: unexpected argument 'c' found"},
      {{"--fullscreen", "--fullscreen"}, "error: the argument '--fullscreen' cannot be used multiple times"},
      {{"--map"}, "error: a value is required for '--map <MAP_PATH>' but none was supplied"},
      {{"--host-port", "70000"},
       "error: invalid value '70000' for '--host-port <HOST_MAP_PORT>': 70000 is not in 0..=65535"},
      {{"--host-bots=-1"},
       "error: invalid value '-1' for '--host-bots <HOST_MAP_BOTS>': invalid digit found in string"},
      {{"--resolution", "1280"},
       "error: invalid value '1280' for '--resolution <RESOLUTION_OVERRIDE>': expected WIDTHxHEIGHT, e.g. "
       "1280x720"},
      {{"--host-mr-rounds", "0"},
       "error: invalid value '0' for '--host-mr-rounds <HOST_MAP_MR_ROUNDS>': must be >= 1 (MR-N = 2·N "
       "regulation rounds; MR0 is a zero-round match)"},
      {{"--team", "green"},
       "error: invalid value 'green' for '--team <PREFERRED_TEAM>': must be 'red', 'blue', or 'spec'"},
      {{std::string("--name=\xff")}, "error: invalid UTF-8 was detected in one or more arguments"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.args);
    ASSERT_FALSE(parsed) << c.message;
    EXPECT_EQ(parsed.error().status, 2);
    EXPECT_FALSE(parsed.error().to_stdout);
    EXPECT_TRUE(parsed.error().text.starts_with(c.message + "\n")) << parsed.error().text;
    EXPECT_TRUE(parsed.error().text.ends_with("For more information, try '--help'.\n"))
        << parsed.error().text;
  }
}

TEST(ClientConfigParse, HelpAndVersionPrintOnStandardOutputAndExitWithZero) {
  const auto help = parse({"--help"});
  ASSERT_FALSE(help);
  EXPECT_EQ(help.error().status, 0);
  EXPECT_TRUE(help.error().to_stdout);
  EXPECT_TRUE(help.error().text.starts_with("Usage: varlen [OPTIONS] [SERVER_ADDR] [PLAYER_NAME]\n"));
  EXPECT_NE(help.error().text.find("--background-window\n"), std::string::npos);
  EXPECT_NE(help.error().text.find("[aliases: --bg]"), std::string::npos);
  const auto version = parse({"-V"});
  ASSERT_FALSE(version);
  EXPECT_EQ(version.error().status, 0);
  EXPECT_EQ(version.error().text, "varlen 0.1.0\n");
}

TEST(ClientConfigReaders, ResolutionAndRounds) {
  EXPECT_EQ(parse_resolution(" 1920 X1080"), (std::pair<u32, u32>{1920, 1080}));
  EXPECT_EQ(parse_resolution("12x"), std::unexpected(std::string("bad height ''")));
  EXPECT_EQ(parse_resolution("0x5"), std::unexpected(std::string("width and height must be > 0")));
  EXPECT_EQ(parse_mr_rounds("+3"), 3u);
  EXPECT_EQ(parse_mr_rounds("-3"), std::unexpected(std::string("must be a positive integer, got '-3'")));
  EXPECT_EQ(parse_debug_cam("tp"), DebugCamMode::Behind);
}

}  // namespace client_config_test
}  // namespace varlen::client
