// Areas 13 to 19 and 34 to 35 of the HUD refresh: the kill feed, the bomb's lines and bars, the
// flash, smoke and bomb-death veils, the money line and the buy menu.
#include <gtest/gtest.h>

#include <cmath>

#include "client/fx/game_grenade.hpp"
#include "hud/game/hud_support.hpp"

namespace varlen::client {
namespace {

using game::Team;
using hud_test::HudRig;

// Has to be the id the rig gives its own client: the bomb tests plant and defuse under it and
// expect the local bars to move.
const PlayerId kFeedLocalId{1};
const PlayerId kFeedOtherId{7};
constexpr torvu::Color kFeedRed{220, 60, 60, 255};

KillFeedEntry feed_entry(std::string text, f32 left = 10.0f) {
  KillFeedEntry e;
  e.text = std::move(text);
  e.time_remaining = left;
  return e;
}

// The list runs newest first: pushing 6 down to 0 puts kill6 at index 0, and indices 0 to 4 are
// the ones shown.
TEST(HudKillFeed, TheFiveNewestLinesShowWithTheirRunsShiftedIntoTheText) {
  HudRig t;
  for (int i = 6; i >= 0; --i)
    t.game.notices.kill_feed_entries.push_back(feed_entry("kill" + std::to_string(i)));
  // Runs count characters. This line has 5 in 8 bytes, so with the newline the second line starts
  // at 6 and its span 0 to 5 becomes 6 to 11; counted in bytes it would be 9 to 14.
  t.game.notices.kill_feed_entries[0].text = "a→b·c";  // five characters, more bytes
  t.game.notices.kill_feed_entries[1].spans.push_back({{0, 5}, kFeedRed});
  t.step();
  EXPECT_EQ(t.text(t.game.hud.kill_feed_text), "a→b·c\nkill5\nkill4\nkill3\nkill2");
  EXPECT_EQ(t.at(t.game.hud.kill_feed_text).runs, (std::vector<HudRun>{{6, 11, kFeedRed}}));
  const auto& copies = t.game.hud.hud_text_shadows.at(t.game.hud.kill_feed_text).first;
  EXPECT_TRUE(t.at(copies[0]).runs.empty()) << "the outline stays black";
  EXPECT_EQ(t.at(copies[0]).text, t.text(t.game.hud.kill_feed_text));
  EXPECT_EQ(t.game.notices.kill_feed_entries.size(), 7u) << "the hidden ones live on";
}

TEST(HudKillFeed, EntriesAgeByTheStepAndGoWhenTheirTimeIsUp) {
  HudRig t;
  // A step of 0.005 leaves -0.001, 0.001 and 0: an entry goes at exactly 0 too, and removal
  // carries on past the one that stays.
  t.game.notices.kill_feed_entries = {feed_entry("first", 0.004f), feed_entry("second", 0.006f),
                                      feed_entry("third", 0.005f)};
  t.step(0.005f);
  ASSERT_EQ(t.game.notices.kill_feed_entries.size(), 1u);
  EXPECT_EQ(t.game.notices.kill_feed_entries[0].text, "second");
  EXPECT_EQ(t.text(t.game.hud.kill_feed_text), "second");
  // The step of 1 s is far beyond the 0.001 s left to the second entry, so any ageing would have
  // removed it.
  t.game.hud.kill_feed_text = WidgetHandle();
  t.step(1.0f);
  EXPECT_EQ(t.game.notices.kill_feed_entries.size(), 1u) << "no feed line, no ageing";
}

TEST(HudBomb, ThePlantBarGrowsWhileTheLocalPlayerPlantsAndDropsOncePlanted) {
  HudRig t;
  const f32 inner = 200.0f - 4.0f;
  t.game.bomb.bomb_state.planter_id = kFeedLocalId;
  t.step(0.25f);
  EXPECT_TRUE(t.at(t.game.hud.plant_progress_bg).visible);
  EXPECT_TRUE(t.at(t.game.hud.plant_progress_fill).visible);
  // Planting takes 2 s, so 0.25 s is one eighth: 24.5 of 196.
  EXPECT_FLOAT_EQ(t.at(t.game.hud.plant_progress_fill).width, 0.25f * 0.5f * inner);
  // Twelve more steps make 3.25 s in all; the progress stops at 2 and the fill stays inside its
  // bar.
  for (int i = 0; i < 12; ++i) t.step(0.25f);
  EXPECT_FLOAT_EQ(t.game.bomb_bars.local_plant_progress, 2.0f);
  EXPECT_FLOAT_EQ(t.at(t.game.hud.plant_progress_fill).width, inner);
  t.game.bomb.bomb_state.planted = true;
  t.game.bomb.bomb_state.planted_by_team = Team::Red;
  t.step(0.25f);
  EXPECT_FLOAT_EQ(t.game.bomb_bars.local_plant_progress, 0.0f);
  EXPECT_FALSE(t.at(t.game.hud.plant_progress_bg).visible);
  EXPECT_FALSE(t.at(t.game.hud.plant_progress_fill).visible);
}

// The server's progress is where a bar behind it carries on from; one ahead of it, or a server
// going back, is never lowered; a bar that is not a number takes the server's.
TEST(HudBomb, TheLocalBarsCatchUpWithTheServersProgressAndNeverGoBackForIt) {
  struct Case {
    const char* name;
    bool defuse;
    f32 local;
    f32 server;
    f32 after;  // one step of 0.25 s
  };
  // Each result is the greater value plus the step: 0.25 against 1.0 jumps to 1.0 and ends at
  // 1.25, while 1.0 against 0.5 stays and ends at 1.25 too. Not-a-number needs its own case
  // because every ordered comparison with it is false, so a mere test for being behind would keep
  // it.
  const Case cases[] = {
      {"plant behind the server", false, 0.25f, 1.0f, 1.25f},
      {"plant ahead of the server", false, 1.0f, 0.5f, 1.25f},
      {"plant not a number", false, std::nanf(""), 0.5f, 0.75f},
      {"defuse behind the server", true, 0.5f, 3.0f, 3.25f},
      {"defuse ahead of the server", true, 3.0f, 0.2f, 3.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HudRig t;
    game::protocol::BombState& bomb = t.game.bomb.bomb_state;
    if (c.defuse) {
      bomb.planted = true;
      bomb.planted_by_team = Team::Red;
      bomb.defuser_id = kFeedLocalId;
      bomb.defuse_progress = c.server;
      t.game.bomb_bars.local_defuse_progress = c.local;
    } else {
      bomb.planter_id = kFeedLocalId;
      bomb.plant_progress = c.server;
      t.game.bomb_bars.local_plant_progress = c.local;
    }
    t.step(0.25f);
    EXPECT_FLOAT_EQ(c.defuse ? t.game.bomb_bars.local_defuse_progress : t.game.bomb_bars.local_plant_progress,
                    c.after);
  }
}

// While another player is followed the fill reads the server's progress, 2 of 5 s or 78.4 of 196.
// The client's own progress stays 0, so following leaves nothing behind for a defuse of its own.
TEST(HudBomb, AFollowedDefuserFillsTheDefuseBarFromTheServersProgress) {
  HudRig t;
  t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  t.game.spectating.spectated_player_id = kFeedOtherId;
  t.game.bomb.bomb_state.planted = true;
  t.game.bomb.bomb_state.defuser_id = kFeedOtherId;
  t.game.bomb.bomb_state.defuse_progress = 2.0f;
  t.step();
  EXPECT_TRUE(t.at(t.game.hud.defuse_progress_fill).visible);
  EXPECT_FLOAT_EQ(t.at(t.game.hud.defuse_progress_fill).width, 2.0f / 5.0f * 196.0f);
  EXPECT_FLOAT_EQ(t.game.bomb_bars.local_defuse_progress, 0.0f);
}

TEST(HudBomb, ThePlantedLinesTellTheSide) {
  struct Case {
    Team local;
    std::optional<Team> by;
    std::string timer;
    torvu::Color timer_color;
    std::string team;
    torvu::Color team_color;
  };
  // The timer line weighs the viewer's side against the planter's; the team line needs the
  // planter's alone. A spectator gets the neutral timer line, and without a known planting team
  // both lines fall back to it.
  const Case cases[] = {
      {Team::Red, Team::Red, "DEFEND THE BOMB", {80, 220, 80, 255}, "Planted by RED", {255, 100, 100, 255}},
      {Team::Blue, Team::Red, "DEFUSE THE BOMB", {255, 80, 80, 255}, "Planted by RED", {255, 100, 100, 255}},
      {Team::Spectator, Team::Red, "BOMB PLANTED", {255, 200, 100, 255}, "Planted by RED", {255, 100, 100, 255}},
      {Team::Red, Team::Blue, "DEFUSE THE BOMB", {255, 80, 80, 255}, "Planted by BLUE", {100, 140, 255, 255}},
      {Team::Red, std::nullopt, "BOMB PLANTED", {255, 200, 100, 255}, "BOMB PLANTED", {255, 200, 100, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer + " / " + c.team);
    HudRig t;
    t.game.roster.local_team = c.local;
    t.game.bomb.bomb_state.planted = true;
    t.game.bomb.bomb_state.planted_by_team = c.by;
    t.step();
    EXPECT_TRUE(t.at(t.game.hud.bomb_timer_text).visible);
    EXPECT_EQ(t.text(t.game.hud.bomb_timer_text), c.timer);
    EXPECT_EQ(t.at(t.game.hud.bomb_timer_text).foreground, c.timer_color);
    EXPECT_EQ(t.text(t.game.hud.bomb_team_text), c.team);
    EXPECT_EQ(t.at(t.game.hud.bomb_team_text).foreground, c.team_color);
    // The planting team stays set, so visibility has to follow the flag alone.
    t.game.bomb.bomb_state.planted = false;
    t.step();
    EXPECT_FALSE(t.at(t.game.hud.bomb_timer_text).visible);
    EXPECT_FALSE(t.at(t.game.hud.bomb_team_text).visible);
  }
}

TEST(HudOverlays, TheFlashVeilFollowsTheViewedPlayersFlash) {
  struct Case {
    SpectatorMode mode;
    f32 remaining;
    std::optional<u8> alpha;  // none: hidden
  };
  // At a peak of 1 the veil is absent with 5 s left, full at 4 s and at 65 with 0.5 s left. The
  // death cam keeps the player's own flash; the free camera drops it with the same 4 s left.
  const Case cases[] = {
      {SpectatorMode::None, 5.0f, std::nullopt},
      {SpectatorMode::None, 4.0f, 255},
      {SpectatorMode::None, 0.5f, 65},
      {SpectatorMode::DeathCam, 4.0f, 255},
      {SpectatorMode::FreeRoam, 4.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remaining);
    HudRig t;
    t.game.spectating.spectator_mode = c.mode;
    t.game.local_senses.local_flash_peak = 1.0f;
    t.game.local_senses.local_flash_duration_remaining = c.remaining;
    t.step();
    EXPECT_EQ(t.at(t.game.hud.flash_overlay).visible, c.alpha.has_value());
    EXPECT_EQ(t.game.flashes.flash_effect.has_value(), c.alpha.has_value());
    if (c.alpha) {
      EXPECT_EQ(t.at(t.game.hud.flash_overlay).background, (torvu::Color{0, 0, 0, *c.alpha}));
      // The strength itself is published, for the bot brain to read.
      ASSERT_TRUE(t.game.flashes.flash_effect);
      // The cast drops the fraction: alpha 65 stands for a strength from 65/255 to just under
      // 66/255, about 0.255 to 0.259.
      EXPECT_EQ(static_cast<u8>(t.game.flashes.flash_effect->intensity * 255.0f), *c.alpha);
    }
  }
  // Only the followed player's record is given a flash here, so the full veil has to come from it.
  HudRig followed;
  followed.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  followed.game.spectating.spectated_player_id = kFeedOtherId;
  proto::NetworkPlayer p;
  p.flash_peak = 1.0f;
  p.flash_duration_remaining = 4.0f;
  followed.game.remote.remote_players[kFeedOtherId] = p;
  followed.step();
  EXPECT_EQ(followed.at(followed.game.hud.flash_overlay).background, (torvu::Color{0, 0, 0, 255}));
}

TEST(HudOverlays, TheBombDeathFlashHoldsFadesLingersOneStepAndHides) {
  HudRig t;
  t.game.flashes.bomb_death_flash_timer = 0.9f;
  const f32 dt = 0.1f;
  std::vector<int> alphas;
  for (int i = 0; i < 11; ++i) {
    t.step(dt);
    const auto veil = t.at(t.game.hud.bomb_death_overlay);
    // -1 marks a hidden veil, as against a visible one whose alpha has reached 0.
    alphas.push_back(veil.visible ? veil.background->a : -1);
  }
  // 0.8 .. 0.5 full, then 0.4, 0.3, 0.2, 0.1, 0 over 0.4 s, one step at 0, hidden.
  ASSERT_EQ(alphas.size(), 11u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(alphas[i], 255) << i;
  // Alpha is the time left over 0.4 s: 0.3 gives 191.25, 0.2 gives 127.5, 0.1 gives 63.75. The
  // tolerance covers rounding from repeated subtraction. Index 4 goes unchecked: its time of about
  // 0.4 is where the fade begins.
  EXPECT_NEAR(alphas[5], 191, 1);
  EXPECT_NEAR(alphas[6], 127, 1);
  EXPECT_NEAR(alphas[7], 63, 1);
  EXPECT_EQ(alphas[8], 0) << "the step that reached 0";
  EXPECT_EQ(alphas[9], -1);
  EXPECT_EQ(alphas[10], -1);
}

TEST(HudOverlays, AGrownCloudAroundTheEyeTintsTheViewAndAPlainOneDoesNot) {
  HudRig t;
  // Both clouds surround the eye alike; the plain one stays at index 0, so the tinted one has to
  // be found behind it.
  t.game.effects.smoke_clouds.resize(2);
  for (SmokeCloud& c : t.game.effects.smoke_clouds) {
    c.position = t.game.player.state.position.vec() + glm::vec3(0.0f, 0.6f, 0.0f);
    c.lifetime = 10.0f;
    c.age = 2.0f;
    c.overlay_radius = 4.0f;
  }
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.smoke_overlay).visible) << "no cloud carries a tint";
  t.game.effects.smoke_clouds[1].overlay_tint = torvu::Color{110, 118, 128, 255};
  t.step();
  ASSERT_TRUE(t.at(t.game.hud.smoke_overlay).visible);
  EXPECT_EQ(t.at(t.game.hud.smoke_overlay).background, (torvu::Color{110, 118, 128, 255}));
}

struct BuyRig : HudRig {
  BuyRig() {
    game.controls.buy_menu_open = true;
    game.match.game_phase = GamePhase::BuyPhase;
  }
  // Indices count from 0 and the keys shown from 1: index 7 reads 8 SMOKE. Step first, since the
  // refresh sets the colour read here.
  torvu::Color item_color(usize k) { return *at(game.hud.buy_weapon_texts[k]).foreground; }
};

TEST(HudBuyMenu, ItemsAreAffordableRefundableOrGrey) {
  const torvu::Color white{255, 255, 255, 255}, grey{100, 100, 100, 255}, green{100, 255, 100, 255};
  BuyRig t;
  t.game.player.weapons.money = 2700;
  t.step();
  EXPECT_EQ(t.item_color(3), white) << "rifle at exactly its price";
  t.game.player.weapons.money = 2699;
  // Slots go by key number, so 5 is index 4. Being refundable outranks being too dear.
  t.game.local_inventory.my_refundable_slots = {5};
  t.step();
  EXPECT_EQ(t.item_color(3), grey);
  EXPECT_EQ(t.item_color(4), green) << "refundable though too dear";
  EXPECT_EQ(t.item_color(1), white);
  EXPECT_EQ(t.text(t.game.hud.buy_weapon_texts[7]), "8 SMOKE\n$300 0.5kg");
  t.game.player.weapons.utility.push_back(game::Weapon::full(WeaponType::Smoke));
  t.step();
  EXPECT_EQ(t.text(t.game.hud.buy_weapon_texts[7]), "8 SMOKE x1\n$300 0.5kg");
  EXPECT_EQ(t.text(t.game.hud.buy_menu_title),
            fmt::format("BUY MENU (B) $2699 {:.1f}kg SPD {:.0f}% [shift+key refunds]",
                        t.game.player.weapons.carried_weight_kg(),
                        t.game.player.weapons.weight_speed_multiplier() * 100.0f));
  EXPECT_EQ(t.text(t.game.hud.money_text), "$2699");
}

TEST(HudBuyMenu, HoldingTheScoreboardKeyHidesTheOpenMenuWithoutClosingIt) {
  BuyRig t;
  t.step();
  // Looks are read afresh at each call: five widgets from different parts of the menu, then the
  // title's 17 outline copies, which are widgets of their own and must hide with it.
  const auto shown = [&] {
    std::vector<bool> v{t.at(t.game.hud.buy_menu_panel).visible, t.at(t.game.hud.buy_menu_title).visible,
                        t.at(t.game.hud.buy_menu_captions[0]).visible, t.at(t.game.hud.buy_weapon_boxes[9]).visible,
                        t.at(t.game.hud.buy_weapon_texts[9]).visible};
    for (const WidgetHandle copy : t.game.hud.hud_text_shadows.at(t.game.hud.buy_menu_title).first)
      v.push_back(t.at(copy).visible);
    return v;
  };
  EXPECT_EQ(shown(), std::vector<bool>(5 + 17, true));
  t.game.controls.tab_held = true;
  t.step();
  EXPECT_EQ(shown(), std::vector<bool>(5 + 17, false));
  EXPECT_TRUE(t.game.controls.buy_menu_open);
  t.game.controls.tab_held = false;
  // Money changes in the same step that brings the menu back, so a title kept from before would
  // show the old sum.
  t.game.player.weapons.money = 5000;
  t.step();
  EXPECT_EQ(shown(), std::vector<bool>(5 + 17, true));
  EXPECT_TRUE(t.text(t.game.hud.buy_menu_title).starts_with("BUY MENU (B) $5000 ")) << "fresh content";
  t.game.controls.buy_menu_open = false;
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.buy_menu_panel).visible);
}

TEST(HudBuyMenu, SpectatingWithoutAFollowedEconomyEmptiesTheMoneyLine) {
  // No followed player is set in either mode, so the line is emptied and must not fall back to the
  // client's own money.
  for (const SpectatorMode mode : {SpectatorMode::DeathCam, SpectatorMode::FreeRoam}) {
    HudRig t;
    t.game.spectating.spectator_mode = mode;
    t.step();
    EXPECT_EQ(t.text(t.game.hud.money_text), "");
  }
}

}  // namespace
}  // namespace varlen::client
