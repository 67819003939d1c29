// The scoreboard, the round summary and the match recap in the real user interface, the freed
// cursor under the scoreboard key, and the recording of a match into a real `stats.json`.
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "client/config/local_stats.hpp"
#include "game/protocol/server_message.hpp"
#include "hud/game/hud_support.hpp"

namespace varlen::client {
namespace {

using game::Team;
using hud_test::HudRig;

// Builds a living remote player with only the fields the scoreboard rows read from these tests. A
// ping of 0 stands for "not known" and is drawn as dashes, so the default is a real value.
proto::NetworkPlayer remote(std::string name, Team team, f32 score, u8 kills, u8 deaths, u16 ping = 40) {
  proto::NetworkPlayer p;
  p.name = std::move(name);
  p.team = team;
  p.score = score;
  p.kills = kills;
  p.deaths = deaths;
  p.ping_ms = ping;
  p.is_alive = true;
  return p;
}

// Sets up two red players and one blue under a held scoreboard key. The local player is red with
// 10 points and veteran has 20, so the own row has to come second. Blueberry has ping 0 for the
// case without a ping.
void three_players(Game& game) {
  game.config.player_name = "rookie";
  game.roster.local_team = Team::Red;
  game.tallies.my_score = 10.0f;
  game.tallies.my_kills = 3;
  game.remote.remote_players[PlayerId(2)] = remote("veteran", Team::Red, 20.0f, 5, 1);
  game.remote.remote_players[PlayerId(3)] = remote("blueberry", Team::Blue, 5.0f, 1, 4, 0);
  game.controls.tab_held = true;
}

// Reads the widgets before any step, so these are the places given at construction. Later tests
// add to the same numbers: rows start 162 below the panel's top (210 + 162 = 372) and 20 inside
// its left edge.
TEST(HudScoreboard, BuiltHiddenAtItsPlaces) {
  HudRig t;
  const auto panel = t.at(t.game.hud.scoreboard_panel);
  EXPECT_FALSE(panel.visible);
  EXPECT_EQ(panel.position, glm::vec2(420, 210));
  EXPECT_FLOAT_EQ(panel.width, 1080.0f);
  EXPECT_FLOAT_EQ(panel.height, 660.0f) << "spans to (1500, 870)";
  EXPECT_EQ(t.at(t.game.hud.scoreboard_red_row_bgs[0]).position, glm::vec2(440, 372));
  // The built place of the blue rows only holds until the first refresh, which moves them up or
  // down to follow the number of red rows.
  EXPECT_EQ(t.at(t.game.hud.scoreboard_blue_row_bgs[0]).position, glm::vec2(440, 620));
  EXPECT_EQ(t.at(t.game.hud.scoreboard_red_row_bgs[0]).background, (torvu::Color{38, 42, 56, 180}));
  // Even and odd rows have different backgrounds, so neighbouring rows can be told apart.
  EXPECT_EQ(t.at(t.game.hud.scoreboard_red_row_bgs[1]).background, (torvu::Color{28, 31, 43, 180}));
  // The tooltip test divides the heading's measured width by these 84 characters to get the width
  // of one; a heading of another length would shift every column it probes.
  EXPECT_EQ(t.text(t.game.hud.scoreboard_red_col_header).size(), 84u);
  const auto kick = t.at(t.game.hud.scoreboard_red_kick_btns[0]);
  EXPECT_FALSE(kick.visible);
  EXPECT_EQ(kick.stroke, 1.0f);
  EXPECT_EQ(t.text(t.game.hud.scoreboard_red_kick_texts[0]), "KICK");
}

// Follows one refresh from the state to everything derived from it: sorted texts, section places
// and the hit rectangles that the cursor is tested against, and then checks that releasing the key
// clears them.
TEST(HudScoreboard, TabShowsSortedRowsHitsAndTheMovedBlueSection) {
  HudRig t;
  three_players(t.game);
  t.game.match.game_phase = GamePhase::Playing;
  t.game.bomb.bomb_state.planted = true;
  // The bomb's clock is rounded up, so 34.2 seconds read 0:35 and 0:00 is not shown while time is
  // left.
  t.game.bomb.bomb_state.timer = 34.2f;
  t.game.match.round_number = 5;
  t.game.map_scene.current_map_path = "data/maps/yard_baked/yard_baked.glb";
  t.game.roster.peer_money[PlayerId(2)] = 3100;
  // The tally counts in halves: 3 and 8 are drawn as "1.5/4" on the button.
  t.game.roster.kick_tallies[PlayerId(2)] = {3, 8};
  t.step();
  t.step();
  EXPECT_TRUE(t.at(t.game.hud.scoreboard_panel).visible);
  EXPECT_TRUE(t.text(t.game.hud.scoreboard_red_row_texts[0]).starts_with(" veteran              ")) << "score first";
  EXPECT_TRUE(t.text(t.game.hud.scoreboard_red_row_texts[0]).find("$3100   40ms") != std::string::npos);
  EXPECT_TRUE(t.text(t.game.hud.scoreboard_red_row_texts[1]).starts_with(" rookie (you)"));
  // Blueberry has neither a money entry nor a ping, so both cells fall back to dashes.
  EXPECT_TRUE(t.text(t.game.hud.scoreboard_blue_row_texts[0]).ends_with("     --     --     —")) << "no ping at 0";
  EXPECT_FALSE(t.at(t.game.hud.scoreboard_red_row_texts[2]).visible);
  EXPECT_EQ(t.text(t.game.hud.scoreboard_phase), "CASUAL (Yard) · UNRANKED · ROUND 5 · BOMB 0:35 · MR12");
  EXPECT_EQ(t.text(t.game.hud.scoreboard_red_team_label), "RED TEAM · 2");
  EXPECT_EQ(t.at(t.game.hud.scoreboard_red_row_texts[1]).foreground, (torvu::Color{180, 220, 255, 255}));
  // The blue section sits under two red rows.
  EXPECT_EQ(t.at(t.game.hud.scoreboard_blue_team_bar).position, glm::vec2(440, 210 + 162 + 40 + 28));
  // Worked out, the bar is at 210 + 162 + 2 rows of 20 + 28 = 440 and the first blue row 50 below
  // it, at 490 instead of the 620 it was built at.
  EXPECT_EQ(t.at(t.game.hud.scoreboard_blue_row_bgs[0]).position.y, 210 + 162 + 40 + 28 + 50);
  // Hits: the two remote rows, not the own one.
  ASSERT_EQ(t.game.hud.scoreboard_row_hits.size(), 2u);
  // The first rectangle is veteran's, because hits are stored in the order in which the rows are
  // painted.
  const auto [id, x, y, w, h] = t.game.hud.scoreboard_row_hits[0];
  EXPECT_EQ(id, PlayerId(2));
  struct Probe {
    f32 px, py;
    std::optional<PlayerId> want;
  };
  // The rectangle includes its left and top edges and excludes the right and bottom ones, so a
  // point on the border of two rows belongs to one of them only. A NaN coordinate must hit
  // nothing.
  for (const Probe& p : {Probe{x, y, PlayerId(2)}, Probe{x + w, y, std::nullopt}, Probe{x, y + h, std::nullopt},
                         Probe{x + w - 0.5f, y + h - 0.5f, PlayerId(2)},
                         Probe{std::numeric_limits<f32>::quiet_NaN(), y, std::nullopt}}) {
    t.game.controls.cursor_screen_pos = {p.px, p.py};
    EXPECT_EQ(t.game.scoreboard_hit_test(), p.want) << p.px << "," << p.py;
  }
  // Buttons on remote rows only, with the kick tally.
  EXPECT_TRUE(t.at(t.game.hud.scoreboard_red_kick_btns[0]).visible);
  EXPECT_FALSE(t.at(t.game.hud.scoreboard_red_kick_btns[1]).visible) << "the own row has none";
  EXPECT_EQ(t.text(t.game.hud.scoreboard_red_kick_texts[0]), "1.5/4");
  EXPECT_EQ(t.game.hud.scoreboard_kick_hits.size(), 2u);
  // The two remote rows give four report hits but two kick hits, so the two lists can't be walked
  // with one index.
  EXPECT_EQ(t.game.hud.scoreboard_report_hits.size(), 4u);

  t.game.controls.tab_held = false;
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.scoreboard_panel).visible);
  EXPECT_FALSE(t.at(t.game.hud.scoreboard_red_row_texts[0]).visible);
  // The rectangles must go together with the rows, or a cursor over the hidden board would still
  // find a player.
  EXPECT_TRUE(t.game.hud.scoreboard_row_hits.empty());
  EXPECT_TRUE(t.game.hud.scoreboard_kick_hits.empty());
}

