// The HUD's widget tree: every widget a child of the root canvas at a position computed from the
// screen size when it is built (a new size rebuilds it whole), drawn in the order built.
#include "client/hud/game/hud_build.hpp"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include <fmt/format.h>

#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/hud_values.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/hud/scoreboard.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace hud_build_cpp {

constexpr std::string_view kTarget = "client::ui::hud";
constexpr std::string_view kFontPath = "data/fonts/DejaVuSansMono-Bold.ttf";

using torvu::Color;
using torvu::HorizontalAlignment;
using torvu::Thickness;

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kClear{0, 0, 0, 0};

// The buy menu's items 1..9 by row: caption index, label and price.
struct BuyItem {
  // Picks the caption and its height in buy_menu. Items of one row need not be neighbours in the
  // table, since the menu scans the whole table for each row.
  usize row;
  std::string_view label;
  u32 price;
};
// buy_menu uses the index in this table as the index of the item's box and text, so moving an
// entry moves its widgets' slots as well. Entry 0 keeps the numbering starting at 1 and is not
// drawn. Labels carry their own digit: entry 1 reads "2 BIG_PISTOL" and entry 9 "0 HE".
constexpr std::array<BuyItem, 10> kBuyItems{{
    {0, "", 0},
    {0, "2 BIG_PISTOL", 700},
    {1, "3 SMG", 1250},
    {1, "4 RIFLE", 2700},
    {1, "5 SNIPER", 4750},
    {1, "6 SHOTGUN", 1050},
    {2, "7 FLASH", 200},
    {2, "8 SMOKE", 300},
    {2, "9 MOLOTOV", 400},
    {2, "0 HE", 300},
}};
constexpr std::array<std::string_view, 3> kBuyCaptions{"PISTOLS", "PRIMARY", "GRENADES"};

// Builds into the widget set.
struct Builder {
  // Held by reference: the builder owns nothing and is meant to live for one build_hud_widgets
  // call, which fills these members by position.
  torvu::UserInterface& ui;
  HudWidgetSet& hud;
  // W and H are raw pixels, while scale multiplies the design offsets. At W 1920 and scale 2 the
  // weapon line starts at 1920 - 880 = 1040, so a larger scale moves text away from its edge as
  // well as enlarging it.
  f32 W, H, scale, cx, cy;

  // The one place where lines get both the HUD font and the shadow list; the longer overload ends
  // here too, so a change to how lines are built belongs here.
  HudWidget line(HudTextSpec spec) {
    return build_hud_text(ui, hud.hud_text_shadows, hud.hud_font, std::move(spec));
  }
  // A line at (x, y) in `color` of `font` px (all already scaled), `width` 0 for automatic.
  HudWidget line(glm::vec2 at, f32 width, f32 font, Color color, std::string text, bool visible,
                 std::optional<HorizontalAlignment> align = std::nullopt, bool wrap = false) {
    // text_spec leaves size, wrap and align at their defaults, and this overload then sets all
    // three. Height stays 0, so only the width of a line is ever fixed here.
    HudTextSpec spec = text_spec(at, font, color, std::move(text), visible);
    spec.size = {width, 0.0f};
    spec.wrap = wrap;
    spec.align = align;
    return line(std::move(spec));
  }
  static HudTextSpec text_spec(glm::vec2 at, f32 font, Color color, std::string text, bool visible) {
    HudTextSpec spec;
    spec.text = std::move(text);
    spec.position = at;
    spec.color = color;
    spec.font_size = font;
    spec.visible = visible;
    return spec;
  }
  // Starts hidden by default. The scope bars are the exception and pass true, as they are shown
  // through the canvas that holds them.
  HudWidget box(glm::vec2 at, glm::vec2 size, Color background, bool visible = false) {
    HudBoxSpec spec;
    spec.position = at;
    spec.size = size;
    spec.background = background;
    spec.visible = visible;
    return build_hud_box(ui, spec);
  }
  // A panel without outline sized by its plain text child; `own_font` false: the UI's default.
  std::pair<HudWidget, HudWidget> panel(glm::vec2 at, glm::vec2 size, Color background, Color border,
                                        f32 stroke, Thickness margin, f32 font, Color color, bool own_font,
                                        bool wrap = false) {
    // Named so that the conditional below has two lvalues to choose from and copies neither. Left
    // empty, it passes no font.
    static const std::optional<torvu::Resource<torvu::Font>> kDefaultFont;
    HudTextSpec text_part = text_spec({0.0f, 0.0f}, font, color, "", true);
    text_part.margin = margin;
    text_part.wrap = wrap;
    const HudWidget text = build_hud_plain_text(ui, own_font ? hud.hud_font : kDefaultFont, text_part);
    HudBoxSpec spec;
    spec.position = at;
    spec.size = size;
    spec.background = background;
    spec.foreground = border;
    spec.stroke = stroke;
    // The box takes the finished text as its child, which is why the text is built first. The
    // margin was set on the text, so it is the text that keeps its distance from the border.
    spec.child = text;
    const HudWidget box = build_hud_box(ui, spec);
    return {box, text};
  }

