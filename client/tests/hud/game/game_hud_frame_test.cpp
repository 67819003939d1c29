// The whole HUD over a frame, drawn by the renderer's UI pass on llvmpipe and written as PNG for
// a person to look at.
#include <gtest/gtest.h>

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

void fill_a_round(Game& game) {
  game.game_phase = GamePhase::Playing;
  game.phase_timer = 83.4f;
  game.round_number = 4;
  game.local_team = Team::Red;
  game.round_attacker_team = Team::Red;
  game.bomb_carrier_team = Team::Red;
  game.red_score = 3;
  game.blue_score = 2;
  game.current_area = "Long A";
  game::WeaponInventory& w = game.player.weapons;
  w.money = 2950;
  w.primary = game::Weapon::with_ammo(WeaponType::Rifle, 27, 90, true);
  w.current_slot = game::WeaponSlot::Primary;
  for (const WeaponType t : {WeaponType::Flashbang, WeaponType::Smoke, WeaponType::Smoke, WeaponType::HE})
    w.utility.push_back(game::Weapon::full(t));
  game.player.state.velocity = game::WorldVec(glm::vec3(4.0f, 0.0f, 3.0f));
  game.my_refundable_slots = {4};
  game.buy_menu_open = true;
  const torvu::Color red{235, 90, 80, 255}, blue{90, 150, 255, 255};
  for (int i = 0; i < 4; ++i) {
    KillFeedEntry e;
    e.text = i % 2 ? "rookie [Rifle] veteran" : "veteran [Pistol] rookie";
    e.spans = {{{0, 7}, i % 2 ? blue : red}, {{e.text.size() - 7, e.text.size()}, i % 2 ? red : blue}};
    e.time_remaining = 10.0f;
    game.kill_feed_entries.push_back(e);
  }
  game.bomb_state.planter_id = game.my_player_id;
}

// The HUD drawn by the renderer's UI pass over a grey veil (under everything else, so that the
// black outlines show); empty when there is nothing to draw.
std::vector<u8> render_over_grey(hud_test::HudRig& t, std::shared_ptr<torvu::GraphicsServer> server, u32 w, u32 h) {
  hud_send_visibility(t.ui(), t.game.smoke_overlay, true);
  hud_send_background(t.ui(), t.game.smoke_overlay, {110, 118, 128, 255});
  hud_test::settle(t.ui());
  UserInterfaceHost& host = ui_container::first_mut(t.e.engine.user_interfaces);
  host.update(glm::vec2(w, h), 0.0f);
  host.update(glm::vec2(w, h), 0.0f);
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
      white |= p[0] > 240 && p[1] > 240 && p[2] > 240;
      black |= p[0] < 20 && p[1] < 20 && p[2] < 20;
    }
  EXPECT_TRUE(white);
  EXPECT_TRUE(black);
}

// The crosshair through the renderer: one texel per pixel with nearest filtering, so every
// fully covered pixel of the picture keeps its rasterised colour exactly. The notices, chat and
// damage arcs are up too, for the picture (the console would cover the centre).
TEST_F(HudFrame, TheCrosshairKeepsItsRasterisedColoursAndTheOverlaysShow) {
  constexpr u32 kW = 1280, kH = 720;
  hud_test::HudRig t({kW, kH});
  t.game.game_phase = GamePhase::Warmup;
  t.game.mode = game::GameMode::Comp;
  t.game.total_players = 4;
  t.game.ready_players = 1;
  t.game.map_vote_active = true;
  t.game.map_vote_timer = 14.0f;
  t.game.map_vote_maps = {"dust_two", "yard_baked", "harbour"};
  t.game.map_vote_votes = {2, 1};
  t.game.my_map_vote = {1};
  t.game.chat_messages = {{"rookie", "rotate B", 8.0f}, {"", "round starts soon", 8.0f}};
  t.game.damage_indicators = {{t.game.player.state.yaw + 1.2f, 1.2f}};
  t.game.ban_announce_timer = 3.0f;
  t.game.ban_announce_message = "cheater was banned";
  for (int i = 0; i < 3; ++i) t.step(1.0f / 60.0f);
  const std::vector<u8> rgba = render_over_grey(t, server, kW, kH);
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4);
  EXPECT_TRUE(test::write_frame_png(rgba, kW, kH, "hud_crosshair_overlays"));

  const CrosshairConfig& config = current_crosshair_config(t.game);
  const crosshair::LiveValues live = crosshair::live_values(config, t.game.crosshair_runtime);
  const crosshair::Picture p = crosshair::rasterize(config, live.ring, std::nullopt, live.pulse, live.centre_alpha);
  const i32 left = static_cast<i32>(std::round(kW / 2.0f - p.side / 2.0f));
  const i32 top = static_cast<i32>(std::round(kH / 2.0f - p.side / 2.0f));
  usize checked = 0;
  for (u32 y = 0; y < p.side; ++y)
    for (u32 x = 0; x < p.side; ++x) {
      const u8* want = &p.pixels[(usize{y} * p.side + x) * 4];
      if (want[3] != 255) continue;
      const u8* got = &rgba[(usize(top + static_cast<i32>(y)) * kW + usize(left + static_cast<i32>(x))) * 4];
      EXPECT_EQ((std::array<u8, 3>{got[0], got[1], got[2]}), (std::array<u8, 3>{want[0], want[1], want[2]}))
          << x << "," << y;
      ++checked;
    }
  EXPECT_GE(checked, 24u) << "the arms and the dot";
}

}  // namespace
}  // namespace varlen::client
