// The HUD areas around the round, refreshed step by step in the real user interface: the map
// vote, the timed announcements, chat, console, the damage arcs and the zoom.
#include <gtest/gtest.h>

#include "hud/game/hud_support.hpp"

namespace varlen::client {
namespace {

using hud_test::HudRig;

// Drives the vote through the game state alone and reads the widgets after each step. The
// scoreboard key and the permanent scoreboard setting are tried one after the other, so each has
// to hide the panel by itself.
TEST(HudMapVote, HiddenUnderTheScoreboardWhileItsTimerRunsAndNeverWithAPermanentOne) {
  HudRig t;
  t.game.notices.map_vote_active = true;
  t.game.notices.map_vote_timer = 10.0f;
  t.game.notices.map_vote_maps = {"dust_two", "yard_baked"};
  // One count for two maps: the second map has no entry and must read as 0 votes rather than index
  // past the end.
  t.game.notices.map_vote_votes = {2};
  // Votes are zero-based indexes while the keys count from 1, so index 1 puts the "<" on the line
  // of key 2.
  t.game.roster.my_map_vote = {1};
  // The map being played is dust_two, which is why its line reads "Re-match" and not the map's
  // name.
  t.game.map_scene.current_map_path = "data/maps/dust_two/dust_two.glb";
  t.step(0.5f);
  EXPECT_TRUE(t.at(t.game.hud.map_vote_panel).visible);
  // The timer stands at 9.5 here and at 8.5 after the next step, yet the texts say 10 and 8. That
  // fits rounding to the nearest with ties to even; cutting off would give 9 here, and rounding up
  // would give 9 there.
  EXPECT_EQ(t.text(t.game.hud.map_vote_text),
            "MAP VOTE (10s)\n\n [1] Re-match (2 votes)\n [2] Yard (0 votes) <\n\nPress a key for every map you'd play");
  t.game.controls.tab_held = true;
  t.step(1.0f);
  EXPECT_FALSE(t.at(t.game.hud.map_vote_panel).visible);
  EXPECT_FLOAT_EQ(t.game.notices.map_vote_timer, 8.5f) << "the timer runs on";
  EXPECT_TRUE(t.text(t.game.hud.map_vote_text).starts_with("MAP VOTE (8s)")) << "and the text is rebuilt";
  t.game.controls.tab_held = false;
  t.game.config.permanent_scoreboard = true;
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.map_vote_panel).visible);
  // The panel follows the text's measured height.
  t.game.config.permanent_scoreboard = false;
  t.step();
  // The expected height comes from the text's measured size, so the layout gets a second frame to
  // settle after the panel is shown again.
  t.step();
  EXPECT_FLOAT_EQ(t.at(t.game.hud.map_vote_panel).height, t.at(t.game.hud.map_vote_text).actual_size.y + 40.0f);
}

// A server may offer more maps than keys can pick: the panel lists the ten a key reaches and
// stays on the screen.
TEST(HudMapVote, AVoteOfManyMapsListsTheTenAKeyCanPickAndStaysOnTheScreen) {
  for (const glm::vec2 screen : {glm::vec2(1920, 1080), glm::vec2(1280, 720)}) {
    HudRig t(screen);
    t.game.notices.map_vote_active = true;
    t.game.notices.map_vote_timer = 20.0f;
    // No vote counts are filled in, so every listed map reads 0 votes. Index 9, the tenth map, is
    // the last with a key, and that key is 0.
    for (int i = 0; i < 256; ++i) t.game.notices.map_vote_maps.push_back("map_" + std::to_string(i));
    // One vote falls on the last listed map and one on the first map left out: the first must be
    // marked, the second must not bring its line back.
    t.game.roster.my_map_vote = {9, 10};
    t.step();
    t.step();
    t.step();
    const std::string text = t.text(t.game.hud.map_vote_text);
    // The prompt has to follow the tenth line directly, which shows that the list ends there.
    EXPECT_NE(text.find(" [0] Map 9 (0 votes) <\n\nPress a key"), std::string::npos) << text;
    EXPECT_EQ(text.find("Map 10"), std::string::npos) << text;
    const auto panel = t.at(t.game.hud.map_vote_panel);
    EXPECT_TRUE(panel.visible);
    // With 256 lines the panel would run off the lower edge; the smaller screen is the tighter
    // case.
    EXPECT_LE(panel.position.y + panel.height, screen.y) << screen.y;
  }
}