  // Draw order follows build order, so these full-screen boxes must come first or they would cover
  // the HUD lines. Smoke and bomb colours have alpha 0 and need a new colour as well as visibility
  // before they tint the screen.
  void overlays() {
    hud.flash_overlay = box({0, 0}, {W, H}, {0, 0, 0, 255});
    hud.smoke_overlay = box({0, 0}, {W, H}, {115, 115, 120, 0});
    hud.bomb_death_overlay = box({0, 0}, {W, H}, {255, 110, 30, 0});
  }

  // Offsets are counted up from the bottom edge and chosen by hand to interleave with other
  // methods: you_color_text sits at 160 between speed (130) and weight (184), and the chat and
  // voice panels start at 245 and 286. Check those before moving a line.
  void status_lines() {
    hud.health_text = line({30 * scale, H - 100 * scale}, 0, 42 * scale, kWhite, "100", true);
    hud.money_text = line({30 * scale, H - 50 * scale}, 0, 22 * scale, {100, 220, 100, 255}, "$800", true);
    // Right alignment works within the field, so x and width belong together: 440 - 400 and 560 -
    // 520 both leave 40 scale units to the right edge. Change one without the other and the three
    // right-hand lines no longer share an edge.
    hud.weapon_text = line({W - 440 * scale, H - 100 * scale}, 400 * scale, 16 * scale, kWhite, "Rifle", true,
                           HorizontalAlignment::Right);
    hud.ammo_text = line({W - 560 * scale, H - 70 * scale}, 520 * scale, 28 * scale, kWhite, "30 / 90", true,
                         HorizontalAlignment::Right);
    hud.utility_count_text = line({W - 560 * scale, H - 34 * scale}, 520 * scale, 14 * scale,
                                  {200, 200, 200, 255}, "", true, HorizontalAlignment::Right);
    hud.pickup_prompt_text =
        line({cx - 220 * scale, cy + 80 * scale}, 0, 16 * scale, {230, 230, 200, 255}, "", true);
    hud.speed_text = line({30 * scale, H - 130 * scale}, 0, 22 * scale, {180, 220, 255, 255}, "0 m/s", true);
    hud.weight_text = line({30 * scale, H - 184 * scale}, 0, 16 * scale, {220, 200, 140, 255}, "", true);
    // The height share 0.72 is not scaled: at H 1080 the line is at 777.6 whatever the HUD scale.
    hud.spatial_probe_text =
        line({cx - 300 * scale, 0.72f * H}, 0, 22 * scale, {255, 235, 130, 255}, "", false);
    hud.area_callout_text = line({40 * scale, 40 * scale}, 0, 24 * scale, kWhite, "", true);
    // The overlay text is not a child of this box but is placed 10 to the right and 7 below its
    // corner, so the two must be moved and shown together.
    hud.overlay_bg = box({W - 385 * scale, 35 * scale}, {375 * scale, 200 * scale}, {20, 20, 20, 200});
    HudTextSpec overlay = text_spec({W - 375 * scale, 42 * scale}, 12 * scale, {220, 255, 220, 240}, "", false);
    // Uses spec.font_size, which already includes the scale; multiplying again would spread the
    // lines too far.
    overlay.line_space = hud_outlined_line_space(overlay.font_size);
    hud.overlay_text = line(std::move(overlay));
  }

