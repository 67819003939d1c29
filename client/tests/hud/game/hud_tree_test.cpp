// The HUD's widget tree: where every area sits for the screen size and the HUD scale, what the
// build registers, and the font it is drawn in.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "client/app/game_steps.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/ui/ui_widgets.hpp"
#include "hud/game/hud_support.hpp"

namespace varlen::client {
namespace {

using hud_test::HudRig;
using Level = game::log::Level;

constexpr std::string_view kHudTarget = "client::ui::hud";

// From the build tables: 41 outlined lines of 18 widgets; the three veils, the debug backdrop,
// the voice panel, the scoreboard's panel, halves, team bars and tooltip box with 2 × 10 rows of
// background, swatch, text and four buttons, the buy menu's panel, captions, nine boxes and nine
// texts, the three notice panels, the scope canvas, the chat and two console panels and the two
// bars' four boxes.
constexpr usize kHudLines = 41;
// Adds up to 184. With 41 lines of 18 widgets, 738, that makes 922 top-level widgets, plus one if
// the crosshair was built. A widget added to the build has to be added here too.
constexpr usize kHudOtherWidgets = 3 + 1 + 1 + (6 + 20 * 7) + (1 + 3 + 9 + 9) + 3 + 1 + 3 + 4;

// Allows a twentieth of a pixel on each axis, enough for rounded expectations such as 653.33.
void expect_near_point(glm::vec2 got, glm::vec2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.05f) << what;
  EXPECT_NEAR(got.y, want.y, 0.05f) << what;
}

// At 1920 by 1080 with scale 1 the factor is 1, so the build's reference lengths appear unchanged.
TEST(HudTree, AtFullHdEveryAreaSitsAtItsReferencePlace) {
  HudRig t;
  const auto health = t.at(t.game.hud.health_text);
  expect_near_point(health.position, {30, 980}, "health");
  EXPECT_FLOAT_EQ(health.font_size, 42.0f);
  EXPECT_EQ(health.text, "100");
  EXPECT_TRUE(health.own_font) << "the HUD font";
  const auto ammo = t.at(t.game.hud.ammo_text);
  // The box ends at 1360 + 520 = 1880, and right alignment keeps the text against that edge
  // however long it gets.
  expect_near_point(ammo.position, {1360, 1010}, "ammo");
  EXPECT_FLOAT_EQ(ammo.width, 520.0f);
  EXPECT_EQ(ammo.align, torvu::HorizontalAlignment::Right);
  const auto panel = t.at(t.game.hud.buy_menu_panel);
  // Centred on the screen: 720 + 480 / 2 = 960 and 360 + 360 / 2 = 540.
  expect_near_point(panel.position, {720, 360}, "buy panel");
  EXPECT_FLOAT_EQ(panel.width, 480.0f);
  EXPECT_FLOAT_EQ(panel.height, 360.0f);
  EXPECT_FALSE(panel.visible);
  // Boxes 2 to 5 form the primary row, 110 apart and starting 20 inside the panel's left edge.
  const f32 primary_x[] = {740, 850, 960, 1070};
  for (usize k = 2; k <= 5; ++k) {
    const auto box = t.at(t.game.hud.buy_weapon_boxes[k]);
    expect_near_point(box.position, {primary_x[k - 2], 360 + 156}, "primary box");
    EXPECT_EQ(t.at(t.game.hud.buy_weapon_texts[k]).position, box.position + glm::vec2(8, 12));
  }
  // The number printed on a box is not its index: the box at index 3 reads 4.
  EXPECT_EQ(t.text(t.game.hud.buy_weapon_texts[3]), "4 RIFLE\n$2700");
  // Index 0 holds no widget, so code that walks these arrays has to expect an empty handle.
  EXPECT_TRUE(t.game.hud.buy_weapon_boxes[0].is_none());
  EXPECT_TRUE(t.game.hud.buy_weapon_texts[0].is_none());
  EXPECT_EQ(t.text(t.game.hud.buy_menu_captions[1]), "PRIMARY");
  const auto fill = t.at(t.game.hud.plant_progress_fill);
  expect_near_point(fill.position, {862, 622}, "plant fill");
  EXPECT_FLOAT_EQ(fill.width, 0.0f) << "the fills start empty";
  const auto voice = t.at(t.game.hud.voice_speakers_panel);
  EXPECT_EQ(voice.stroke, 0.0f);
  EXPECT_EQ(voice.children, 1u);
  EXPECT_FALSE(t.at(t.game.hud.console_display_text).own_font) << "the console keeps the UI's font";
  EXPECT_TRUE(t.at(t.game.hud.console_display_text).word_wrap);
  EXPECT_TRUE(t.at(t.game.hud.round_summary_text).word_wrap);
}

TEST(HudTree, LengthsAndFontsFollowTheScreenHeightAndTheClampedSetting) {
  struct Case {
    glm::vec2 screen;
    f32 setting, s;
  };
  // The factor s is the screen height over 1080 times the setting, with the setting held between
  // 0.5 and 2: a setting of 3 gives 2 and one of 0.2 gives 0.5.
  const Case cases[] = {{{1280, 720}, 1.0f, 720.0f / 1080.0f}, {{1920, 1080}, 3.0f, 2.0f}, {{1920, 1080}, 0.2f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    HudRig t(c.screen, c.setting);
    const auto health = t.at(t.game.hud.health_text);
    // Health is placed from the bottom edge, so only its offset scales: at factor 2 it sits at x
    // 60 and y 1080 - 200 = 880.
    expect_near_point(health.position, {30 * c.s, c.screen.y - 100 * c.s}, "health");
    EXPECT_NEAR(health.font_size, 42 * c.s, 1e-3f);
    EXPECT_NEAR(t.at(t.game.hud.ammo_text).width, 520 * c.s, 1e-3f);
  }
  HudRig small({1280, 720});
  expect_near_point(small.at(small.game.hud.health_text).position, {20, 653.33f}, "720p health");
}

TEST(HudTree, TheScopeLeavesASquareOfTheShorterSideClear) {
  // The second screen is taller than wide, which makes its width the shorter side: the clear
  // square is 600 × 0.78 = 468 there and 842.4 at full HD.
  for (const glm::vec2 screen : {glm::vec2(1920, 1080), glm::vec2(600, 1000)}) {
    HudRig t(screen);
    const f32 d = std::min(screen.x, screen.y) * 0.78f;
    const auto scope = t.at(t.game.hud.scope_overlay);
    ASSERT_EQ(scope.children, 8u);
    EXPECT_FALSE(scope.visible);
    std::vector<hud_test::WidgetLook> bars;
    // Children come in build order, and the indices below depend on it: the masks are the first
    // four, the lines of the cross the last four.
    for (const HudWidget child : hud_test::children_of(t.ui(), t.game.hud.scope_overlay)) bars.push_back(t.at(child));
    ASSERT_EQ(bars.size(), 8u);
    // The masks share what the square leaves over. At full HD the top one is (1080 - 842.4) / 2 =
    // 118.8 high and the left one (1920 - 842.4) / 2 = 538.8 wide.
    EXPECT_NEAR(bars[0].height, (screen.y - d) / 2, 0.01f) << "top mask";
    EXPECT_NEAR(bars[2].width, (screen.x - d) / 2, 0.01f) << "left mask";
    EXPECT_NEAR(bars[3].position.x, (screen.x - d) / 2 + d, 0.01f) << "right mask";
    // The gap around the centre grows with the height, 8.64 at 1080, and the minimum of 4 takes
    // over below a height of 500.
    const f32 gap = std::max(0.008f * screen.y, 4.0f);
    EXPECT_NEAR(bars[5].position.x, screen.x / 2 + gap, 0.01f);
    // The line ends 0.45 of the square's side from the centre, short of the mask at 0.5. At full
    // HD its length is 379.08 - 8.64 = 370.44.
    EXPECT_NEAR(bars[5].width, 0.45f * d - gap, 0.01f);
    EXPECT_FLOAT_EQ(bars[5].height, 2.0f);
    EXPECT_EQ(bars[7].background, (torvu::Color{0, 0, 0, 255}));
  }
}

TEST(HudTree, TheHandlesListEveryTopLevelWidgetAndTheLogCountsThem) {
  HudRig t;
  const std::vector<HudWidget> root = hud_root_children(t.ui());
  EXPECT_EQ(t.game.hud.hud_handles, root) << "the UI held nothing before";
  EXPECT_EQ(t.game.hud.hud_text_shadows.size(), kHudLines);
  // The crosshair may have no root widget, so it counts only when it was built.
  const usize crosshair = (t.game.crosshair_view.crosshair.root.is_none() ? 0 : 1);
  EXPECT_EQ(t.game.hud.hud_handles.size(), kHudLines * 18 + kHudOtherWidgets + crosshair);
  for (const HudWidget inside : {t.game.hud.voice_speakers_text, t.game.hud.chat_display_text, t.game.hud.console_display_text,
                                 t.game.hud.console_suggest_text})
    EXPECT_EQ(std::ranges::count(t.game.hud.hud_handles, inside), 0) << "texts inside panels go with their panel";
  const std::vector<std::string> info = t.log.messages(Level::Info, kHudTarget);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.front(), "Creating HUD...");
  EXPECT_EQ(info.back(), "HUD created (" + std::to_string(t.game.hud.hud_handles.size()) + " widgets)");
  EXPECT_TRUE(t.log.contains("Loaded HUD font: data/fonts/DejaVuSansMono-Bold.ttf"));
  EXPECT_TRUE(t.log.contains("[voice] HUD speaker indicator panel="));
}

TEST(HudTree, WithoutTheFontFileTheHudIsBuiltInTheDefaultFontAfterAWarning) {
  // The UI's fallback is one per process: an earlier HUD in this process may have loaded it.
  const bool fallback_before = built_in_fallback().has_value();
  // The last argument skips add_fonts(), so the rig's working directory has no font files.
  HudRig t({1920, 1080}, 1.0f, false);
  EXPECT_FALSE(t.game.hud.hud_font);
  std::vector<std::string> warnings;
  if (!fallback_before) warnings.push_back("Failed to read fallback font data/fonts/DejaVuSans.ttf: cannot open the file");
  warnings.push_back("Failed to read HUD font data/fonts/DejaVuSansMono-Bold.ttf: cannot open the file");
  // Compares the whole list in order, so an extra warning fails as well.
  EXPECT_EQ(t.log.messages(Level::Warn, kHudTarget), warnings);
  EXPECT_FALSE(t.at(t.game.hud.health_text).own_font);
  EXPECT_EQ(t.game.hud.hud_text_shadows.size(), kHudLines);
}

TEST(HudTree, TheTeardownForgetsEveryWidgetAndTheFontSurvives) {
  HudRig t;
  const auto font = t.game.hud.hud_font;
  ASSERT_TRUE(font);
  // Only top-level widgets are listed; their children go with them. The list is walked before
  // forget_hud_widgets() drops the handles.
  for (const HudWidget w : t.game.hud.hud_handles) remove_widget(t.ui(), w);
  forget_hud_widgets(t.game);
  hud_test::settle(t.ui());
  EXPECT_TRUE(t.game.hud.health_text.is_none());
  EXPECT_TRUE(t.game.hud.buy_weapon_boxes[3].is_none());
  EXPECT_TRUE(t.game.hud.buy_menu_captions[0].is_none());
  EXPECT_TRUE(t.game.hud.hud_text_shadows.empty());
  EXPECT_EQ(hud_test::widget_count(t.ui()), 1u) << "only the root is left";
  auto context = t.e.context();
  t.game.create_hud(context);
  // The second build takes over the font kept from the first instead of loading another.
  EXPECT_TRUE(t.game.hud.hud_font == font) << "loaded once";
}

// Each row of the field table the HUD's widget set owns, given a value where the build left it
// at its start; the font is the one row kept.
template <bool Owned, class T>
void fill_hud_row(T& value) {
  constexpr HudWidget kSome(7, 1);
  // Rows of other owners end here at compile time. The branches after it are discarded for them,
  // so their types need not support any of these calls.
  if constexpr (!Owned) {
    return;
  } else if constexpr (std::is_same_v<T, HudWidget>) {
    // Handles the build did set are left alone, so the teardown still has the real widgets to
    // remove.
    if (value.is_none()) value = kSome;
  } else if constexpr (std::is_same_v<T, bool>) {
    value = true;
  } else if constexpr (requires { value.fill(kSome); }) {
    for (HudWidget& widget : value)
      if (widget.is_none()) widget = kSome;
  } else if constexpr (requires { value.push_back(kSome); }) {
    if (value.empty()) value.push_back(kSome);
  } else if constexpr (std::is_same_v<T, HudTextShadows>) {
    if (value.empty()) value[kSome] = {};
  } else if constexpr (std::is_same_v<T, HudSentValues>) {
    // A type that matches no branch stays as the build left it, which is how the font passes
    // through.
    value.text(kSome, "sent");
  }
}

template <bool Owned, class T>
void expect_hud_row_fresh(const T& value, std::string_view name) {
  if constexpr (!Owned) {
    return;
  } else if constexpr (std::is_same_v<T, HudWidget>) {
    EXPECT_TRUE(value.is_none()) << name;
  } else if constexpr (requires(T& row) { row.fill(HudWidget()); }) {
    // Tests fill() on a non-const parameter of its own, because `value` is const here and the
    // check would otherwise fail for every array.
    EXPECT_TRUE(std::ranges::all_of(value, [](HudWidget w) { return w.is_none(); })) << name;
  } else if constexpr (requires { value.empty(); }) {
    EXPECT_TRUE(value.empty()) << name;
  } else if constexpr (requires { value.has_value(); }) {
    // The font's row ends up here, and the expectation is reversed: it must still hold its value.
    EXPECT_TRUE(value.has_value()) << name << " is kept";
  } else {
    // What remains, flags included, must equal a value-initialised object, so false for a bool.
    EXPECT_EQ(value, T{}) << name;
  }
}

TEST(HudTree, TheTeardownStartsEveryRowOfTheWidgetSetAfreshButTheFont) {
  HudRig t;
  const auto font = t.game.hud.hud_font;
  ASSERT_TRUE(font);
  // One damage arc on screen, as a hit leaves it.
  HudBoxSpec arc;
  arc.size = {4, 4};
  arc.visible = true;
  // This box was built after the HUD and is not in hud_handles, so the teardown can find it only
  // through this list.
  t.game.hud.damage_indicator_handles.push_back(build_hud_box(t.ui(), arc));
  // Over the rows of the field table the widget set owns: a field added to it is covered
  // without a line of its own.
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  fill_hud_row<std::string_view(#owner) == "hud">(t.game.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  take_down_hud(t.game, t.ui());
  hud_test::settle(t.ui());
// Includes the same table again under a second definition, so the check visits exactly the rows
// that were filled. The owner's name is compared as text at compile time to choose those belonging
// to `hud`.
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  expect_hud_row_fresh<std::string_view(#owner) == "hud">(t.game.VARLEN_GAME_PATH(owner, name), #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  EXPECT_TRUE(t.game.hud.hud_font == font);
  EXPECT_EQ(hud_test::widget_count(t.ui()), 1u) << "only the root is left, the damage arc too is gone";
}

}  // namespace
}  // namespace varlen::client