// The tooltip is chosen by the cursor's place: its height picks the heading band or a row, and its
// distance from the text's left edge, in character widths, picks the column.
TEST(HudScoreboard, TheTooltipExplainsColumnsAndShowsPlayerCards) {
  HudRig t;
  three_players(t.game);
  t.step();
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.scoreboard_tooltip).visible);
  const f32 cw = t.at(t.game.hud.scoreboard_red_col_header).actual_size.x / 84.0f;
  // A heading that was not measured would give a width of 0, and every probe below would land on
  // the first column; the test stops here instead.
  ASSERT_GT(cw, 0.1f);
  const f32 tx = 420 + 20 + 18;
  // 360 is above the first row at 372, so the cursor is over the headings and gets the column's
  // meaning, not a player's card.
  t.game.controls.cursor_screen_pos = {tx + 35 * cw, 210 + 150};  // the red heading band, the K column
  t.step();
  EXPECT_TRUE(t.at(t.game.hud.scoreboard_tooltip).visible);
  EXPECT_TRUE(t.at(t.game.hud.scoreboard_tooltip_bg).visible);
  EXPECT_EQ(t.text(t.game.hud.scoreboard_tooltip), "Kills");
  // The box stands 14 right of the cursor and 18 below it, so it does not cover the cell being
  // pointed at.
  EXPECT_EQ(t.at(t.game.hud.scoreboard_tooltip_bg).position, glm::vec2(tx + 35 * cw + 14, 210 + 150 + 18));
  // 377 lies in the first red row, which spans 372 to 392. That row is veteran's, the highest
  // score, so the card must carry that name.
  t.game.controls.cursor_screen_pos = {tx + 80 * cw, 210 + 162 + 5};  // the SKILL cell of red row 0
  t.step();
  EXPECT_EQ(t.text(t.game.hud.scoreboard_tooltip), "veteran\nRank unranked (Casual)\nNo ranked matches yet");
  // The same row at character 50 has no card to show, and the text of the step before must not
  // stay.
  t.game.controls.cursor_screen_pos = {tx + 50 * cw, 210 + 162 + 5};
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.scoreboard_tooltip).visible);
}