  void round_lines() {
    hud.round_state_text = line({cx - 250 * scale, 15 * scale}, 500 * scale, 20 * scale, kWhite, "WARMUP 15",
                                true, HorizontalAlignment::Center);
    // Red, dash and blue are adjoining fields of 100, 40 and 100 around cx. Red is aligned right
    // and blue left, so a score going from 9 to 10 grows outwards and leaves the dash in place.
    hud.score_red_text = line({cx - 120 * scale, 45 * scale}, 100 * scale, 16 * scale, kWhite, "RED 0", true,
                              HorizontalAlignment::Right);
    hud.score_text = line({cx - 20 * scale, 45 * scale}, 40 * scale, 16 * scale, kWhite, " - ", true,
                          HorizontalAlignment::Center);
    hud.score_blue_text = line({cx + 20 * scale, 45 * scale}, 100 * scale, 16 * scale, kWhite, "0 BLUE", true,
                               HorizontalAlignment::Left);
    // Built from a spec because line spacing is not among the arguments of line(). Its field ends
    // at 450 - 430 = 20 from the right edge.
    HudTextSpec feed = text_spec({W - 450 * scale, 20 * scale}, 20 * scale, kWhite, "", true);
    feed.size = {430 * scale, 0.0f};
    feed.align = HorizontalAlignment::Right;
    feed.line_space = hud_outlined_line_space(feed.font_size);
    hud.kill_feed_text = line(std::move(feed));
    hud.you_color_text = line({30 * scale, H - 160 * scale}, 0, 20 * scale, kWhite, "", false);
    hud.spec_info_text = line({cx - 250 * scale, H - 50 * scale}, 500 * scale, 22 * scale, kWhite, "", false,
                              HorizontalAlignment::Center);
    // The tie order must match panel's return order, box then text; the shared type means the
    // compiler would not catch a swap. The empty size lets the panel follow its text.
    std::tie(hud.voice_speakers_panel, hud.voice_speakers_text) = panel(
        {22 * scale, H - 286 * scale}, {}, {20, 25, 35, 220}, kClear, 0,
        Thickness{10 * scale, 5 * scale, 10 * scale, 5 * scale}, 16 * scale, {120, 235, 140, 255}, true);
    VLOG_INFO(kTarget, "[voice] HUD speaker indicator panel={} text={}", hud.voice_speakers_panel.debug(),
              hud.voice_speakers_text.debug());
  }

