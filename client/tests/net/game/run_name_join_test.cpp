// The name and address a run is given, from the command line through `Game::create` to the real
// server on loopback: a host plays under its saved name, an observer started with an address and
// a name finds that address in the browser's direct-connect field and is known by that name.
#include <gtest/gtest.h>

#include <fstream>

#include "client/app/game_struct.hpp"
#include "join_support.hpp"

namespace varlen::client::join_test {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;  // "{server}" stands for the server's address
  std::optional<std::string> saved_name;  // none: no settings.json, a first start
  GameState first_state;
  std::string expected_name;
};

std::vector<std::string> with_address(std::vector<std::string> args, const std::string& address) {
  for (std::string& arg : args)
    if (arg == "{server}") arg = address;
  args.insert(args.end(), {"--update-url", "https://127.0.0.1:1"});
  return args;
}

TEST(RunNameJoin, TheCommandLineNameElseTheSavedNameElsePlayerIsTheNameTheServerKnows) {
  JoinFolder data;
  const Case cases[] = {
      {"host, saved name", {"--host-map", kYard}, "Saved", GameState::Handshaking, "Saved"},
      {"host, named", {"--host-map", kYard, "--name", "Hostess"}, "Saved", GameState::Handshaking, "Hostess"},
      {"host, first start", {"--host-map", kYard}, std::nullopt, GameState::Handshaking, "Player"},
      {"observer, positional address and name", {"--observer", "{server}", "Friend"}, "Saved", GameState::MainMenu,
       "Friend"},
      {"observer, address flag only", {"--observer", "--server", "{server}"}, "Saved", GameState::MainMenu, "Saved"},
      {"join, first start with a name", {"{server}", "Friend"}, std::nullopt, GameState::MainMenu, "Friend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h{data.folder(), [](server::ServerConfig& config) { config.map = kNetcode; }};
    const std::string address = fmt::format("127.0.0.1:{}", h.port());
    std::filesystem::remove("settings.json");
    if (c.saved_name) {
      GameSettings saved = GameSettings::make_default();
      saved.player_name = *c.saved_name;
      std::ofstream("settings.json") << settings_file_text(saved);
    }
    auto config = parse_command_line(with_address(c.args, address));
    ASSERT_TRUE(config) << config.error().err;
    // A host connects to its own server: the entry gives the hosted address before `Game` is built.
    if (config->host_map) config->server_addr = address;
    std::unique_ptr<Game> made = Game::create(std::move(*config), GameNewServices{});
    ASSERT_EQ(made->game_state, c.first_state);
    EXPECT_EQ(made->menu.direct_connect_address, address) << "the run's own address stands in the field";
    if (!c.saved_name && c.first_state == GameState::MainMenu) {
      EXPECT_TRUE(made->menu.force_name_entry);
      EXPECT_EQ(made->menu.text_input_buffer, c.expected_name) << "the first start's prompt offers it";
    }
    // The join rig sets a name, an address and fresh settings of its own: the run's come back.
    const ClientConfig run_config = made->config;
    const GameSettings run_settings = made->settings;
    JoinClient client{address, std::move(made)};
    Game& g = client.game;
    g.config = run_config;
    g.settings = run_settings;
    g.game_state = c.first_state;
    if (c.first_state == GameState::MainMenu) {
      g.menu.text_input_active = false;
      g.menu.force_name_entry = false;
      g.process_main_menu_navigation(torvu::KeyCode::Enter);
      ASSERT_EQ(g.game_state, GameState::ServerBrowser) << "PLAY opens the browser";
      g.process_server_browser_input(torvu::KeyCode::Enter);
      ASSERT_EQ(g.game_state, GameState::Handshaking) << "Enter on the direct-connect line joins";
      EXPECT_EQ(g.config.server_addr, address);
    }
    ASSERT_TRUE(client.join_and_play(h));
    EXPECT_EQ(g.config.player_name, c.expected_name) << "the scoreboard's own row and the chat's sender";
    const auto* known = h.core().game_state.get_player(*g.connection.my_player_id);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->name, c.expected_name);
  }
}

}  // namespace
}  // namespace varlen::client::join_test