// The vote outlives its timer for a short while: at -0.25 it is still shown, at -1.25 it is closed
// by the client itself without a result message.
TEST(HudMapVote, AVoteWhoseResultNeverComesClosesOnceItsTimeRanOut) {
  HudRig t;
  t.game.notices.map_vote_active = true;
  t.game.notices.map_vote_timer = 0.5f;
  t.game.notices.map_vote_maps = {"dust_two", "yard_baked"};
  // 0.5 - 0.75 leaves -0.25, which the text must show as 0s and not as a negative number.
  t.step(0.75f);
  EXPECT_TRUE(t.at(t.game.hud.map_vote_panel).visible) << "0 seconds shown while the result may be on its way";
  EXPECT_TRUE(t.text(t.game.hud.map_vote_text).starts_with("MAP VOTE (0s)"));
  t.step(1.0f);
  EXPECT_FALSE(t.game.notices.map_vote_active);
  EXPECT_FALSE(t.at(t.game.hud.map_vote_panel).visible);
  EXPECT_FALSE(t.at(t.game.hud.map_vote_text).visible);
  // A new vote shows again, its text made anew.
  t.game.notices.map_vote_active = true;
  t.game.notices.map_vote_timer = 20.0f;
  // The maps are still those set at the start; only the counts are new, so finding 3 votes proves
  // that the text was not kept from the closed vote.
  t.game.notices.map_vote_votes = {0, 3};
  t.step(0.25f);
  EXPECT_TRUE(t.at(t.game.hud.map_vote_panel).visible);
  EXPECT_NE(t.text(t.game.hud.map_vote_text).find("Yard (3 votes)"), std::string::npos) << t.text(t.game.hud.map_vote_text);
}

// A timer shorter than the frame still gets its one frame on screen: 0.01 is above zero when
// tested, then falls to -0.01, and the next step hides the text. Counting down first would lose
// such a message entirely.
TEST(HudAnnouncements, TimersAreTestedBeforeTheyAreCountedDown) {
  HudRig t;
  t.game.notices.ban_announce_message = "cheater banned";
  t.game.notices.ban_announce_timer = 0.01f;
  t.game.notices.halftime_announce_timer = 0.0f;
  t.game.notices.round_bonus_timer = 0.01f;
  t.game.notices.round_bonus_message = "+$300";
  t.step(0.02f);
  EXPECT_TRUE(t.at(t.game.hud.ban_announce_text).visible);
  EXPECT_EQ(t.text(t.game.hud.ban_announce_text), "cheater banned");
  EXPECT_TRUE(t.at(t.game.hud.round_bonus_text).visible);
  EXPECT_FALSE(t.at(t.game.hud.halftime_announce_text).visible);
  EXPECT_EQ(t.game.notices.halftime_announce_timer, 0.0f) << "exactly 0 hides without counting down";
  t.step(0.02f);
  EXPECT_FALSE(t.at(t.game.hud.ban_announce_text).visible);
  EXPECT_FALSE(t.at(t.game.hud.round_bonus_text).visible);
  // The timer is left below zero instead of being set back to 0, so code that reads it has to
  // compare with "above zero" and not with "equal to zero".
  EXPECT_LT(t.game.notices.ban_announce_timer, 0.0f);
}