  // The scoreboard, all hidden: the refresh shows it, fills it and moves the blue section.
  void scoreboard() {
    // PX and PY centre the panel; x0 and IW are its content column. At 2560 by 1440 with scale 1.5
    // it is 1620 by 990, with PX 470, PY 225, x0 500 and IW 1560.
    const f32 PW = 1080 * scale, PH = 660 * scale, PX = (W - PW) / 2, PY = (H - PH) / 2, x0 = PX + 20 * scale,
              IW = PW - 40 * scale;
    const Color heading{140, 145, 160, 255};
    hud.scoreboard_panel = box({PX, PY}, {PW, PH}, {18, 20, 28, 240});
    // Each half takes PW / 2, so the two meet exactly on the panel's centre line whatever the
    // scale.
    hud.scoreboard_red_half = box({PX, PY}, {PW / 2, 72 * scale}, {180, 60, 55, 235});
    hud.scoreboard_blue_half = box({PX + PW / 2, PY}, {PW / 2, 72 * scale}, {55, 110, 200, 235});
    hud.scoreboard_red_label = line({PX + 28 * scale, PY + 24 * scale}, 0, 22 * scale, kWhite, "RED", false);
    hud.scoreboard_blue_label =
        line({PX + PW - 82 * scale, PY + 24 * scale}, 0, 22 * scale, kWhite, "BLUE", false);
    hud.scoreboard_red_score =
        line({PX + PW / 2 - 72 * scale, PY + 12 * scale}, 0, 42 * scale, kWhite, "0", false);
    hud.scoreboard_blue_score =
        line({PX + PW / 2 + 30 * scale, PY + 12 * scale}, 0, 42 * scale, kWhite, "0", false);
    hud.scoreboard_phase = line({x0, PY + 82 * scale}, IW, 16 * scale, {200, 205, 215, 255}, "", false,
                                HorizontalAlignment::Center);
    hud.scoreboard_red_team_bar = box({x0, PY + 112 * scale}, {4 * scale, 22 * scale}, {215, 80, 75, 255});
    hud.scoreboard_red_team_label =
        line({PX + 32 * scale, PY + 112 * scale}, 0, 18 * scale, {235, 150, 145, 255}, "RED TEAM", false);
    hud.scoreboard_red_col_header =
        line({x0 + 18 * scale, PY + 140 * scale}, 0, 14 * scale, heading, scoreboard::column_header(), false);
    // The bar, label, header and rows of the blue section each lie 248 below their red
    // counterparts. Between the first red row at 162 and this bar at 360 there is room for nine
    // rows of 20.
    hud.scoreboard_blue_team_bar = box({x0, PY + 360 * scale}, {4 * scale, 22 * scale}, {80, 140, 225, 255});
    hud.scoreboard_blue_team_label =
        line({PX + 32 * scale, PY + 360 * scale}, 0, 18 * scale, {150, 185, 235, 255}, "BLUE TEAM", false);
    hud.scoreboard_blue_col_header =
        line({x0 + 18 * scale, PY + 388 * scale}, 0, 14 * scale, heading, scoreboard::column_header(), false);
    // Measured from the panel's bottom with a constant from the scoreboard namespace, so this line
    // follows PH, unlike the sections above, which hang from the top.
    hud.scoreboard_spectators_line = line({x0, PY + PH - scoreboard::kObserversFromBottom * scale}, IW, 14 * scale,
                                          heading, "", false, HorizontalAlignment::Center);
    scoreboard_rows(x0, IW, PY + 162 * scale, false);
    scoreboard_rows(x0, IW, PY + 410 * scale, true);
    // Comes after both row sets, as the tooltip must be drawn over them; its background in turn
    // comes before its text.
    hud.scoreboard_tooltip_bg = box({0, 0}, {10, 20 * scale}, {12, 15, 22, 245});
    hud.scoreboard_tooltip = line({0, 0}, 0, 14 * scale, {235, 235, 240, 255}, "", false);
  }
  // Both teams share this code, with blue choosing the target arrays. All arrays are indexed by
  // the same i, so entry i of each describes one row, and each needs room for kSlots entries.
  void scoreboard_rows(f32 x0, f32 IW, f32 first_y, bool blue) {
    for (usize i = 0; i < scoreboard::kSlots; ++i) {
      // The step equals the row height, so the striped backgrounds join without gaps: rows 0, 1
      // and 2 start at 0, 20 and 40 below first_y.
      const f32 y = first_y + 20 * scale * static_cast<f32>(i);
      (blue ? hud.scoreboard_blue_row_bgs : hud.scoreboard_red_row_bgs)[i] =
          box({x0, y}, {IW, 20 * scale}, i % 2 == 0 ? Color{38, 42, 56, 180} : Color{28, 31, 43, 180});
      (blue ? hud.scoreboard_blue_row_swatches : hud.scoreboard_red_row_swatches)[i] =
          box({x0 + 4 * scale, y + 5 * scale}, {10 * scale, 10 * scale}, kClear);
      (blue ? hud.scoreboard_blue_row_texts : hud.scoreboard_red_row_texts)[i] = build_hud_plain_text(
          ui, hud.hud_font,
          text_spec({x0 + 18 * scale, y + 2 * scale}, 14 * scale, {235, 235, 240, 255}, "", false));
      (blue ? hud.scoreboard_blue_mute_btns : hud.scoreboard_red_mute_btns)[i] = button("MUTE").first;
      (blue ? hud.scoreboard_blue_cheat_btns : hud.scoreboard_red_cheat_btns)[i] = button("CHEAT").first;
      (blue ? hud.scoreboard_blue_toxic_btns : hud.scoreboard_red_toxic_btns)[i] = button("TOXIC").first;
      // Kick keeps both handles, so its caption can be reached later; for the three buttons above
      // the text handle is discarded and the box is all that is kept.
      std::tie((blue ? hud.scoreboard_blue_kick_btns : hud.scoreboard_red_kick_btns)[i],
               (blue ? hud.scoreboard_blue_kick_texts : hud.scoreboard_red_kick_texts)[i]) = button("KICK");
    }
  }
  // A small outlined box with a centred caption; placed by the refresh.
  std::pair<HudWidget, HudWidget> button(std::string caption) {
    HudTextSpec text_part =
        text_spec({0.0f, 0.0f}, 10 * scale, {235, 235, 240, 255}, std::move(caption), true);
    text_part.align = HorizontalAlignment::Center;
    // Matches the box's width; with a width of 0 the field would shrink to the text and centring
    // would have nothing to work with.
    text_part.size = {50 * scale, 0.0f};
    const HudWidget text = build_hud_plain_text(ui, hud.hud_font, text_part);
    HudBoxSpec spec;
    spec.size = {50 * scale, 15 * scale};
    spec.background = {45, 50, 62, 235};
    spec.foreground = Color{120, 130, 150, 255};
    // A raw pixel, so the outline does not thicken with the scale.
    spec.stroke = 1.0f;
    spec.child = text;
    return {build_hud_box(ui, spec), text};
  }

