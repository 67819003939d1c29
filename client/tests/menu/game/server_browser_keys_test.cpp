// The server browser's keys on a game without a connection: moving through the rows, editing
// the typed address, marking favourites, forgetting recent servers and leaving the page. Saved
// settings are read back from the game's own settings.json.
#include <gtest/gtest.h>

#include "app/hook_support.hpp"

namespace varlen::client {
namespace {

using torvu::KeyCode;
namespace opt = server_browser_option;

constexpr const char* kFavourite = "10.0.0.1:7777";
constexpr const char* kRecentA = "10.0.0.2:7777";
constexpr const char* kRecentB = "10.0.0.3:7777";

struct BrowserRig : app_test::HookRig {
  BrowserRig() : HookRig(false) {
    game.game_state = GameState::ServerBrowser;
    game.menu.server_browser_selection = opt::DirectConnect{};
    game.settings.favorite_servers = {ServerEntry{kFavourite, std::nullopt}};
    game.settings.recent_servers = {ServerEntry{kRecentA, std::nullopt}, ServerEntry{kRecentB, std::nullopt}};
    game.settings.save();
  }
  void press(KeyCode key) { game.process_server_browser_input(key); }
  static std::vector<std::string> addresses(const std::vector<ServerEntry>& entries) {
    std::vector<std::string> out;
    for (const ServerEntry& e : entries) out.push_back(e.address);
    return out;
  }
};

// The rows are the favourite, then the two recent servers; Back and the typed address close the
// ring at either end.
TEST(ServerBrowserKeys, UpAndDownWalkTheRowsBetweenTheAddressLineAndBack) {
  struct Case {
    ServerBrowserOption from;
    KeyCode key;
    ServerBrowserOption to;
  };
  const Case cases[] = {
      {opt::DirectConnect{}, KeyCode::ArrowDown, opt::RecentServer{0}},
      {opt::RecentServer{0}, KeyCode::ArrowDown, opt::RecentServer{1}},
      {opt::RecentServer{2}, KeyCode::ArrowDown, opt::Back{}},
      {opt::Back{}, KeyCode::ArrowDown, opt::DirectConnect{}},
      {opt::DirectConnect{}, KeyCode::ArrowUp, opt::Back{}},
      {opt::Back{}, KeyCode::ArrowUp, opt::RecentServer{2}},
      {opt::RecentServer{1}, KeyCode::ArrowUp, opt::RecentServer{0}},
      {opt::RecentServer{0}, KeyCode::ArrowUp, opt::DirectConnect{}},
  };
  BrowserRig r;
  for (const Case& c : cases) {
    r.game.menu.server_browser_selection = c.from;
    r.press(c.key);
    EXPECT_EQ(r.game.menu.server_browser_selection, c.to) << (c.key == KeyCode::ArrowUp ? "Up" : "Down");
  }
  // With no rows at all, Back and the address line follow each other.
  r.game.settings.favorite_servers.clear();
  r.game.settings.recent_servers.clear();
  r.game.menu.server_browser_selection = opt::DirectConnect{};
  r.press(KeyCode::ArrowDown);
  EXPECT_EQ(r.game.menu.server_browser_selection, ServerBrowserOption(opt::Back{}));
  r.press(KeyCode::ArrowUp);
  EXPECT_EQ(r.game.menu.server_browser_selection, ServerBrowserOption(opt::DirectConnect{}));
}

TEST(ServerBrowserKeys, SpaceEditsTheTypedAddressAndEscapeOrAMoveEndsTheEdit) {
  BrowserRig r;
  r.game.menu.direct_connect_address = "127.0.0.1:9000";
  r.game.menu.server_browser_selection = opt::RecentServer{0};
  r.press(KeyCode::Space);
  EXPECT_FALSE(r.game.menu.text_input_active) << "only on the address line";

  r.game.menu.server_browser_selection = opt::DirectConnect{};
  r.press(KeyCode::Space);
  ASSERT_TRUE(r.game.menu.text_input_active);
  EXPECT_EQ(r.game.menu.text_input_buffer, "127.0.0.1:9000");
  r.game.menu.text_input_buffer = "192.168.1.5:7777";
  r.press(KeyCode::Enter);
  EXPECT_EQ(r.game.game_state, GameState::ServerBrowser) << "Enter while typing joins nothing";
  // Escape drops the edit and stays on the page.
  r.press(KeyCode::Escape);
  EXPECT_FALSE(r.game.menu.text_input_active);
  EXPECT_EQ(r.game.menu.direct_connect_address, "127.0.0.1:9000");
  EXPECT_EQ(r.game.game_state, GameState::ServerBrowser);

  // Moving away keeps what was typed.
  r.press(KeyCode::Space);
  r.game.menu.text_input_buffer = "192.168.1.5:7777";
  r.press(KeyCode::ArrowDown);
  EXPECT_FALSE(r.game.menu.text_input_active);
  EXPECT_EQ(r.game.menu.direct_connect_address, "192.168.1.5:7777");

  // Escape without an edit leaves the page, as Enter on Back does.
  r.press(KeyCode::Escape);
  EXPECT_EQ(r.game.game_state, GameState::MainMenu);
  r.game.game_state = GameState::ServerBrowser;
  r.game.menu.server_browser_selection = opt::Back{};
  r.press(KeyCode::Enter);
  EXPECT_EQ(r.game.game_state, GameState::MainMenu);
}

TEST(ServerBrowserKeys, FTogglesAFavouriteAndDeleteForgetsOnlyARecentServerBothSaved) {
  BrowserRig r;
  // F on the first recent server (row 1) marks it, and again unmarks it.
  r.game.menu.server_browser_selection = opt::RecentServer{1};
  r.press(KeyCode::KeyF);
  EXPECT_EQ(BrowserRig::addresses(GameSettings::load().favorite_servers),
            (std::vector<std::string>{kFavourite, kRecentA}));
  r.press(KeyCode::KeyF);
  EXPECT_EQ(BrowserRig::addresses(GameSettings::load().favorite_servers), std::vector<std::string>{kFavourite});

  // Off the rows F toggles the typed address, and does nothing with none typed.
  r.game.menu.server_browser_selection = opt::Back{};
  r.press(KeyCode::KeyF);
  EXPECT_EQ(r.game.settings.favorite_servers.size(), 1u);
  r.game.menu.direct_connect_address = "127.0.0.1:9000";
  r.game.menu.server_browser_selection = opt::DirectConnect{};
  r.press(KeyCode::KeyF);
  EXPECT_EQ(BrowserRig::addresses(GameSettings::load().favorite_servers),
            (std::vector<std::string>{kFavourite, "127.0.0.1:9000"}));
  r.game.menu.server_browser_selection = opt::Back{};
  r.press(KeyCode::KeyF);
  EXPECT_EQ(BrowserRig::addresses(GameSettings::load().favorite_servers), std::vector<std::string>{kFavourite});

  // Delete on a favourite keeps it; on a recent server the entry is gone from the file too.
  r.game.settings.favorite_servers = {ServerEntry{kFavourite, std::nullopt}};
  r.game.settings.save();
  r.game.menu.server_browser_selection = opt::RecentServer{0};
  r.press(KeyCode::Delete);
  EXPECT_EQ(BrowserRig::addresses(GameSettings::load().favorite_servers), std::vector<std::string>{kFavourite});
  r.game.menu.server_browser_selection = opt::RecentServer{2};
  r.press(KeyCode::Delete);
  EXPECT_EQ(BrowserRig::addresses(GameSettings::load().recent_servers), std::vector<std::string>{kRecentA});
  EXPECT_EQ(r.game.build_server_list(), (std::vector<std::string>{kFavourite, kRecentA}));
}

}  // namespace
}  // namespace varlen::client