// Players beyond the tenth are left out of the painted rows, the hits and the height alike. Here
// the bar lands at 210 + 162 + 200 + 28 = 600, and the panel is 600 + 112 - 210 = 502 high.
TEST(HudScoreboard, TwelveRedPlayersPaintTenAndTheBlueSectionFollowsTheTen) {
  HudRig t;
  // As a spectator the local player takes no row, and so appears in the observers' line instead.
  t.game.roster.local_team = Team::Spectator;
  t.game.config.player_name = "watcher";
  t.game.remote.remote_players[PlayerId(60)] = remote("caster", Team::Spectator, 0, 0, 0);
  t.game.match.mode = game::GameMode::Comp;
  // Scores rise with the ids, so r11 is painted first although its id is the last of red. Its
  // swatch below shows that colours go by id order: by painted row it would be yellow.
  for (u32 i = 0; i < 12; ++i) t.game.remote.remote_players[PlayerId(10 + i)] = remote(fmt::format("r{:02}", i), Team::Red, f32(i), 0, 0);
  t.game.remote.remote_players[PlayerId(50)] = remote("b", Team::Blue, 0, 0, 0);
  t.game.controls.tab_held = true;
  t.step();
  t.step();
  EXPECT_EQ(t.game.hud.scoreboard_row_hits.size(), 11u) << "ten red rows and the blue one";
  const f32 blue_y = t.at(t.game.hud.scoreboard_blue_team_bar).position.y;
  EXPECT_FLOAT_EQ(blue_y, 210 + 162 + 200 + 28) << "ten rows, not twelve";
  // The observers' line goes under the blue row, 34 above the panel's bottom as built.
  EXPECT_FLOAT_EQ(t.at(t.game.hud.scoreboard_panel).height, blue_y + 50 + 20 + 8 + 34 - 210);
  EXPECT_EQ(t.text(t.game.hud.scoreboard_spectators_line), "OBSERVERS · caster, watcher");
  EXPECT_FLOAT_EQ(t.at(t.game.hud.scoreboard_spectators_line).position.y, blue_y + 50 + 20 + 8);
  // A spectator sees both sides' swatches, each numbered from yellow.
  EXPECT_EQ(t.at(t.game.hud.scoreboard_red_row_swatches[0]).background, (torvu::Color{181, 62, 255, 255}))
      << "r11 has the 12th id of red: 11 mod 5 = purple";
  EXPECT_EQ(t.at(t.game.hud.scoreboard_blue_row_swatches[0]).background, (torvu::Color{255, 196, 42, 255}));
}