  void buy_menu() {
    // Half of the panel's 480 by 360, which centres it on the screen.
    const f32 bx = cx - 240 * scale, by = cy - 180 * scale;
    hud.buy_menu_panel = box({bx, by}, {480 * scale, 360 * scale}, {20, 25, 35, 245});
    // Its text is wider than the panel: it wraps inside it, and the first caption goes under it.
    hud.buy_menu_title = line({bx + 20 * scale, by + 10 * scale}, 440 * scale, 18 * scale, {255, 200, 50, 255},
                              "BUY MENU $0", false, std::nullopt, true);
    // Distances from the panel's top before scaling. One row uses 18 for the caption and 60 for
    // the box, so row 0 ends at 123 and the next caption at 138 leaves a gap of 15.
    constexpr std::array<f32, 3> kCaptionY{45, 138, 231};
    // Zeroed column counters, one per row; the increment while computing x is what moves the next
    // item to the right.
    std::array<usize, 3> in_row{};
    for (usize row = 0; row < 3; ++row) {
      hud.buy_menu_captions[row] = build_hud_plain_text(
          ui, hud.hud_font,
          text_spec({bx + 20 * scale, by + kCaptionY[row] * scale}, 12 * scale, {150, 150, 150, 255},
                    std::string(kBuyCaptions[row]), false));
      const f32 row_y = by + (kCaptionY[row] + 18) * scale;
      // Starts at 1 to pass over the filler entry, and keeps k as the item's own index rather than
      // its place in the row.
      for (usize k = 1; k < kBuyItems.size(); ++k) {
        if (kBuyItems[k].row != row) continue;
        // The sniper is the third item of row 1, so its column is 2 and x is bx plus 20 + 220 =
        // 240 scale units. A row holds four boxes: the fourth ends at 450 of 480.
        const f32 x = bx + 20 * scale + 110 * scale * static_cast<f32>(in_row[row]++);
        hud.buy_weapon_boxes[k] = box({x, row_y}, {100 * scale, 60 * scale}, {40, 45, 55, 255});
        hud.buy_weapon_texts[k] = build_hud_plain_text(
            ui, hud.hud_font,
            text_spec({x + 8 * scale, row_y + 12 * scale}, 14 * scale, kWhite,
                      fmt::format("{}\n${}", kBuyItems[k].label, kBuyItems[k].price), false));
      }
    }
  }

