// The HUD of a client that joined the real server on loopback: built by the frame update for the
// window, refreshed from what the server sent, and drawn on llvmpipe for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "client/hud/game/hud_build.hpp"
#include "client/hud/notices.hpp"
#include "client/ui/ui_container.hpp"
#include "game/character/character_manager.hpp"
#include "hud/hud_ui_probe.hpp"
#include "net/game/join_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "ui/ui_render_support.hpp"

namespace varlen::client::join_test {
namespace {

class HudOnLoopback : public torvu::test::GlTest {};

// Joins with a window and plays a few ticks, with the soldier the main menu stands in its home
// scene: a lost connection goes back to that menu.
::testing::AssertionResult join_with_menu_soldier(JoinClient& c, Harness& h, u32 width, u32 height) {
  c.e.with_window({width, height});
  auto soldiers = game::CharacterManager::new_headless(c.e.engine.resource_manager);
  if (!soldiers) return ::testing::AssertionFailure() << soldiers.error();
  c.game.character_manager.emplace(std::move(*soldiers));
  if (!c.join_and_play(h)) return ::testing::AssertionFailure() << "the join did not reach play";
  c.play(h, 8);
  return ::testing::AssertionSuccess();
}

TEST_F(HudOnLoopback, AJoinedClientsHudShowsTheWarmUpItsMoneyHealthAndScores) {
  constexpr u32 kW = 1280, kH = 720;
  JoinFolder data;
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  c.e.with_window({kW, kH});
  ASSERT_TRUE(c.join_and_play(h));
  c.play(h, 8);
  Game& g = c.game;
  ASSERT_TRUE(g.hud.hud_created);
  UserInterfaceHost& host = ui_container::first_mut(c.e.engine.user_interfaces);
  EXPECT_EQ(host.screen_size(), glm::vec2(kW, kH)) << "the HUD follows the window";
  torvu::UserInterface& ui = host.user_interface();
  hud_test::settle(ui);
  const auto text = [&](WidgetHandle w) { return hud_test::look(ui, w).text; };
  EXPECT_EQ(text(g.hud.round_state_text), "WAITING FOR PLAYERS...");
  EXPECT_EQ(text(g.hud.money_text), fmt::format("${}", g.player.weapons.money));
  EXPECT_EQ(text(g.hud.health_text), fmt::format("{}", static_cast<int>(g.player.state.health.get())));
  EXPECT_EQ(text(g.hud.score_red_text), "RED 0");
  EXPECT_EQ(text(g.hud.score_blue_text), "0 BLUE");
  EXPECT_TRUE(hud_test::look(ui, g.hud.health_text).own_font) << "the generated HUD font";
  host.update(glm::vec2(kW, kH), 0.0f);
  const std::vector<u8> rgba = test::render_ui_frame(server, *host.draw_list(), kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_joined_yard"));
}

// The server of a playing client stops. Five seconds later the client is back in the main menu
// with the notice, and the HUD of the game it lost goes with it: none of its widgets is left in
// the interface, under the menu or anywhere. Joining a server again builds a fresh one.
TEST_F(HudOnLoopback, TheHudOfALostConnectionIsTakenDownWithTheReturnToTheMainMenu) {
  constexpr u32 kW = 1280, kH = 720;
  JoinFolder data;
  std::optional<Harness> h(std::in_place, data.folder());
  JoinClient c{fmt::format("127.0.0.1:{}", h->port())};
  ASSERT_TRUE(join_with_menu_soldier(c, *h, kW, kH));
  Game& g = c.game;
  ASSERT_TRUE(g.hud.hud_created);
  UserInterfaceHost& host = ui_container::first_mut(c.e.engine.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  hud_test::settle(ui);
  const std::vector<WidgetHandle> lost_hud = g.hud.hud_handles;
  const WidgetHandle money = g.hud.money_text;
  ASSERT_TRUE(hud_test::look(ui, money).visible);

  h.reset();
  c.step(5001ms);
  ASSERT_EQ(g.game_state, GameState::MainMenu);
  ASSERT_TRUE(g.menu.disconnect_notice);
  EXPECT_TRUE(g.menu.disconnect_notice->starts_with("CONNECTION LOST\nNo response from "))
      << *g.menu.disconnect_notice;
  c.step();
  hud_test::settle(ui);
  EXPECT_FALSE(g.hud.hud_created);
  EXPECT_TRUE(g.hud.hud_handles.empty());
  EXPECT_TRUE(g.hud.money_text.is_none());
  usize left = 0;
  for (const WidgetHandle w : lost_hud) left += hud_test::look(ui, w).alive;
  EXPECT_EQ(left, 0u) << "of " << lost_hud.size() << " HUD widgets";
  host.update(glm::vec2(kW, kH), 0.0f);
  const std::vector<u8> rgba = test::render_ui_frame(server, *host.draw_list(), kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_connection_lost_menu"));

  h.emplace(data.folder());
  g.initiate_server_connection(fmt::format("127.0.0.1:{}", h->port()));
  ASSERT_TRUE(c.join_and_play(*h));
  c.play(*h, 8);
  hud_test::settle(ui);
  ASSERT_TRUE(g.hud.hud_created);
  EXPECT_TRUE(hud_test::look(ui, g.hud.money_text).visible);
  EXPECT_EQ(hud_test::look(ui, g.hud.money_text).text, fmt::format("${}", g.player.weapons.money));
}

// A rebuild asked for (the HUD scale setting asks one) is one rebuild at the next frame in play.
// Asked for and then overtaken by the teardown of a lost connection, it is done by that teardown:
// the next game's HUD is built once, not built and rebuilt.
TEST_F(HudOnLoopback, ARebuildAskedForIsOneRebuildAndATeardownDoesIt) {
  constexpr u32 kW = 1280, kH = 720;
  JoinFolder data;
  std::optional<Harness> h(std::in_place, data.folder());
  JoinClient c{fmt::format("127.0.0.1:{}", h->port())};
  ASSERT_TRUE(join_with_menu_soldier(c, *h, kW, kH));
  Game& g = c.game;
  ASSERT_TRUE(g.hud.hud_created);
  torvu::UserInterface& ui = ui_container::first_mut(c.e.engine.user_interfaces).user_interface();
  const auto alive = [&](const std::vector<WidgetHandle>& widgets) {
    usize n = 0;
    for (const WidgetHandle w : widgets) n += hud_test::look(ui, w).alive;
    return n;
  };
  const std::vector<WidgetHandle> first = g.hud.hud_handles;
  ASSERT_FALSE(first.empty());

  g.hud.hud_pending_rebuild = true;
  c.play(*h, 1);
  hud_test::settle(ui);
  EXPECT_FALSE(g.hud.hud_pending_rebuild);
  ASSERT_TRUE(g.hud.hud_created);
  EXPECT_EQ(alive(first), 0u) << "the old widgets went";
  const std::vector<WidgetHandle> rebuilt = g.hud.hud_handles;
  EXPECT_EQ(alive(rebuilt), rebuilt.size());
  c.play(*h, 4);
  EXPECT_EQ(g.hud.hud_handles, rebuilt) << "built once";

  g.hud.hud_pending_rebuild = true;
  h.reset();
  c.step(5001ms);
  ASSERT_EQ(g.game_state, GameState::MainMenu);
  c.step();
  EXPECT_FALSE(g.hud.hud_created);
  EXPECT_FALSE(g.hud.hud_pending_rebuild) << "the teardown did it";

  h.emplace(data.folder());
  g.initiate_server_connection(fmt::format("127.0.0.1:{}", h->port()));
  ASSERT_TRUE(c.join_and_play(*h));
  c.play(*h, 1);
  ASSERT_TRUE(g.hud.hud_created);
  const std::vector<WidgetHandle> next = g.hud.hud_handles;
  c.play(*h, 4);
  EXPECT_EQ(g.hud.hud_handles, next) << "the next game's HUD is built once";
}

// A kill end to end: the client's pistol shot at a peer in its sights, the peer on its last hit
// point. The server credits the kill to the client, and the client's kill feed and HUD list it.
TEST_F(HudOnLoopback, AKillByTheClientsShotIsCreditedToItAndListedInItsHudsKillFeed) {
  constexpr u32 kW = 1280, kH = 720;
  JoinFolder data;
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  c.e.with_window({kW, kH});
  server::testing::TestPeer peer{h.port()};
  ASSERT_TRUE(c.join_and_play(h));
  const PlayerId target = server::testing::join(h, peer, "Ann", server::testing::client_id_of(1));
  SightsDuel duel{h, c, peer, target};
  const PlayerId me = duel.me;
  Game& g = c.game;
  ASSERT_TRUE(duel.settle(true));
  ASSERT_TRUE(g.remote.remote_players.contains(target));
  // One hit point left: the first hit kills.
  h.core().game_state.get_player_mut(target)->health = 1.0f;
  h.core().players.at(target).state.health = game::Hp(1.0f);

  ASSERT_TRUE(duel.fire_one_round());
  // Long enough for the death's envelope and the snapshots after it.
  for (int i = 0; i < 60; ++i) duel.tick(true);

  EXPECT_EQ(g.player.weapons.pistol->ammo, 11u) << "one round";
  const proto::NetworkPlayer* killer = h.core().game_state.get_player(me);
  const proto::NetworkPlayer* victim = h.core().game_state.get_player(target);
  ASSERT_NE(killer, nullptr);
  ASSERT_NE(victim, nullptr);
  EXPECT_FALSE(victim->is_alive);
  EXPECT_EQ(killer->kills, 1u) << "the server credits the shooter";
  EXPECT_EQ(victim->deaths, 1u);
  EXPECT_EQ(g.tallies.my_kills, 1u);
  ASSERT_EQ(g.notices.kill_feed_entries.size(), 1u);
  EXPECT_EQ(g.notices.kill_feed_entries[0].text, "Tester [Pistol] Ann");

  ASSERT_TRUE(g.hud.hud_created);
  UserInterfaceHost& host = ui_container::first_mut(c.e.engine.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  c.step();
  hud_test::settle(ui);
  EXPECT_EQ(hud_test::look(ui, g.hud.kill_feed_text).text, "Tester [Pistol] Ann");
  EXPECT_TRUE(hud_test::look(ui, g.hud.kill_feed_text).visible);
  host.update(glm::vec2(kW, kH), 0.0f);
  const std::vector<u8> rgba = test::render_ui_frame(server, *host.draw_list(), kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_joined_kill_feed"));
}

// A peer's chat line goes through the real server to this client's chat overlay, which lets it
// go when its time to live is spent. The server broadcasts only to clients that have sent an
// input frame, and a client sends them as it steps: every exchange steps both clients, whether
// or not a datagram is waiting.
TEST_F(HudOnLoopback, APeersChatIsRelayedIntoTheChatOverlayAndLeavesWhenItsTimeIsUp) {
  JoinFolder data;
  Harness h{data.folder()};
  const std::string addr = fmt::format("127.0.0.1:{}", h.port());
  JoinClient c{addr};
  c.e.with_window({1280, 720});
  ASSERT_TRUE(c.join_and_play(h));
  JoinClient peer{addr};
  peer.game.config.player_name = "Peer";
  ASSERT_TRUE(peer.join_and_play(h));
  peer.game.network->send(proto::ClientMessage::Chat{"rotate B", false});
  const auto line = [&]() -> const ChatEntry* {
    for (const ChatEntry& e : c.game.chat.chat_messages)
      if (std::get<0>(e) == "Peer" && std::get<1>(e) == "rotate B") return &e;
    return nullptr;
  };
  // One tick of both clients and the server, as the engine's fixed steps run them; loopback has
  // the server's datagrams waiting at once, the wait is a margin for a loaded machine.
  const auto exchange = [&](std::chrono::milliseconds wait) {
    peer.step();
    h.pass();
    h.step();
    (void)c.readable(wait);
    c.step();
  };
  for (int i = 0; i < 40 && line() == nullptr; ++i) exchange(100ms);
  ASSERT_NE(line(), nullptr) << "relayed";
  const f32 time_to_live = std::get<2>(*line());
  EXPECT_GT(time_to_live, 7.0f);
  UserInterfaceHost& host = ui_container::first_mut(c.e.engine.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  c.step();
  hud_test::settle(ui);
  EXPECT_NE(hud_test::look(ui, c.game.hud.chat_display_text).text.find("Peer: rotate B"), std::string::npos)
      << hud_test::look(ui, c.game.hud.chat_display_text).text;
  EXPECT_TRUE(hud_test::look(ui, c.game.hud.chat_display_panel).visible);
  host.update(glm::vec2(1280, 720), 0.0f);
  const std::vector<u8> rgba = test::render_ui_frame(server, *host.draw_list(), 1280, 720);
  ASSERT_EQ(rgba.size(), usize{1280} * 720 * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, 1280, 720, "hud_joined_chat"));
  // The line stays while time is left, then goes, and the panel with it once the join notices
  // have gone too.
  const int ticks_to_live = static_cast<int>(std::floor(time_to_live * 192.0f));
  for (int i = 0; i < ticks_to_live - 8; ++i) exchange(0ms);
  EXPECT_NE(line(), nullptr) << "still in its time";
  for (int i = 0; i < 16; ++i) exchange(0ms);
  EXPECT_EQ(line(), nullptr) << "gone when its time is up";
  for (int i = 0; i < 4000 && !c.game.chat.chat_messages.empty(); ++i) exchange(0ms);
  c.step();
  hud_test::settle(ui);
  EXPECT_TRUE(c.game.chat.chat_messages.empty());
  EXPECT_FALSE(hud_test::look(ui, c.game.hud.chat_display_panel).visible);
}

// An observer's camera director follows a player of the real server, and the observer's status
// lines show that player: its health, the ammunition and the name of the weapon it holds, as the
// player's own client has them, where the window shows them.
TEST_F(HudOnLoopback, AnObserverFollowingAPlayerSeesThatPlayersHealthAmmunitionAndWeapon) {
  constexpr u32 kW = 1280, kH = 720;
  JoinFolder data;
  Harness h{data.folder()};
  const std::string addr = fmt::format("127.0.0.1:{}", h.port());
  JoinClient peer{addr};
  peer.game.config.player_name = "Rookie";
  ASSERT_TRUE(peer.join_and_play(h));
  JoinClient c{addr};
  c.game.config.observer = true;
  c.game.spectating.observer = true;
  c.e.with_window({kW, kH});
  ASSERT_TRUE(c.join_and_play(h));
  const auto exchange = [&] {
    peer.step();
    h.pass();
    h.step();
    (void)c.readable(100ms);
    c.step();
  };
  const auto followed = [&]() -> const proto::NetworkPlayer* {
    if (c.game.spectating.spectator_mode != SpectatorMode::FollowPlayer ||
        c.game.spectating.spectated_player_id != peer.game.connection.my_player_id)
      return nullptr;
    const auto found = c.game.remote.remote_players.find(*c.game.spectating.spectated_player_id);
    return found != c.game.remote.remote_players.end() ? &found->second : nullptr;
  };
  // The player draws its pistol, as its key would; its input frames tell the server.
  peer.game.player.weapons.switch_to_slot(game::WeaponSlot::Pistol);
  const auto armed = [&] {
    const game::Weapon* held = selected_weapon(peer.game.player.weapons);
    return followed() != nullptr && followed()->is_alive && held != nullptr &&
           held->type() == WeaponType::Pistol &&
           followed()->current_weapon == game::weapon_index(WeaponType::Pistol);
  };
  for (int i = 0; i < 2000 && !armed(); ++i) exchange();
  ASSERT_NE(followed(), nullptr) << "the director follows the one player";
  ASSERT_TRUE(armed()) << "alive " << followed()->is_alive << ", weapon " << int(followed()->current_weapon);
  exchange();
  const game::Weapon* held = selected_weapon(peer.game.player.weapons);
  UserInterfaceHost& host = ui_container::first_mut(c.e.engine.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  hud_test::settle(ui);
  const Game& g = c.game;
  const auto text = [&](WidgetHandle w) { return hud_test::look(ui, w).text; };
  EXPECT_EQ(text(g.hud.spec_info_text),
            fmt::format("[AUTO] ▶ Rookie ({})", followed()->team == game::Team::Red ? "RED" : "BLUE"));
  EXPECT_EQ(text(g.hud.health_text), fmt::format("{}", static_cast<int>(peer.game.player.state.health.get())));
  EXPECT_EQ(text(g.hud.ammo_text), fmt::format("{} / {}", held->ammo, held->reserve));
  EXPECT_EQ(text(g.hud.weapon_text), held->def().name);
  EXPECT_EQ(text(g.hud.speed_text), fmt::format("{:.0f} m/s", glm::length(followed()->velocity)));
  for (const WidgetHandle line : {g.hud.health_text, g.hud.ammo_text, g.hud.weapon_text, g.hud.speed_text}) {
    const hud_test::WidgetLook look = hud_test::look(ui, line);
    EXPECT_TRUE(look.visible) << look.text;
    EXPECT_GE(look.position.x, 0.0f);
    EXPECT_LE(look.position.x + look.actual_size.x, static_cast<f32>(kW)) << look.text;
    EXPECT_LE(look.position.y + look.actual_size.y, static_cast<f32>(kH)) << look.text;
  }
  host.update(glm::vec2(kW, kH), 0.0f);
  const std::vector<u8> rgba = test::render_ui_frame(server, *host.draw_list(), kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_observer_following"));
}

}  // namespace
}  // namespace varlen::client::join_test
