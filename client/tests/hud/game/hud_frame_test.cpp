// The whole HUD over a frame, drawn by the renderer's UI pass on llvmpipe and written as PNG for
// a person to look at.
#include <gtest/gtest.h>

#include "client/app/game_steps.hpp"
#include "client/hud/crosshair_picture.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/ui/ui_container.hpp"
#include "hud/game/hud_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "ui/ui_render_support.hpp"

namespace varlen::client {
namespace {

using game::Team;

class HudFrame : public torvu::test::GlTest {};

// Sets state only and steps nothing, so call it before the steps that are to show it; a test then
// overrides what it needs, as the scoreboard one does with the open buy menu.
void fill_a_round(Game& game) {
  game.match.game_phase = GamePhase::Playing;
  game.match.phase_timer = 83.4f;
  game.match.round_number = 4;
  game.roster.local_team = Team::Red;
  game.match.round_attacker_team = Team::Red;
  game.bomb.bomb_carrier_team = Team::Red;
  game.match.red_score = 3;
  game.match.blue_score = 2;
  game.area_display.current_area = "Long A";
  game::WeaponInventory& w = game.player.weapons;
  w.money = 2950;
  w.primary = game::Weapon::with_ammo(WeaponType::Rifle, 27, 90, true);
  w.current_slot = game::WeaponSlot::Primary;
  for (const WeaponType t : {WeaponType::Flashbang, WeaponType::Smoke, WeaponType::Smoke, WeaponType::HE})
    w.utility.push_back(game::Weapon::full(t));
  // A 3-4-5 triangle: the speed is exactly 5.
  game.player.state.velocity = game::WorldVec(glm::vec3(4.0f, 0.0f, 3.0f));
  // Slots go by key number, and 4 is the rifle's, the primary given above.
  game.local_inventory.my_refundable_slots = {4};
  game.controls.buy_menu_open = true;
  const torvu::Color red{235, 90, 80, 255}, blue{90, 150, 255, 255};
  for (int i = 0; i < 4; ++i) {
    KillFeedEntry e;
    e.text = i % 2 ? "rookie [Rifle] veteran" : "veteran [Pistol] rookie";
    // Each name keeps its colour on whichever side it stands: veteran red, rookie blue. Both spans
    // are 7 long, the length of veteran, so beside the shorter rookie they take in a space. Spans
    // count characters, and size() can serve as the end because these texts are ASCII.
    e.spans = {{{0, 7}, i % 2 ? blue : red}, {{e.text.size() - 7, e.text.size()}, i % 2 ? red : blue}};
    e.time_remaining = 10.0f;
    game.notices.kill_feed_entries.push_back(e);
  }
  // With the local player planting, the plant bar is up too: the 60 steps of 1/60 s in the
  // whole-HUD test make 1 of 2 s, a half-full bar.
  game.bomb.bomb_state.planter_id = game.connection.my_player_id;
}

// The HUD drawn by the renderer's UI pass over a grey veil (under everything else, so that the
// black outlines show); empty when there is nothing to draw.
std::vector<u8> render_over_grey(hud_test::HudRig& t, std::shared_ptr<torvu::GraphicsServer> server, u32 w, u32 h) {
  // Borrows the smoke veil as the backdrop. This has to follow the last step: the refresh drives
  // the same widget, and a later step could hide it again.
  hud_send_visibility(t.ui(), t.game.hud.smoke_overlay, true);
  hud_send_background(t.ui(), t.game.hud.smoke_overlay, {110, 118, 128, 255});
  hud_test::settle(t.ui());
  UserInterfaceHost& host = ui_container::first_mut(t.e.engine.user_interfaces);
  // Both updates pass no time, so the picture shows the state of the last step.
  host.update(glm::vec2(w, h), 0.0f);
  host.update(glm::vec2(w, h), 0.0f);
  // The empty result fails the callers' size check, an ASSERT that ends the test before pixels are
  // indexed.
  if (host.draw_list() == nullptr) return {};
  return test::render_ui_frame(std::move(server), *host.draw_list(), w, h);
}

TEST_F(HudFrame, TheWholeHudOverAFrame) {
  constexpr u32 kW = 1920, kH = 1080;
  hud_test::HudRig t({kW, kH});
  fill_a_round(t.game);
  for (int i = 0; i < 60; ++i) t.step(1.0f / 60.0f);
  const std::vector<u8> rgba = render_over_grey(t, server, kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_full"));
  // Somewhere in the health line's box a white glyph pixel, somewhere a black outline pixel.
  bool white = false, black = false;
  for (u32 y = 985; y < 1020; ++y)
    for (u32 x = 30; x < 110; ++x) {
      const u8* p = &rgba[(usize{y} * kW + x) * 4];
      // The backdrop's 110, 118, 128 passes neither test, so both the white and the black have to
      // come from something drawn over it.
      white |= p[0] > 240 && p[1] > 240 && p[2] > 240;
      black |= p[0] < 20 && p[1] < 20 && p[2] < 20;
    }
  EXPECT_TRUE(white);
  EXPECT_TRUE(black);
}

// The scoreboard open over a round of eight players with voice, reports and a kick vote, and the
// match recap after it, for a person to look at.
TEST_F(HudFrame, TheScoreboardAndTheRecap) {
  constexpr u32 kW = 1920, kH = 1080;
  hud_test::HudRig t({kW, kH});
  fill_a_round(t.game);
  t.game.controls.buy_menu_open = false;
  t.game.match.mode = game::GameMode::Comp;
  t.game.config.player_name = "rookie";
  t.game.map_scene.current_map_path = "data/maps/yard_baked/yard_baked.glb";
  t.game.tallies.my_score = 14.5f;
  t.game.tallies.my_kills = 6;
  t.game.tallies.my_ranks.comp = {20, 1000};
  t.game.controls.ptt_held = true;
  const std::array<std::tuple<const char*, Team, f32, u8>, 7> others{{{"veteran", Team::Red, 21.0f, 9},
                                                                      {"quiet_one", Team::Red, 3.0f, 1},
                                                                      {"a_name_far_too_long_here", Team::Red, 8.0f, 3},
                                                                      {"blueberry", Team::Blue, 12.0f, 5},
                                                                      {"anchor", Team::Blue, 17.5f, 7},
                                                                      {"lurker", Team::Blue, 2.0f, 0},
                                                                      {"caster", Team::Spectator, 0.0f, 0}}};
  // Ids run from 2 to 8, after the local player's 1. The formulas spread the columns: ping 20 to
  // 62, money 800 to 4700, and i % 3 == 1 makes indices 1 and 4 dead, one on each team.
  for (u32 i = 0; i < others.size(); ++i) {
    proto::NetworkPlayer p;
    std::tie(p.name, p.team, p.score, p.kills) = others[i];
    p.deaths = static_cast<u8>(i);
    p.ping_ms = static_cast<u16>(20 + 7 * i);
    p.is_alive = i % 3 != 1;
    p.ranks.comp = {5 + 60 * i, 1000};
    t.game.remote.remote_players[PlayerId(2 + i)] = p;
    t.game.roster.peer_money[PlayerId(2 + i)] = 800 + 650 * i;
  }
  // Id 3 is index 1, quiet_one, who gets both the report and the kick tally.
  t.game.roster.reported_players[PlayerId(3)] = 1;
  t.game.roster.kick_tallies[PlayerId(3)] = {3, 8};
  t.game.controls.tab_held = true;
  for (int i = 0; i < 3; ++i) t.step(1.0f / 60.0f);
  std::vector<u8> rgba = render_over_grey(t, server, kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_scoreboard"));
  // The panel's dark fill inside its rectangle, the red half's colour at its top left.
  const auto pixel = [&](u32 x, u32 y) { return &rgba[(usize{y} * kW + x) * 4]; };
  // The backdrop's red is 110, so below 40 and above 150 both prove something was drawn there.
  EXPECT_LT(pixel(430, 600)[0], 40);
  EXPECT_GT(pixel(430, 215)[0], 150);

  t.game.controls.tab_held = false;
  t.game.notices.match_recap_active = true;
  t.game.notices.match_recap_timer = 12.0f;
  t.game.notices.recap_winner = Team::Red;
  t.game.notices.recap_final_red = 13;
  t.game.notices.recap_final_blue = 9;
  for (u32 i = 0; i < 6; ++i) {
    proto::MatchStatLine l;
    // Row 0 is the local player and row i takes index i - 1, so rows 1 to 3 are red and 4 and 5
    // blue, as on the scoreboard.
    l.name = i == 0 ? "rookie" : std::get<0>(others[i - 1]);
    l.team = i < 4 ? Team::Red : Team::Blue;
    l.kills = 10 + 3 * i;
    l.deaths = 12 - i;
    l.assists = i;
    l.rating = 0.7f + 0.13f * static_cast<f32>(i);
    l.adr = 60.0f + 6.0f * static_cast<f32>(i);
    l.kast = 0.6f + 0.05f * static_cast<f32>(i);
    l.hs_pct = 0.3f + 0.04f * static_cast<f32>(i);
    // Odd rows have a career rating and even ones 0, so the picture covers both.
    l.career_rating = i % 2 ? 1.05f : 0.0f;
    l.opening_kills = i % 3;
    t.game.notices.match_stat_rows.push_back(l);
  }
  for (int i = 0; i < 3; ++i) t.step(1.0f / 60.0f);
  rgba = render_over_grey(t, server, kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_match_recap"));
}

// The crosshair through the renderer: one texel per pixel with nearest filtering, so every
// fully covered pixel of the picture keeps its rasterised colour exactly. The notices, chat and
// damage arcs are up too, for the picture (the console would cover the centre).
TEST_F(HudFrame, TheCrosshairKeepsItsRasterisedColoursAndTheOverlaysShow) {
  constexpr u32 kW = 1280, kH = 720;
  hud_test::HudRig t({kW, kH});
  t.game.match.game_phase = GamePhase::Warmup;
  t.game.match.mode = game::GameMode::Comp;
  t.game.match.total_players = 4;
  t.game.match.ready_players = 1;
  t.game.notices.map_vote_active = true;
  t.game.notices.map_vote_timer = 14.0f;
  t.game.notices.map_vote_maps = {"dust_two", "yard_baked", "harbour"};
  t.game.notices.map_vote_votes = {2, 1};
  t.game.roster.my_map_vote = {1};
  t.game.chat.chat_messages = {{"rookie", "rotate B", 8.0f}, {"", "round starts soon", 8.0f}};
  t.game.notices.damage_indicators = {{t.game.player.state.yaw + 1.2f, 1.2f}};
  t.game.notices.ban_announce_timer = 3.0f;
  t.game.notices.ban_announce_message = "cheater was banned";
  for (int i = 0; i < 3; ++i) t.step(1.0f / 60.0f);
  const std::vector<u8> rgba = render_over_grey(t, server, kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_crosshair_overlays"));

  const CrosshairConfig& config = current_crosshair_config(t.game);
  // The expected picture is made from the runtime the last step left, so nothing may step the game
  // between the rendered frame and this call, or ring, pulse and alpha could differ.
  const crosshair::LiveValues live = crosshair::live_values(config, t.game.crosshair_view.crosshair_runtime);
  // The same rasteriser yields the expected pixels, so the test covers placing, filtering and
  // colour, not the crosshair's shape.
  const crosshair::Picture p = crosshair::rasterize(config, live.ring, std::nullopt, live.pulse, live.centre_alpha);
  // Rounding puts the picture on whole pixels: a side of 32 gives 640 - 16 = 624, a side of 33
  // gives 623.5, rounded to 624.
  const i32 left = static_cast<i32>(std::round(kW / 2.0f - p.side / 2.0f));
  const i32 top = static_cast<i32>(std::round(kH / 2.0f - p.side / 2.0f));
  usize checked = 0;
  for (u32 y = 0; y < p.side; ++y)
    for (u32 x = 0; x < p.side; ++x) {
      const u8* want = &p.pixels[(usize{y} * p.side + x) * 4];
      // A partly covered pixel blends with the backdrop and can't be expected to match, so just
      // full alpha is compared.
      if (want[3] != 255) continue;
      const u8* got = &rgba[(usize(top + static_cast<i32>(y)) * kW + usize(left + static_cast<i32>(x))) * 4];
      EXPECT_EQ((std::array<u8, 3>{got[0], got[1], got[2]}), (std::array<u8, 3>{want[0], want[1], want[2]}))
          << x << "," << y;
      ++checked;
    }
  // Keeps the loop from passing with nothing compared.
  EXPECT_GE(checked, 24u) << "the arms and the dot";
}

}  // namespace
}  // namespace varlen::client