  void panels_and_notices() {
    // Panel and text are separate root widgets that must be toggled together. The panel comes
    // first so the text is drawn over it, and the text wraps in 512 of the 560 width, 24 in from
    // either side.
    hud.round_summary_panel =
        box({cx - 280 * scale, cy - 130 * scale}, {560 * scale, 250 * scale}, {10, 10, 10, 210});
    hud.round_summary_text = line({cx - 256 * scale, cy - 106 * scale}, 512 * scale, 20 * scale, kWhite, "",
                                  false, HorizontalAlignment::Center, true);
    hud.match_end_panel =
        box({cx - 490 * scale, cy - 260 * scale}, {980 * scale, 480 * scale}, {8, 10, 14, 235});
    hud.match_end_text = line({cx - 466 * scale, cy - 236 * scale}, 932 * scale, 16 * scale,
                              {235, 238, 245, 255}, "", false, HorizontalAlignment::Left);
    hud.map_vote_panel =
        box({cx - 250 * scale, cy + 50 * scale}, {500 * scale, 200 * scale}, {10, 10, 10, 220});
    hud.map_vote_text = line({cx - 230 * scale, cy + 70 * scale}, 460 * scale, 18 * scale, kWhite, "", false);
    // Stored in the widget set like its neighbours. It starts at 80 and the ban line at 130, which
    // leaves 50 for this 36 px line when both are shown.
    hud.halftime_announce_text = line({cx - 400 * scale, 80 * scale}, 800 * scale, 36 * scale,
                                  {255, 220, 80, 255}, "", false, HorizontalAlignment::Center);
    hud.ban_announce_text = line({cx - 400 * scale, 130 * scale}, 800 * scale, 30 * scale, {255, 80, 40, 255},
                                 "", false, HorizontalAlignment::Center);
    // Whatever is built before this call is drawn under the scope's black mask; the chat, console,
    // ready, bomb and progress widgets below are drawn over it.
    scope();
    std::tie(hud.chat_display_panel, hud.chat_display_text) = panel(
        {20 * scale, H - 245 * scale}, {}, {20, 25, 35, 220}, kClear, 0,
        Thickness{10 * scale, 5 * scale, 10 * scale, 5 * scale}, 20 * scale, {255, 255, 255, 230}, false);
    hud.chat_input_text =
        line({30 * scale, H - 30 * scale}, 0, 16 * scale, {255, 255, 100, 255}, "Say: ", false);
    // Fixed in both directions, with wrapped text, so long lines break inside the panel. It ends
    // at 20 + 420 = 440, just above the input line at 448.
    std::tie(hud.console_display_panel, hud.console_display_text) =
        panel({20 * scale, 20 * scale}, {W - 40 * scale, 420 * scale}, {8, 10, 16, 236}, kClear, 0,
              Thickness{10 * scale, 8 * scale, 10 * scale, 8 * scale}, 15 * scale, {190, 255, 190, 235},
              false, true);
    hud.console_input_text =
        line({30 * scale, 448 * scale}, 0, 16 * scale, {255, 255, 140, 255}, "] ", false);
    // Height 0 lets the suggestion list grow with its text, while the width is fixed at 24 in from
    // both screen edges. It is the one panel here with a visible border, 1 raw pixel wide.
    std::tie(hud.console_suggest_panel, hud.console_suggest_text) = panel(
        {24 * scale, 474 * scale}, {W - 48 * scale, 0}, {16, 20, 30, 244}, {60, 90, 130, 255}, 1,
        Thickness{10 * scale, 6 * scale, 10 * scale, 6 * scale}, 15 * scale, {210, 220, 235, 245}, false);
    hud.ready_text = line({cx - 100 * scale, cy + 50 * scale}, 0, 18 * scale, {255, 255, 100, 255},
                          "Press F1 to accept teams", false);
    hud.round_bonus_text =
        line({40 * scale, cy - 100 * scale}, 0, 18 * scale, {150, 255, 150, 255}, "", false);
    hud.bomb_timer_text = line({cx - 300 * scale, 90 * scale}, 600 * scale, 28 * scale, {255, 80, 80, 255},
                               "DEFUSE THE BOMB", false, HorizontalAlignment::Center);
    hud.bomb_team_text =
        line({cx - 60 * scale, 135 * scale}, 0, 14 * scale, {255, 200, 100, 255}, "Planted by RED", false);
    // Plant and defuse use the same place and size, so showing both at once would hide one behind
    // the other. With the 2 unit inset a full fill is 200 - 4 = 196 wide; whatever widens it
    // should stop there.
    hud.plant_progress_bg =
        box({cx - 100 * scale, cy + 80 * scale}, {200 * scale, 16 * scale}, {40, 40, 40, 200});
    hud.plant_progress_fill = fill({cx - 98 * scale, cy + 82 * scale}, 12 * scale, {255, 120, 50, 255});
    hud.defuse_progress_bg =
        box({cx - 100 * scale, cy + 80 * scale}, {200 * scale, 16 * scale}, {40, 40, 40, 200});
    hud.defuse_progress_fill = fill({cx - 98 * scale, cy + 82 * scale}, 12 * scale, {80, 160, 255, 255});
  }

