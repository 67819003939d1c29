// The HUD refresh queues a widget's value only when it changed, and shows exactly what a refresh
// that queues everything every step shows.
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "client/hud/hud_widgets.hpp"
#include "hud/game/hud_support.hpp"

namespace varlen::client {
namespace {

using game::Team;
using hud_test::HudRig;
using hud_test::WidgetLook;

// Flattens a look into one string, so a failed comparison prints both sides in full. An absent
// colour becomes "-", which no four-number colour can equal. A run adds its bounds and the red
// channel of its colour.
std::string shown(const WidgetLook& w) {
  std::string runs;
  for (const HudRun& r : w.runs) runs += fmt::format("[{}-{} {}]", r.start, r.end, r.color.r);
  const auto color = [](const std::optional<torvu::Color>& c) {
    return c ? fmt::format("{},{},{},{}", c->r, c->g, c->b, c->a) : std::string("-");
  };
  return fmt::format("alive {} visible {} at {},{} size {}x{} actual {}x{} fg {} bg {} text '{}' runs {}", w.alive,
                     w.visible, w.position.x, w.position.y, w.width, w.height, w.actual_size.x, w.actual_size.y,
                     color(w.foreground), color(w.background), w.text, runs);
}

// One refresh; returns the widgets it queued messages to, then lets the UI settle.
std::vector<HudWidget> refresh(HudRig& t, f32 dt = 1.0f / 60.0f) {
  auto context = t.e.context(dt);
  t.game.update_hud_content(context);
  // Collected before settle(), which lets the UI process the queue and would leave nothing here to
  // report.
  std::vector<HudWidget> queued = hud_test::drain(t.ui());
  hud_test::settle(t.ui());
  return queued;
}

// Both remote players carry the same rifle with 20 / 60 and 80 health, so they differ just by
// name, team and kills.
proto::NetworkPlayer other(std::string name, Team team, u8 kills) {
  proto::NetworkPlayer p;
  p.name = std::move(name);
  p.team = team;
  p.kills = kills;
  p.health = 80.0f;
  p.is_alive = true;
  p.current_weapon = game::weapon_index(WeaponType::Rifle);
  p.ammo = 20;
  p.reserve = 60;
  return p;
}

// A round's worth of changes, each kept for a few steps: what every HUD area shows in turn.
const std::vector<std::pair<const char*, std::function<void(Game&)>>>& changes() {
  // The entries build on each other: each is applied to the game the earlier ones left behind, so
  // reordering them or dropping one changes what the later ones start from.
  static const std::vector<std::pair<const char*, std::function<void(Game&)>>> kChanges{
      {"a round in play",
       [](Game& g) {
         g.match.game_phase = GamePhase::Playing;
         g.match.phase_timer = 83.4f;
         g.match.round_number = 4;
         g.roster.local_team = Team::Red;
         g.match.red_score = 3;
         g.match.blue_score = 2;
         game::WeaponInventory& w = g.player.weapons;
         w.money = 2950;
         w.primary = game::Weapon::with_ammo(WeaponType::Rifle, 27, 90, true);
         w.current_slot = game::WeaponSlot::Primary;
         w.utility.push_back(game::Weapon::full(WeaponType::Smoke));
         // The vector (4, 0, 3) has length 5, so the speed line has a round figure to show.
         g.player.state.velocity = game::WorldVec(glm::vec3(4.0f, 0.0f, 3.0f));
         g.remote.remote_players[PlayerId(2)] = other("veteran", Team::Red, 4);
         g.remote.remote_players[PlayerId(3)] = other("anchor", Team::Blue, 2);
       }},
      {"shots and a kill",
       [](Game& g) {
         // Dereferences the primary weapon that the first entry put in place; run on its own this
         // entry would read an empty optional.
         g.player.weapons.primary->ammo = 12;
         g.player.state.health = game::Hp(61.0f);
         KillFeedEntry e;
         e.text = "veteran [Rifle] anchor";
         // The bounds are half open: in "veteran [Rifle] anchor" the first name fills 0 to 7 and
         // the second 16 to 22, leaving the weapon between them uncoloured.
         e.spans = {{{0, 7}, {235, 90, 80, 255}}, {{16, 22}, {90, 150, 255, 255}}};
         e.time_remaining = 10.0f;
         g.notices.kill_feed_entries.push_back(e);
         g.match.red_score = 4;
       }},
      {"the buy menu open", [](Game& g) { g.controls.buy_menu_open = true; }},
      {"money spent with the menu open", [](Game& g) { g.player.weapons.money = 250; }},
      {"the menu closed, the scoreboard held",
       [](Game& g) {
         g.controls.buy_menu_open = false;
         g.controls.tab_held = true;
       }},
      {"the scoreboard released, a flash",
       [](Game& g) {
         g.controls.tab_held = false;
         g.local_senses.local_flash_peak = 1.0f;
         g.local_senses.local_flash_duration_remaining = 2.0f;
       }},
      {"the flash over, zoomed in",
       [](Game& g) {
         g.local_senses.local_flash_peak = 0.0f;
         g.local_senses.local_flash_duration_remaining = 0.0f;
         g.local_view.is_zoomed = true;
       }},
      {"zoomed out, the buy menu again",
       [](Game& g) {
         g.local_view.is_zoomed = false;
         g.controls.buy_menu_open = true;
       }},
  };
  return kChanges;
}

// Two rigs receive identical changes, and one has its record cleared before each refresh. After
// each of three steps per change, every root child must look the same in both, which shows that
// the values the caching rig skipped were not needed.
TEST(HudSent, ItShowsWhatARefreshQueueingEverythingShowsAndQueuesNothingWhenNothingChanged) {
  HudRig cached;
  HudRig every;  // forgets what it queued before each step: every value is queued every step
  const std::vector<HudWidget> widgets = hud_root_children(cached.ui());
  // Widgets are paired by index, so both rigs have to build their root children in the same order;
  // the size check catches a missing or extra one.
  const std::vector<HudWidget> twins = hud_root_children(every.ui());
  ASSERT_EQ(widgets.size(), twins.size());
  int steps = 0;
  for (const auto& [name, change] : changes()) {
    change(cached.game);
    change(every.game);
    for (int i = 0; i < 3; ++i) {
      const std::vector<HudWidget> queued = refresh(cached);
      // Clearing has to come right before the refresh, because each refresh fills the record
      // again.
      every.game.hud.hud_sent.clear();
      const std::vector<HudWidget> queued_by_every = refresh(every);
      if (i == 0) {
        EXPECT_FALSE(queued.empty()) << name << ": the change is queued";
      }
      // The third step must be silent. The second is left unchecked here, so a change may take two
      // refreshes to come to rest.
      if (i == 2) {
        EXPECT_TRUE(queued.empty()) << name << ": " << queued.size() << " messages for no change";
      }
      // Skips the very first step: neither rig has refreshed before it, so the caching one has no
      // earlier refresh to save messages from.
      if (++steps > 1) {
        EXPECT_LT(queued.size(), queued_by_every.size()) << name << ", step " << i;
      }
      for (usize k = 0; k < widgets.size(); ++k)
        ASSERT_EQ(shown(hud_test::look(cached.ui(), widgets[k])), shown(hud_test::look(every.ui(), twins[k])))
            << name << ", step " << i << ", root child " << k;
    }
  }
}

TEST(HudSent, AStepThatSetsTheSameTextsLeavesEveryLayoutValid) {
  HudRig t;
  refresh(t);
  refresh(t);
  // Guards the loop below, which would pass without checking anything if no layout were valid to
  // begin with.
  ASSERT_TRUE(t.at(t.game.hud.health_text).layout_valid);
  std::vector<HudWidget> valid;
  for (const HudWidget widget : hud_root_children(t.ui()))
    if (hud_test::look(t.ui(), widget).layout_valid) valid.push_back(widget);
  auto context = t.e.context();
  t.game.update_hud_content(context);
  // Drained without settling, since settling could make a layout valid again and hide that this
  // step had invalidated it.
  hud_test::drain(t.ui());
  for (const HudWidget widget : valid) EXPECT_TRUE(hud_test::look(t.ui(), widget).layout_valid) << widget.debug();
  // A real change still reaches the line and its copies.
  t.game.player.state.health = game::Hp(42.0f);
  refresh(t);
  EXPECT_EQ(t.text(t.game.hud.health_text), "42");
  // The first member of the map's value lists the copies drawn behind the line; at() throws if the
  // line was not registered.
  for (const HudWidget copy : t.game.hud.hud_text_shadows.at(t.game.hud.health_text).first) EXPECT_EQ(t.text(copy), "42");
}

// A widget changed behind the refresh's back (here the buy menu shown directly) is put right once
// the record is forgotten, as the map capture does after hiding the HUD.
TEST(HudSent, AForgottenRecordQueuesEveryValueAgain) {
  HudRig t;
  refresh(t);
  ASSERT_FALSE(t.at(t.game.hud.buy_menu_panel).visible);
  // Goes straight to the UI and past the record, which therefore still says the panel is hidden.
  hud_send_visibility(t.ui(), t.game.hud.buy_menu_panel, true);
  hud_test::settle(t.ui());
  // The refresh wants the panel hidden, finds that value in the record and queues nothing, so the
  // panel stays on screen.
  refresh(t);
  EXPECT_TRUE(t.at(t.game.hud.buy_menu_panel).visible) << "the refresh believes it hidden";
  t.game.hud.hud_sent.clear();
  refresh(t);
  EXPECT_FALSE(t.at(t.game.hud.buy_menu_panel).visible);
}

}  // namespace
}  // namespace varlen::client