TEST(HudChatConsole, NewestChatLinesAgeOutAndTheConsoleShowsItsTailAndCompletions) {
  HudRig t;
  // Lines go in at the front, so the list runs from newest to oldest. The seventh has no sender,
  // and such a line is drawn with "* " in place of a name.
  for (int i = 1; i <= 7; ++i)
    t.game.chat.chat_messages.insert(t.game.chat.chat_messages.begin(),
                                     {i == 7 ? "" : "p", "m" + std::to_string(i), 8.0f});
  t.step(0.5f);
  EXPECT_TRUE(t.at(t.game.hud.chat_display_panel).visible);
  EXPECT_EQ(t.text(t.game.hud.chat_display_text), "* m7\np: m6\np: m5\np: m4\np: m3");
  // After the first half second each line has 7.5 left, so 8 more seconds take all seven below
  // zero at once, including the two that were not drawn.
  t.step(8.0f);
  EXPECT_TRUE(t.game.chat.chat_messages.empty());
  EXPECT_FALSE(t.at(t.game.hud.chat_display_panel).visible);
  t.game.controls.chat_input_active = true;
  t.game.controls.chat_input_team = true;
  t.step();
  EXPECT_EQ(t.text(t.game.hud.chat_input_text), "Say (TEAM): _") << "the prompt, a space and the cursor";

  t.game.console.console_open = true;
  for (int i = 1; i <= 30; ++i) t.game.console.console_log.push_back("line " + std::to_string(i));
  t.game.console.console_input = "cl_fo";
  t.game.settings.fov.value = 95.0f;
  // Only one completion matches "cl_fo", so a selection of 7 lies beyond the list and has to be
  // clamped to it.
  t.game.console.console_suggest_sel = 7;
  t.step();
  EXPECT_TRUE(t.text(t.game.hud.console_display_text).starts_with("line 7\n"));
  EXPECT_EQ(t.text(t.game.hud.console_input_text), "] cl_fo_");
  EXPECT_TRUE(t.at(t.game.hud.console_suggest_panel).visible);
  EXPECT_EQ(t.text(t.game.hud.console_suggest_text), "> cl_fov 95   field of view (degrees)") << "past the end: the last";
  // Once a value follows the name there is nothing left to complete.
  t.game.console.console_input = "cl_fov 90";
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.console_suggest_panel).visible);
  // The input that gave a suggestion is put back before closing, so the panel can only be hidden
  // because the console is closed.
  t.game.console.console_input = "cl_fo";
  t.game.console.console_open = false;
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.console_suggest_panel).visible);
}

// Widgets are made anew for each frame while the hits live on in the list. The second number of a
// hit is the time it has left, and it is what decides when the hit is dropped.
TEST(HudDamageArcs, OneWidgetPerHitForOneFrameOnlyOutsideSpectating) {
  HudRig t;
  t.game.notices.damage_indicators = {{0.5f, 1.5f}, {2.0f, 0.75f}};
  // A step of zero seconds draws without ageing the hits, so the colour below belongs to exactly
  // 0.75 left.
  t.step(0.0f);
  ASSERT_EQ(t.game.hud.damage_indicator_handles.size(), 2u);
  // A copy, because the next step replaces the handles and the old ones are needed to see that
  // their widgets are gone.
  const auto first = t.game.hud.damage_indicator_handles;
  EXPECT_EQ(t.at(first[1]).foreground, (torvu::Color{225, 45, 45, 105}));
  t.step(0.0f);
  EXPECT_FALSE(t.at(first[0]).alive) << "removed the next frame";
  t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  t.step(1.0f);
  EXPECT_TRUE(t.game.hud.damage_indicator_handles.empty());
  // One second takes the hits from 1.5 to 0.5 and from 0.75 to -0.25, so one remains although
  // nothing was drawn.
  EXPECT_EQ(t.game.notices.damage_indicators.size(), 1u) << "the list still ages";
}

// In these cases the scope follows the zoom whatever the mode, while the crosshair needs both no
// zoom and a mode of None or FollowPlayer.
TEST(HudZoom, TheScopeAndTheCrosshairByZoomAndSpectatorMode) {
  struct Case {
    bool zoomed;
    SpectatorMode mode;
    bool scope, crosshair;
  };
  const Case cases[] = {
      {true, SpectatorMode::None, true, false},         {false, SpectatorMode::None, false, true},
      {false, SpectatorMode::FollowPlayer, false, true}, {false, SpectatorMode::FreeRoam, false, false},
      {false, SpectatorMode::DeathCam, false, false},    {true, SpectatorMode::FollowPlayer, true, false},
  };
  // One rig runs through all the cases, so each row also checks that what the row before showed or
  // hid is undone.
  HudRig t;
  for (const Case& c : cases) {
    t.game.local_view.is_zoomed = c.zoomed;
    t.game.spectating.spectator_mode = c.mode;
    t.step();
    EXPECT_EQ(t.at(t.game.hud.scope_overlay).visible, c.scope);
    EXPECT_EQ(t.at(t.game.crosshair_view.crosshair.root).visible, c.crosshair);
  }
}

}  // namespace
}  // namespace varlen::client