  // A bar's fill: zero width until the refresh widens it.
  HudWidget fill(glm::vec2 at, f32 height, Color color) {
    // Width 0 in the spec may be taken as automatic, the way panel passes empty sizes, so the
    // width is sent once more to pin it at nothing.
    const HudWidget widget = box(at, {0.0f, height}, color);
    hud_send_width(ui, widget, 0.0f);
    return widget;
  }

  // The scope's mask leaves a clear D × D square; raw pixels, not the HUD scale.
  void scope() {
    // The shorter side sets the square, so it fits on tall screens too. At 1280 by 720: d 561.6,
    // top 79.2, left 359.2, gap 5.76 and reach 252.72 - 5.76 = 246.96.
    const f32 d = std::min(W, H) * 0.78f;
    const f32 top = (H - d) / 2, left = (W - d) / 2, gap = std::max(0.008f * H, 4.0f),
              reach = 0.45f * d - gap;
    // Four mask bars followed by four arms. The side bars start at top and are d high, which fits
    // them between the full-width bars. The left arm runs from cx - 0.45 d for reach and so stops
    // at cx - gap; the right one starts at cx + gap, so 2 * gap stays clear.
    const std::array<std::pair<glm::vec2, glm::vec2>, 8> bars{{
        {{0, 0}, {W, top}},
        {{0, top + d}, {W, H - top - d}},
        {{0, top}, {left, d}},
        {{left + d, top}, {W - left - d, d}},
        {{cx - 0.45f * d, cy - 1}, {reach, 2}},
        {{cx + gap, cy - 1}, {reach, 2}},
        {{cx - 1, cy - 0.45f * d}, {2, reach}},
        {{cx - 1, cy + gap}, {2, reach}},
    }};
    // Must have as many entries as bars, since the loop indexes both by i, and must be full before
    // the canvas takes it.
    std::array<HudWidget, 8> children{};
    for (usize i = 0; i < bars.size(); ++i)
      children[i] = box(bars[i].first, bars[i].second, {0, 0, 0, 255}, true);
    hud.scope_overlay = build_hud_canvas(ui, {0, 0}, {W, H}, false, children);
  }
};

}  // namespace hud_build_cpp