// The cursor is given back only for as long as the key is held. The recorded window calls are
// compared as a whole, so an extra or repeated grab on either step would fail as well.
TEST(HudScoreboard, TheCursorIsFreedUnderTabAndGrabbedAfter) {
  HudRig t;
  t.e.with_window({1920, 1080});
  t.game.controls.cursor_grabbed = true;
  t.game.controls.tab_held = true;
  t.step();
  EXPECT_TRUE(t.game.controls.tab_cursor_unlocked);
  t.game.controls.tab_held = false;
  t.step();
  EXPECT_FALSE(t.game.controls.tab_cursor_unlocked);
  EXPECT_EQ(*t.e.calls, (std::vector<std::string>{"grab none", "show pointer", "grab locked", "hide pointer"}));
}

// Walks through a whole recap: first without stat lines, then with them, then with the key held,
// and at last past its end. It needs a working directory without a `stats.json`, as the first
// check on that file shows.
TEST(HudRecap, PanelHeaderAndTheRecordedMatch) {
  HudRig t;
  t.game.config.player_name = "rookie";
  t.game.config.server_addr = "127.0.0.1:27015";
  // The match counts only on a ranked server; the next test sets this too and is stopped by the
  // match's own flag.
  t.game.tallies.server_ranked = true;
  t.game.roster.local_team = Team::Red;
  t.game.notices.recap_winner = Team::Red;
  t.game.notices.recap_final_red = 13;
  t.game.notices.recap_final_blue = 7;
  t.game.map_scene.current_map_path = "data/maps/yard_baked/yard_baked.glb";
  proto::MatchStatLine mine;
  mine.name = "rookie";
  mine.team = Team::Red;
  mine.kills = 20;
  // A rating that is not a number can't be written as JSON, so it must be replaced before it
  // reaches the file.
  mine.rating = std::numeric_limits<f32>::quiet_NaN();
  t.game.notices.match_recap_active = true;
  t.game.notices.match_recap_timer = 10.0f;
  // The recap without lines shows the scoreboard with the recap line.
  t.step(0.5f);
  EXPECT_TRUE(t.at(t.game.hud.scoreboard_panel).visible);
  EXPECT_EQ(t.text(t.game.hud.scoreboard_phase), "MATCH OVER · VICTORY · RED 13 : 7 BLUE · vote opens in 10s");
  EXPECT_FALSE(std::filesystem::exists("stats.json"));
  // The local player's line is found by name, so it has to equal the configured player name.
  t.game.notices.match_stat_rows = {mine};
  t.step(0.5f);
  t.step(0.5f);
  EXPECT_TRUE(t.at(t.game.hud.match_end_panel).visible);
  EXPECT_FALSE(t.at(t.game.hud.scoreboard_panel).visible);
  EXPECT_TRUE(t.text(t.game.hud.match_end_text).starts_with("MATCH OVER  -  RED WINS   13 - 7\n\n"));
  EXPECT_FLOAT_EQ(t.at(t.game.hud.match_end_panel).height, t.at(t.game.hud.match_end_text).actual_size.y + 48);
  // Recorded once, with the NaN rating as 0.
  ASSERT_TRUE(std::filesystem::exists("stats.json"));
  std::stringstream file;
  file << std::ifstream("stats.json").rdbuf();
  EXPECT_EQ(file.str().find("nan"), std::string::npos);
  const LocalStats stats = LocalStats::load();
  ASSERT_EQ(stats.maps.size(), 1u);
  // Stats are kept under the map's display name, not the path it was loaded from.
  EXPECT_EQ(stats.maps[0].map, "Yard");
  EXPECT_EQ(stats.maps[0].wins, 1u);
  EXPECT_EQ(stats.rating_history.size(), 1u);
  EXPECT_TRUE(t.game.tallies.stats_panel_dirty);
  // The recap is still active with the same lines; without the written flag each further frame
  // would add the match again.
  t.step(0.5f);
  EXPECT_EQ(LocalStats::load().rating_history.size(), 1u) << "once per recap";
  // Holding the key swaps the recap for the scoreboard.
  t.game.controls.tab_held = true;
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.match_end_panel).visible);
  EXPECT_TRUE(t.at(t.game.hud.scoreboard_panel).visible);
  t.game.controls.tab_held = false;
  // The end of the recap zeroes the scores.
  t.game.match.red_score = 4;
  // Four steps of 0.5 have brought the timer from 10 to about 8, so 9 seconds run past the end of
  // the recap.
  t.step(9.0f);
  EXPECT_FALSE(t.game.notices.match_recap_active);
  EXPECT_EQ(t.game.match.red_score, 0u);
  // The flag is cleared with the recap, otherwise the next match would not be recorded.
  EXPECT_FALSE(t.game.tallies.stats_written_this_match);
}

