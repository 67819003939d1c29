/*
 * Drives the crosshair refresh through its two flags and checks the widgets and pixels that
 * result. `rebuild` asks for new widgets, `redraw` for a new picture in the existing ones, and
 * both then call the same `refresh_crosshair`. Tests tell the looks apart by `capacity`, the side
 * of the square texture, which grows on a redraw when needed but does not shrink. Redraws need an
 * earlier rebuild with the HUD created.
 */
#include <gtest/gtest.h>

#include "client/hud/crosshair_picture.hpp"
#include "hook_support.hpp"
#include "hook_ui_support.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {
namespace {

using app_test::drain_requests_to;
using app_test::HookRig;

// Even with every part off the picture is not empty: its side is 8, which no other look used here
// has.
CrosshairConfig nothing_on() {
  CrosshairConfig c;
  c.plus = c.x = c.dot = c.ring = c.outline = c.spread_ring = false;
  return c;
}

CrosshairConfig wide_ring() {
  CrosshairConfig c = nothing_on();
  c.ring = true;
  c.ring_radius = 30.0f;  // side 2 × ceil(30.75 + 2) = 66
  return c;
}

struct CrosshairRig : HookRig {
  CrosshairRig() {
    // Without this a rebuild makes no widgets and just drops its flag.
    game.hud.hud_created = true;
    game.game_state = GameState::Playing;
    game.player = PlayerController::local(800);
  }
  void rebuild() {
    game.crosshair_view.crosshair_pending_rebuild = true;
    refresh_crosshair();
  }
  void redraw() {
    game.crosshair_view.crosshair_visual_dirty = true;
    refresh_crosshair();
  }
  // Both steps are needed: the weapon goes into the primary slot, and that slot is then selected.
  void hold(WeaponType weapon) {
    game::WeaponInventory& w = game.player.weapons;
    w.primary = game::Weapon::full(weapon);
    w.current_slot = game::WeaponSlot::Primary;
  }
  // Looked up on each call because growing replaces the texture. A rebuild must have run first.
  const torvu::Texture& texture() { return *game.crosshair_view.crosshair.texture->data_ref(); }
};

// In the editor the edited slot decides and the weapon in hand is ignored; otherwise the weapon
// decides. A slot without an override falls back to the default look. The sides 8, 22 and 66
// differ, so the side alone shows which look was drawn.
TEST(CrosshairRefresh, TheEditorsSlotOrTheWeaponInHandChoosesTheLook) {
  struct Case {
    const char* name;
    GameState state;
    CrosshairSlot editor_slot;
    std::optional<WeaponType> held;  // none: the pistol of a fresh start
    u32 side;
  };
  // The default is the classic plus (22); the pistol's override shows nothing (8) and the
  // rifle's a wide ring (66); the sniper has no override.
  const Case cases[] = {
      {"pistol in hand", GameState::Playing, CrosshairSlot::Default, std::nullopt, 8},
      {"rifle in hand", GameState::Playing, CrosshairSlot::Default, WeaponType::Rifle, 66},
      {"sniper without an override", GameState::Playing, CrosshairSlot::Default, WeaponType::Sniper, 22},
      {"SMG", GameState::Playing, CrosshairSlot::Default, WeaponType::SMG, 22},
      {"editor on the rifle, pistol in hand", GameState::CrosshairEditor, CrosshairSlot::Rifle, std::nullopt, 66},
      {"editor on the sniper", GameState::CrosshairEditor, CrosshairSlot::Sniper, WeaponType::Rifle, 22},
  };
  for (const Case& c : cases) {
    CrosshairRig r;
    r.game.settings.crosshair.pistol = nothing_on();
    r.game.settings.crosshair.rifle = wide_ring();
    r.game.game_state = c.state;
    // Set in every row, but it has to matter only in the editor state.
    r.game.menu.crosshair_editor_slot = c.editor_slot;
    if (c.held) r.hold(*c.held);
    r.rebuild();
    EXPECT_EQ(r.game.crosshair_view.crosshair.capacity, c.side) << c.name;
  }
  // A server's inventory update can empty the selected slot: the default look, no stop.
  CrosshairRig emptied;
  emptied.game.settings.crosshair.rifle = wide_ring();
  emptied.hold(WeaponType::Rifle);
  // The primary slot stays selected but now holds nothing. The rifle's look would give 66, so 22
  // shows that the default was used.
  emptied.game.player.weapons.primary.reset();
  emptied.rebuild();
  EXPECT_EQ(emptied.game.crosshair_view.crosshair.capacity, 22u);
  emptied.redraw();
  EXPECT_FALSE(emptied.game.crosshair_view.crosshair_visual_dirty);
}

TEST(CrosshairRefresh, GrowingSendsTheFourRequestsOnceAndSmallerFramesRedrawInPlace) {
  CrosshairRig r;
  r.game.settings.crosshair.default_.dynamic = DynamicMode::ExpandOnFire;
  r.rebuild();
  // The requests sent while the widgets were built are drained next, so that later drains hold
  // just what a redraw sent.
  const WidgetHandle image = r.game.crosshair_view.crosshair.image;
  ASSERT_FALSE(image.is_none());
  (void)drain_requests_to(r.ui(), image);
  ASSERT_EQ(r.game.crosshair_view.crosshair.capacity, 22u);
  const Res<torvu::Texture> first = *r.game.crosshair_view.crosshair.texture;

  // A full pulse widens the picture by 10 pixels on each side, from 22 to 42. Centred on the 800
  // by 600 screen, its corner lies at (800 - 42) / 2 = 379 and (600 - 42) / 2 = 279.
  r.game.crosshair_view.crosshair_runtime.fire_pulse = 1.0f;
  r.redraw();
  EXPECT_EQ(drain_requests_to(r.ui(), image),
            (std::vector<std::string>{"Texture", "Width(42)", "Height(42)", "DesiredPosition(379,279)"}));
  EXPECT_EQ(r.game.crosshair_view.crosshair.capacity, 42u);
  EXPECT_FALSE(r.game.crosshair_view.crosshair_visual_dirty);
  const Res<torvu::Texture> grown = *r.game.crosshair_view.crosshair.texture;
  EXPECT_NE(grown, first);
  EXPECT_EQ(app_test::image_texture(r.ui(), image), std::optional(grown)) << "the image shows the new texture";

  // Smaller again: the same texture, drawn centred in it, counted as changed once.
  const u64 count = r.texture().modifications_counter;
  // Without the pulse 22 would be enough, but the texture keeps its side of 42. The image
  // therefore needs no new size or position, and no request is sent.
  r.game.crosshair_view.crosshair_runtime.fire_pulse = 0.0f;
  r.redraw();
  EXPECT_TRUE(drain_requests_to(r.ui(), image).empty());
  EXPECT_EQ(*r.game.crosshair_view.crosshair.texture, grown);
  EXPECT_EQ(r.texture().modifications_counter, count + 1);
  // The expected pixels come from the resting look drawn at side 42, not 22, which checks the
  // centring as well.
  const crosshair::LiveValues live = crosshair::live_values(r.game.settings.crosshair.default_, {});
  EXPECT_EQ(r.texture().bytes,
            crosshair::rasterize(r.game.settings.crosshair.default_, live.ring, 42u, 0.0f, 1.0f).pixels);

  // Without the flag nothing is drawn.
  r.refresh_crosshair();
  EXPECT_EQ(r.texture().modifications_counter, count + 1);
}

// Zooming hides the crosshair, and so do the death and free cameras. Following a player keeps it,
// so spectating alone is no reason to hide it.
TEST(CrosshairRefresh, RebuildsReplaceTheWidgetsAndAreHiddenWhenScopedOrInDeathAndFreeCameras) {
  struct Case {
    const char* name;
    bool zoomed;
    SpectatorMode mode;
    bool visible;
  };
  const Case cases[] = {
      {"playing", false, SpectatorMode::None, true},
      {"scoped", true, SpectatorMode::None, false},
      {"death camera", false, SpectatorMode::DeathCam, false},
      {"free roam", false, SpectatorMode::FreeRoam, false},
      {"following a player", false, SpectatorMode::FollowPlayer, true},
  };
  for (const Case& c : cases) {
    CrosshairRig r;
    r.game.local_view.is_zoomed = c.zoomed;
    r.game.spectating.spectator_mode = c.mode;
    r.rebuild();
    app_test::settle_ui(r.ui());
    EXPECT_EQ(app_test::widget_visible(r.ui(), r.game.crosshair_view.crosshair.root), c.visible) << c.name;
  }

  CrosshairRig r;
  // An unrelated handle stands first in the list, so the test also sees that a rebuild leaves
  // other entries and their positions alone.
  r.game.hud.hud_handles = {WidgetHandle{}};
  r.rebuild();
  // A copy, because the rebuild below overwrites the handles in the game.
  const CrosshairWidgets old = r.game.crosshair_view.crosshair;
  EXPECT_EQ(r.game.hud.hud_handles, (std::vector<WidgetHandle>{WidgetHandle{}, old.image, old.root}));
  app_test::settle_ui(r.ui());
  // With both flags set, one refresh has to clear both; a redraw flag left standing would draw the
  // new picture a second time.
  r.game.crosshair_view.crosshair_visual_dirty = true;
  r.rebuild();
  EXPECT_FALSE(r.game.crosshair_view.crosshair_pending_rebuild);
  EXPECT_FALSE(r.game.crosshair_view.crosshair_visual_dirty) << "the new widgets show the current values";
  // The canvas stays, and with it its place among the widgets; a new picture takes the old one's.
  EXPECT_EQ(r.game.crosshair_view.crosshair.root, old.root);
  EXPECT_NE(r.game.crosshair_view.crosshair.image, old.image);
  EXPECT_EQ(r.game.hud.hud_handles,
            (std::vector<WidgetHandle>{WidgetHandle{}, r.game.crosshair_view.crosshair.image, old.root}));
  app_test::settle_ui(r.ui());
  EXPECT_FALSE(app_test::widget_alive(r.ui(), old.image));
  EXPECT_TRUE(app_test::widget_alive(r.ui(), old.root));
  EXPECT_TRUE(app_test::widget_alive(r.ui(), r.game.crosshair_view.crosshair.image));
  EXPECT_EQ(app_test::widget_parent(r.ui(), r.game.crosshair_view.crosshair.image), old.root);
}

// The rebuild request is dropped, not kept for later, so it has to be made again once the HUD
// exists. The redraw flag survives until there is an image.
TEST(CrosshairRefresh, BeforeTheHudARebuildOnlyClearsItsFlagAndARedrawWaits) {
  CrosshairRig r;
  r.game.hud.hud_created = false;
  r.game.crosshair_view.crosshair_pending_rebuild = true;
  r.game.crosshair_view.crosshair_visual_dirty = true;
  r.refresh_crosshair();
  EXPECT_FALSE(r.game.crosshair_view.crosshair_pending_rebuild);
  EXPECT_TRUE(r.game.crosshair_view.crosshair_visual_dirty);
  EXPECT_TRUE(r.game.crosshair_view.crosshair.image.is_none());
  EXPECT_TRUE(r.game.hud.hud_handles.empty());
  r.refresh_crosshair();
  EXPECT_TRUE(r.game.crosshair_view.crosshair_visual_dirty) << "no image to draw into yet";
}

TEST(CrosshairRefresh, NoLookOrSpreadGrowsThePictureBeyondTheScreen) {
  CrosshairRig r;
  // A reference into the settings, so the rebuild sees these values.
  CrosshairConfig& look = r.game.settings.crosshair.default_;
  // Each value is bad in its own way: the arm is finite but far too long, the gap is not a number,
  // and the radius is infinite. The first is cut to its limit, the other two fall back to built-in
  // values. The arms then reach 33, beyond the ring's 16, and decide the side.
  look.arm_length = 1e9f;
  look.gap = std::numeric_limits<f32>::quiet_NaN();
  look.ring_radius = std::numeric_limits<f32>::infinity();
  look.ring = true;
  r.rebuild();
  // Arm 30 (the editor's longest), the gap and the ring radius the built-in values 3 and 16:
  // ⌈1 + 33 + 2⌉ = 36.
  EXPECT_EQ(r.game.crosshair_view.crosshair.capacity, 2u * 36u) << "the look bounded to the editor's ranges";
  // A dev server's spread tunables can make the ring any size: the picture stops at the screen.
  r.game.crosshair_view.crosshair_runtime.spread_ring_radius_px = 1e9f;
  r.redraw();
  // The limit is the longer side of the 800 by 600 screen. The texture is square with four bytes
  // per pixel, so its memory is bounded too.
  EXPECT_EQ(r.game.crosshair_view.crosshair.capacity, 800u);
  EXPECT_EQ(r.texture().bytes.size(), usize{800} * 800 * 4);
  // Converting infinity to an integer is undefined in C++, so the limit has to apply while the
  // size is still a float.
  r.game.crosshair_view.crosshair_runtime.spread_ring_radius_px = std::numeric_limits<f32>::infinity();
  r.redraw();
  EXPECT_EQ(r.game.crosshair_view.crosshair.capacity, 800u);
}

}  // namespace
}  // namespace varlen::client