// Removes the widgets but cannot empty the lists, as the set is const. build_hud_widgets refills
// hud_handles; the damage handles need resetting by their owner.
void remove_hud_widgets(const HudWidgetSet& hud, torvu::UserInterface& ui) {
  for (const WidgetHandle widget : hud.hud_handles)
    if (!widget.is_none()) remove_widget(ui, widget);
  // This frame's damage arcs are not among the build's widgets.
  for (const WidgetHandle widget : hud.damage_indicator_handles)
    if (!widget.is_none()) remove_widget(ui, widget);
}

// can_select is asked first, so current_weapon() is reached only for a selectable slot. The result
// is null otherwise and points into the inventory when not.
const game::Weapon* selected_weapon(const game::WeaponInventory& weapons) {
  return weapons.can_select(weapons.current_slot) ? &weapons.current_weapon() : nullptr;
}

// The font already registered wins, so the file is read again only while no load has succeeded.
// Failure is a warning and an empty result, and the HUD is still built.
std::optional<torvu::Resource<torvu::Font>> ensure_fallback_font() {
  if (std::optional<torvu::Resource<torvu::Font>> attached = built_in_fallback()) return attached;
  auto font = load_fallback_font(std::string(kFallbackFontPath));
  if (!font) {
    VLOG_WARN(hud_build_cpp::kTarget, "{}", font.error());
    return std::nullopt;
  }
  // Copies the handle into the registry before the return moves it away; the reverse order would
  // register a moved-from font.
  set_built_in_fallback(*font);
  VLOG_INFO(hud_build_cpp::kTarget, "Loaded fallback font: {}", kFallbackFontPath);
  return std::move(*font);
}

// Returns a reference to the set's own member, which stays empty if loading failed; the next call
// then tries again. Callers must not keep it beyond the set.
const std::optional<torvu::Resource<torvu::Font>>& ensure_hud_font(
    HudWidgetSet& hud, const std::optional<torvu::Resource<torvu::Font>>& fallback) {
  using namespace hud_build_cpp;
  if (!hud.hud_font) {
    if (auto font = load_hud_font(std::string(kFontPath))) {
      hud.hud_font = std::move(*font);
      VLOG_INFO(kTarget, "Loaded HUD font: {}", kFontPath);
    } else {
      VLOG_WARN(kTarget, "{}", font.error());
    }
  }
  // Outside the load branch on purpose of order: a font loaded on an earlier call, when no
  // fallback was available, still gets one now.
  if (hud.hud_font && fallback) add_font_fallback(*hud.hud_font, *fallback);
  return hud.hud_font;
}

// Expects the old HUD to be gone already: widgets left on the root are treated as foreign and lose
// their entry in hud_handles, after which remove_hud_widgets would not find them.
void build_hud_widgets(torvu::UserInterface& ui, HudWidgetSet& hud,
                       glm::vec2 screen, f32 scale,
                       const std::function<void(f32 cx, f32 cy, f32 w, f32 h)>& between) {
  using namespace hud_build_cpp;
  VLOG_INFO(kTarget, "Creating HUD...");
  // If the root holds A and B here and A, B, C and D at the end, hud_handles becomes C and D. Root
  // widgets added by the callback are therefore owned by the build too.
  const std::vector<HudWidget> before = hud_root_children(ui);
  const std::unordered_set<HudWidget> existing(before.begin(), before.end());
  // Fallback first, then the HUD font it is attached to, and both before the builder makes text
  // with hud.hud_font.
  ensure_hud_font(hud, ensure_fallback_font());
  Builder build{ui, hud, screen.x, screen.y, scale, screen.x / 2, screen.y / 2};
  build.overlays();
  // Over the veils, under every line.
  if (between) between(build.cx, build.cy, build.W, build.H);
  build.status_lines();
  build.round_lines();
  build.scoreboard();
  build.buy_menu();
  build.panels_and_notices();
  // Drops the handles of the previous build, so the list holds just the widgets made in this one.
  hud.hud_handles.clear();
  for (const HudWidget child : hud_root_children(ui))
    if (!existing.contains(child)) hud.hud_handles.push_back(child);
  VLOG_INFO(kTarget, "HUD created ({} widgets)", hud.hud_handles.size());
}

}  // namespace varlen::client
