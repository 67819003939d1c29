// The HUD's areas where they meet on a 1280 x 720 screen: each keeps its place while it fits,
// and where two would lie on each other one waits, wraps or goes under the other. Rectangles
// are the widgets' places and the sizes of their last layout; the pictures are for a person.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/app/game_steps.hpp"
#include "client/hud/hud_text.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/ui/ui_container.hpp"
#include "hud/game/hud_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "ui/ui_render_support.hpp"

namespace varlen::client {
namespace hud_collisions_test {

using game::Team;
using hud_test::HudRig;

// The tests below give offsets in units of a 1080-high screen and multiply them by kS, here two
// thirds: a 385-unit margin becomes about 256.7 pixels.
constexpr glm::vec2 kScreen{1280, 720};
constexpr f32 kS = 720.0f / 1080.0f;

// Position is the top left corner and y grows downwards, so "under" in the checks means a larger
// y.
struct Box {
  f32 x, y, w, h;
  f32 right() const { return x + w; }
  f32 bottom() const { return y + h; }
};

// Reads what the last step left behind, so a change to the game shows up here only after another
// step.
Box box_of(HudRig& t, WidgetHandle widget) {
  const hud_test::WidgetLook look = t.at(widget);
  return {look.position.x, look.position.y, look.actual_size.x, look.actual_size.y};
}

// The coloured span is half open and takes the first five characters, the length of a name such as
// "Bot_4", so a text needs at least that many.
KillFeedEntry feed_line(std::string text) {
  KillFeedEntry e;
  e.text = std::move(text);
  e.spans = {{{0, 5}, {220, 80, 80, 255}}};
  e.time_remaining = 10.0f;
  return e;
}

// Appends to the feed without clearing it: entries already there stay ahead of these five.
void fill_the_feed(Game& g) {
  for (const char* line : {"Bot_10 + Bot_3 [HS Rifle] Bot_2", "Bot_4 [Sniper] Bot_9", "Bot_1 [HE Grenade] Bot_8",
                           "Bot_5 [HS BigPistol] Bot_3", "Bot_2 [Knife] Bot_7"})
    g.notices.kill_feed_entries.push_back(feed_line(line));
}

// Sets the overlay's widgets directly instead of going through game state. The steps taken
// afterwards lay them out and move them clear of the feed.
void show_the_debug_overlay(HudRig& t) {
  hud_send_visibility(t.ui(), t.game.hud.overlay_bg, true);
  hud_set_visibility(t.ui(), t.game.hud.hud_text_shadows, t.game.hud.overlay_text, true);
  hud_set_text(t.ui(), t.game.hud.hud_text_shadows, t.game.hud.overlay_text,
               "NET\n RTT: 12ms min:9 avg:11 max:15\n jitter: 1.2ms loss: 0.0%\n snap: 192/s reconcile: 3");
}

TEST(HudCollisions, TheRoundBonusWaitsWhileTheConsoleIsOpenAndItsTimeRunsOn) {
  HudRig t(kScreen);
  // Each step here takes half a second: 3.0 falls to 2.5 while the line is hidden, and to 2.0 on
  // the step that shows it again, so time is still left when the console closes.
  t.game.notices.round_bonus_timer = 3.0f;
  t.game.notices.round_bonus_message = "Round Win Bonus: +$3250";
  t.game.console.console_open = true;
  t.step(0.5f);
  EXPECT_TRUE(t.at(t.game.hud.console_input_text).visible);
  EXPECT_FALSE(t.at(t.game.hud.round_bonus_text).visible) << "the console's input line lies there";
  EXPECT_FLOAT_EQ(t.game.notices.round_bonus_timer, 2.5f);
  t.game.console.console_open = false;
  t.step(0.5f);
  EXPECT_TRUE(t.at(t.game.hud.round_bonus_text).visible);
  EXPECT_EQ(t.text(t.game.hud.round_bonus_text), "Round Win Bonus: +$3250");
}

TEST(HudCollisions, KillFeedLinesClearEachOtherAndTheDebugOverlayGoesUnderThem) {
  HudRig t(kScreen);
  t.game.notices.kill_feed_entries = {feed_line("Bot_4 [Sniper] Bot_9")};
  t.step();
  t.step();
  // The height of a single line is measured before the feed grows, as the yardstick for the
  // spacing check below.
  const f32 one = box_of(t, t.game.hud.kill_feed_text).h;
  fill_the_feed(t.game);
  show_the_debug_overlay(t);
  for (int i = 0; i < 3; ++i) t.step();
  const Box feed = box_of(t, t.game.hud.kill_feed_text);
  // A line's ink runs from its outline (2 k) above the face's ascent to its drop shadow (4 k)
  // under the descent, which a one-line text spans: the next line starts below all of it.
  const f32 k = hud_outline_scale(20 * kS);
  // With five lines on show the height is one line plus four line steps, so the division gives the
  // distance from one line to the next. The 6 k are the outline's 2 k and the shadow's 4 k; one
  // pixel is allowed for rounding.
  EXPECT_GE((feed.h - one) / 4, one + 6 * k - 1.0f) << "to the layout's pixel";
  const Box panel = box_of(t, t.game.hud.overlay_bg);
  EXPECT_GE(panel.y, feed.bottom()) << "the overlay's panel under the feed's last line";
  // The text has to move together with its panel, 7 units below the panel's top edge.
  EXPECT_FLOAT_EQ(t.at(t.game.hud.overlay_text).position.y, panel.y + 7 * kS);
  EXPECT_FLOAT_EQ(panel.x, kScreen.x - 385 * kS) << "its column is kept";

  t.game.notices.kill_feed_entries.clear();
  t.step();
  EXPECT_FLOAT_EQ(box_of(t, t.game.hud.overlay_bg).y, 35 * kS) << "an empty feed leaves it its place";
}

TEST(HudCollisions, TheObserversLineSitsInThePanelUnderTheLastRow) {
  HudRig t(kScreen);
  t.game.roster.local_team = Team::Red;
  // Indices 0 and 1 go to red, 2 and 3 to blue, and 4 watches. The observers' line must therefore
  // name Bot_5 alone, and blue's last row is the one at index 1.
  for (u32 i = 0; i < 5; ++i) {
    proto::NetworkPlayer p;
    p.name = fmt::format("Bot_{}", i + 1);
    p.team = i < 2 ? Team::Red : (i < 4 ? Team::Blue : Team::Spectator);
    p.is_alive = true;
    p.health = 100.0f;
    t.game.remote.remote_players[PlayerId(2 + i)] = p;
  }
  t.game.controls.tab_held = true;
  t.step();
  t.step();
  EXPECT_EQ(t.text(t.game.hud.scoreboard_spectators_line), "OBSERVERS · Bot_5");
  const Box line = box_of(t, t.game.hud.scoreboard_spectators_line);
  const Box panel = box_of(t, t.game.hud.scoreboard_panel);
  const Box last_row = box_of(t, t.game.hud.scoreboard_blue_row_bgs[1]);
  EXPECT_GE(line.y, last_row.bottom());
  EXPECT_LE(line.bottom(), panel.bottom());
  EXPECT_GT(line.y, panel.y);
}

TEST(HudCollisions, TheBuyMenuTitleWrapsInsideItsPanelAboveTheFirstCaption) {
  HudRig t(kScreen);
  t.game.controls.buy_menu_open = true;
  // The amount is part of the title, and five digits help make the line long enough to need
  // wrapping.
  t.game.player.weapons.money = 16000;
  for (int i = 0; i < 3; ++i) t.step();
  const Box panel = box_of(t, t.game.hud.buy_menu_panel);
  const Box title = box_of(t, t.game.hud.buy_menu_title);
  EXPECT_EQ(t.text(t.game.hud.buy_menu_title), "BUY MENU (B) $16000 1.1kg SPD 100% [shift+key refunds]");
  EXPECT_EQ(title.y, panel.y + 10 * kS);
  EXPECT_LE(title.right(), panel.right() - 20 * kS + 1.0f) << "its margin, to the layout's pixel";
  const Box caption = box_of(t, t.game.hud.buy_menu_captions[0]);
  EXPECT_GE(caption.y, title.bottom());
  EXPECT_LT(caption.y, box_of(t, t.game.hud.buy_weapon_boxes[1]).y) << "still over its row of boxes";
}

TEST(HudCollisions, TheReadyPromptWaitsWhileTheBuyMenuIsOpen) {
  HudRig t(kScreen);
  t.game.match.mode = game::GameMode::Comp;
  t.game.match.game_phase = GamePhase::Warmup;
  t.game.match.total_players = 4;
  t.game.match.ready_players = 3;
  t.step();
  // The prompt must show before the menu opens, or its absence later would prove nothing about the
  // menu.
  ASSERT_TRUE(t.at(t.game.hud.ready_text).visible);
  t.game.controls.buy_menu_open = true;
  for (int i = 0; i < 2; ++i) t.step();
  const Box panel = box_of(t, t.game.hud.buy_menu_panel);
  const glm::vec2 prompt = t.at(t.game.hud.ready_text).position;
  // Guards the premise of the test: if either widget moved so that they no longer met, hiding the
  // prompt would have no reason. The position is read even though the prompt is hidden.
  ASSERT_TRUE(prompt.x > panel.x && prompt.x < panel.right() && prompt.y > panel.y && prompt.y < panel.bottom())
      << "it lies inside the panel";
  EXPECT_FALSE(t.at(t.game.hud.ready_text).visible);
  // The buy menu's flag stays set here, so the prompt has to follow whether the menu is really on
  // show and not the flag alone.
  t.game.controls.tab_held = true;
  t.step();
  EXPECT_TRUE(t.at(t.game.hud.ready_text).visible) << "the scoreboard hides the menu";
  t.game.controls.tab_held = false;
  t.game.controls.buy_menu_open = false;
  t.step();
  EXPECT_TRUE(t.at(t.game.hud.ready_text).visible);
}

TEST(HudCollisions, ACrosshairRebuiltForAnotherWeaponStaysUnderThePanels) {
  HudRig t(kScreen);
  t.game.controls.buy_menu_open = true;
  t.game.crosshair_view.crosshair_pending_rebuild = true;
  {
    // The inner block ends the context's life before the next step works on the same engine.
    auto context = t.e.context();
    t.game.refresh_crosshair(context);
  }
  t.step();
  const std::vector<HudWidget> order = hud_root_children(t.ui());
  // Gives a widget's index among the root's children, where a later child is drawn over an earlier
  // one. A widget that is not found gives the list's size.
  const auto at = [&](HudWidget w) { return std::ranges::find(order, w) - order.begin(); };
  // Without this check a missing crosshair would get the largest index and pass as lying over the
  // veils.
  ASSERT_NE(at(t.game.crosshair_view.crosshair.root), std::ssize(order));
  EXPECT_GT(at(t.game.crosshair_view.crosshair.root), at(t.game.hud.bomb_death_overlay)) << "over the veils";
  EXPECT_LT(at(t.game.crosshair_view.crosshair.root), at(t.game.hud.health_text)) << "under every line";
  EXPECT_LT(at(t.game.crosshair_view.crosshair.root), at(t.game.hud.buy_menu_panel));
}

TEST(HudCollisions, TheChatPanelRisesAboveTheStatusLinesAndTheVoicePanelAboveIt) {
  HudRig t(kScreen);
  t.game.match.mode = game::GameMode::Comp;
  t.game.chat.chat_messages = {{"Bot_1", "one", 8.0f}};
  for (int i = 0; i < 3; ++i) t.step();
  EXPECT_FLOAT_EQ(box_of(t, t.game.hud.chat_display_panel).y, kScreen.y - 245 * kS) << "one line fits in its place";
  // With the first message this makes five lines, enough to push the panel up from its usual place
  // at 720 - 245 × 2/3, about 556.7.
  for (const char* line : {"two", "three", "four", "five"}) t.game.chat.chat_messages.push_back({"Bot_2", line, 8.0f});
  hud_send_visibility(t.ui(), t.game.hud.voice_speakers_panel, true);
  hud_send_text(t.ui(), t.game.hud.voice_speakers_text, "Bot_3");
  for (int i = 0; i < 3; ++i) t.step();
  const Box chat = box_of(t, t.game.hud.chat_display_panel);
  EXPECT_LE(chat.bottom(), t.at(t.game.hud.weight_text).position.y) << "the weight line stays clear";
  EXPECT_LE(chat.bottom(), t.at(t.game.hud.you_color_text).position.y);
  EXPECT_LE(box_of(t, t.game.hud.voice_speakers_panel).bottom(), chat.y);
}

class HudCollisionsFrame : public torvu::test::GlTest {};

// Borrows the smoke overlay as an opaque grey backdrop, then settles and updates the interface
// with no time passing before drawing. Without a draw list the result is empty, which the caller's
// size check turns into a failure.
std::vector<u8> render_over_grey(HudRig& t, std::shared_ptr<torvu::GraphicsServer> server) {
  hud_send_visibility(t.ui(), t.game.hud.smoke_overlay, true);
  hud_send_background(t.ui(), t.game.hud.smoke_overlay, {110, 118, 128, 255});
  hud_test::settle(t.ui());
  UserInterfaceHost& host = ui_container::first_mut(t.e.engine.user_interfaces);
  host.update(kScreen, 0.0f);
  host.update(kScreen, 0.0f);
  if (host.draw_list() == nullptr) return {};
  return test::render_ui_frame(std::move(server), *host.draw_list(), u32(kScreen.x), u32(kScreen.y));
}

// Pictures of the places that met: the console over the bonus, the feed over the overlay, the
// buy menu with a crosshair rebuilt, the chat over the status lines.
TEST_F(HudCollisionsFrame, PicturesOfThePlacesThatMet) {
  HudRig t(kScreen);
  Game& g = t.game;
  g.match.mode = game::GameMode::Comp;
  g.console.console_open = true;
  for (int i = 0; i < 30; ++i) g.console.console_log.push_back(fmt::format("line {} of the console", i));
  // Long enough to outlast the steps before the picture, so the bonus is still pending while the
  // console covers its place.
  g.notices.round_bonus_timer = 30.0f;
  g.notices.round_bonus_message = "Round Win Bonus: +$3250";
  fill_the_feed(g);
  show_the_debug_overlay(t);
  for (int i = 0; i < 3; ++i) t.step();
  // A failed size check returns from this lambda only, so the test still goes on to the second
  // picture.
  const auto write = [&](const char* name) {
    const std::vector<u8> rgba = render_over_grey(t, server);
    ASSERT_EQ(rgba.size(), usize(kScreen.x * kScreen.y * 4));
    EXPECT_TRUE(test::write_frame_png(rgba, u32(kScreen.x), u32(kScreen.y), name));
  };
  write("hud_720_console_feed_overlay");
  // The second scene builds on the first: the feed's entries and the debug overlay are not reset,
  // so they can appear beside the buy menu and the chat.
  g.console.console_open = false;
  g.controls.buy_menu_open = true;
  g.crosshair_view.crosshair_pending_rebuild = true;
  {
    auto context = t.e.context();
    g.refresh_crosshair(context);
  }
  g.chat.chat_messages = {{"Bot_1", "rotate B", 8.0f}, {"", "Bot_3 joined the game", 8.0f}, {"Bot_2", "nice", 8.0f},
                          {"", "Bot_4 joined the game", 8.0f}, {"Bot_5", "gl hf", 8.0f}};
  g.player.weapons.primary = game::Weapon::with_ammo(WeaponType::Sniper, 5, 20, true);
  for (int i = 0; i < 3; ++i) t.step();
  write("hud_720_buy_menu_chat");
}

}  // namespace hud_collisions_test
}  // namespace varlen::client