// The server is ranked but the match is not, and the match's flag decides. Three frames with the
// same lines must give a single log entry, so the refusal has to be remembered just like a
// recording.
TEST(HudRecap, AnUnrankedMatchIsLoggedOnceAndNotRecorded) {
  HudRig t;
  t.game.config.player_name = "rookie";
  t.game.config.server_addr = "127.0.0.1:27015";
  t.game.tallies.server_ranked = true;
  t.game.match.unranked_match = true;
  proto::MatchStatLine mine;
  mine.name = "rookie";
  t.game.notices.match_stat_rows = {mine};
  t.game.notices.match_recap_active = true;
  t.game.notices.match_recap_timer = 10.0f;
  for (int i = 0; i < 3; ++i) t.step();
  EXPECT_FALSE(std::filesystem::exists("stats.json"));
  EXPECT_EQ(t.log.messages(game::log::Level::Info, "client::game_net_match"),
            (std::vector<std::string>{"Unranked server — match not recorded to stats.json"}));
}

TEST(HudRoundSummary, HiddenUnderTheScoreboardAndSizedByItsText) {
  HudRig t;
  t.game.notices.round_summary_visible = true;
  t.game.notices.round_summary_message = "RED WINS THE ROUND\nrookie: 3 kills";
  t.step();
  // The panel is sized from the text's measured height, so the new message gets a second frame
  // before the two are compared.
  t.step();
  EXPECT_TRUE(t.at(t.game.hud.round_summary_panel).visible);
  EXPECT_EQ(t.text(t.game.hud.round_summary_text), "RED WINS THE ROUND\nrookie: 3 kills");
  EXPECT_FLOAT_EQ(t.at(t.game.hud.round_summary_panel).height, t.at(t.game.hud.round_summary_text).actual_size.y + 48);
  // The open buy menu hides the card while its visible flag stays set.
  t.game.controls.buy_menu_open = true;
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.round_summary_panel).visible);
}

// The match's last round card waits under the map vote; when the vote closes the match is over,
// and the card must not stand over the old map again until the new one comes.
TEST(HudRoundSummary, TheLastRoundsCardDoesNotComeBackWhenTheMapVoteCloses) {
  HudRig t;
  t.game.notices.round_summary_visible = true;
  t.game.notices.round_summary_message = "YOU LOSE\nTeam eliminated";
  t.step();
  t.step();
  // The card must really be on screen first, or its absence after the vote would prove nothing.
  ASSERT_TRUE(t.at(t.game.hud.round_summary_panel).visible);
  // The vote is started and ended through the message handler rather than by setting fields,
  // because the handler's own changes to the state are what this test is about.
  t.game.dispatch_server_message(proto::ServerMessage::MapVoteStart{{"yard", "blocks"}, 20});
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.round_summary_panel).visible);
  EXPECT_TRUE(t.at(t.game.hud.map_vote_panel).visible);
  t.game.dispatch_server_message(proto::ServerMessage::MapVoteResult{"blocks"});
  // Several frames are checked, since a card that is only covered for one refresh could return on
  // the next.
  for (int i = 0; i < 3; ++i) {
    t.step();
    EXPECT_FALSE(t.at(t.game.hud.map_vote_panel).visible);
    EXPECT_FALSE(t.at(t.game.hud.round_summary_panel).visible) << "frame " << i << " after the result";
  }
}

// The colour comes from the player's place among the ids of the own team. Blue has 3 and 7, so
// player 7 is second and gets purple, the same colour that index 11 mod 5 = 1 gives on the
// scoreboard.
TEST(HudTeammateColor, TheViewedPlayersColourName) {
  HudRig t;
  t.game.match.mode = game::GameMode::Comp;
  t.game.roster.local_team = Team::Blue;
  t.game.connection.my_player_id = PlayerId(7);
  t.game.remote.remote_players[PlayerId(3)] = remote("a", Team::Blue, 0, 0, 0);
  t.game.remote.remote_players[PlayerId(9)] = remote("b", Team::Red, 0, 0, 0);
  t.step();
  EXPECT_TRUE(t.at(t.game.hud.you_color_text).visible);
  EXPECT_EQ(t.text(t.game.hud.you_color_text), "purple");
  EXPECT_EQ(t.at(t.game.hud.you_color_text).foreground, (torvu::Color{181, 62, 255, 255}));
  // Only the mode changes, so the name disappears because Casual shows no teammate colours.
  t.game.match.mode = game::GameMode::Casual;
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.you_color_text).visible);
}

}  // namespace
}  // namespace varlen::client
