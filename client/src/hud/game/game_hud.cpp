// The HUD's widget tree: every widget a child of the root canvas at a position computed from the
// screen size when it is built (a new size rebuilds it whole), drawn in the order built.
#include "client/hud/game/game_hud.hpp"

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

namespace game_hud_cpp {

constexpr std::string_view kTarget = "client::ui::hud";
constexpr std::string_view kFontPath = "data/fonts/DejaVuSansMono-Bold.ttf";

using torvu::Color;
using torvu::HorizontalAlignment;
using torvu::Thickness;

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kClear{0, 0, 0, 0};

// The buy menu's items 1..9 by row: caption index, label and price.
struct BuyItem {
  // Indexes kBuyCaptions and the caption heights in buy_menu, which draws rows 0 to 2; an item
  // with a higher row would get no box.
  usize row;
  std::string_view label;
  u32 price;
};
// The position k here is also the index into buy_weapon_boxes and buy_weapon_texts. Entry 0 is
// filler that buy_menu skips by starting at 1. The digit in a label is plain text, one above its
// index: entry 3 reads "4 RIFLE", and entry 9 wraps round to "0 HE".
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

// Builds into the widget set; the half-time line is the one widget it makes for another group.
struct Builder {
  // References, so the UI, the widget set and the half-time handle must outlive the builder. It is
  // filled as an aggregate in build_hud_widgets, so reordering these members means reordering that
  // initialiser.
  torvu::UserInterface& ui;
  HudWidgetSet& hud;
  WidgetHandle& halftime_announce_text;
  // Screen size in pixels, the HUD scale and the screen centre. Positions hang a scaled offset on
  // an edge or on the centre: with H 1080 and s 1.5, the health line sits at 1080 - 150 = 930.
  f32 W, H, s, cx, cy;

  // This route also hands over hud_text_shadows. Captions inside buttons and panels, scoreboard
  // rows and buy menu items call build_hud_plain_text instead, which gets no shadow list.
  HudWidget line(HudTextSpec spec) {
    return build_hud_text(ui, hud.hud_text_shadows, hud.hud_font, std::move(spec));
  }
  // A line at (x, y) in `color` of `font` px (all already scaled), `width` 0 for automatic.
  HudWidget line(glm::vec2 at, f32 width, f32 font, Color color, std::string text, bool visible,
                 std::optional<HorizontalAlignment> align = std::nullopt, bool wrap = false) {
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
  // Hidden unless told otherwise, so a box added here stays unseen until something shows it.
  HudWidget box(glm::vec2 at, glm::vec2 size, Color background, bool visible = false) {
    HudBoxSpec spec;
    spec.position = at;
    spec.size = size;
    spec.background = background;
    spec.visible = visible;
    return build_hud_box(ui, spec);
  }
  // A panel without outline sized by its plain text child; `own_font` false: the UI's default.
  std::pair<HudWidget, HudWidget> panel(glm::vec2 at, glm::vec2 size, Color background, Color border, f32 stroke,
                                        Thickness margin, f32 font, Color color, bool own_font, bool wrap = false) {
    // An empty optional stands for "no font of our own". As a named object it lets the conditional
    // below pick between two existing optionals without copying a font handle.
    static const std::optional<torvu::Resource<torvu::Font>> kDefaultFont;
    HudTextSpec text_part = text_spec({0.0f, 0.0f}, font, color, "", true);
    text_part.margin = margin;
    text_part.wrap = wrap;
    // The text has to exist before the box, which takes it as its child.
    const HudWidget text = build_hud_plain_text(ui, own_font ? hud.hud_font : kDefaultFont, text_part);
    HudBoxSpec spec;
    spec.position = at;
    spec.size = size;
    spec.background = background;
    spec.foreground = border;
    spec.stroke = stroke;
    spec.child = text;
    const HudWidget box = build_hud_box(ui, spec);
    return {box, text};
  }

  // Built before everything else so that all later widgets are drawn above these veils. The smoke
  // and bomb veils start with alpha 0: making them visible shows nothing until their colour is
  // changed too.
  void overlays() {
    hud.flash_overlay = box({0, 0}, {W, H}, {0, 0, 0, 255});
    hud.smoke_overlay = box({0, 0}, {W, H}, {115, 115, 120, 0});
    hud.bomb_death_overlay = box({0, 0}, {W, H}, {255, 110, 30, 0});
  }

  // The left column is stacked from the bottom edge by hand: money at 50, health at 100, speed at
  // 130, weight at 184, with you_color_text from round_lines at 160 in between. No layout keeps
  // them apart, so a new or larger line needs a free offset.
  void status_lines() {
    hud.health_text = line({30 * s, H - 100 * s}, 0, 42 * s, kWhite, "100", true);
    hud.money_text = line({30 * s, H - 50 * s}, 0, 22 * s, {100, 220, 100, 255}, "$800", true);
    // For a right-aligned line, x is the left edge of its field. This one starts 440 s from the
    // right edge and is 400 s wide, so its text ends 40 s from it; the ammo and utility lines end
    // there too (560 - 520).
    hud.weapon_text = line({W - 440 * s, H - 100 * s}, 400 * s, 16 * s, kWhite, "Rifle", true, HorizontalAlignment::Right);
    hud.ammo_text = line({W - 560 * s, H - 70 * s}, 520 * s, 28 * s, kWhite, "30 / 90", true, HorizontalAlignment::Right);
    hud.utility_count_text =
        line({W - 560 * s, H - 34 * s}, 520 * s, 14 * s, {200, 200, 200, 255}, "", true, HorizontalAlignment::Right);
    hud.pickup_prompt_text = line({cx - 220 * s, cy + 80 * s}, 0, 16 * s, {230, 230, 200, 255}, "", true);
    hud.speed_text = line({30 * s, H - 130 * s}, 0, 22 * s, {180, 220, 255, 255}, "0 m/s", true);
    hud.weight_text = line({30 * s, H - 184 * s}, 0, 16 * s, {220, 200, 140, 255}, "", true);
    // A share of the height, without s, so the line keeps its relative place at any HUD scale.
    hud.spatial_probe_text = line({cx - 300 * s, 0.72f * H}, 0, 22 * s, {255, 235, 130, 255}, "", false);
    hud.area_callout_text = line({40 * s, 40 * s}, 0, 24 * s, kWhite, "", true);
    hud.overlay_bg = box({W - 385 * s, 35 * s}, {375 * s, 200 * s}, {20, 20, 20, 200});
    HudTextSpec overlay = text_spec({W - 375 * s, 42 * s}, 12 * s, {220, 255, 220, 240}, "", false);
    // Derived from the font size already scaled by text_spec, so it must follow that call.
    overlay.line_space = hud_outlined_line_space(overlay.font_size);
    hud.overlay_text = line(std::move(overlay));
  }

  void round_lines() {
    hud.round_state_text =
        line({cx - 250 * s, 15 * s}, 500 * s, 20 * s, kWhite, "WARMUP 15", true, HorizontalAlignment::Center);
    // The three score fields touch: red covers cx - 120 s to cx - 20 s, the dash the next 40 s,
    // blue the 100 s after that. Aligning red right and blue left keeps both scores against the
    // dash as they grow longer.
    hud.score_red_text = line({cx - 120 * s, 45 * s}, 100 * s, 16 * s, kWhite, "RED 0", true, HorizontalAlignment::Right);
    hud.score_text = line({cx - 20 * s, 45 * s}, 40 * s, 16 * s, kWhite, " - ", true, HorizontalAlignment::Center);
    hud.score_blue_text = line({cx + 20 * s, 45 * s}, 100 * s, 16 * s, kWhite, "0 BLUE", true, HorizontalAlignment::Left);
    // Filled in by hand because the longer line() overload has no parameter for line spacing.
    HudTextSpec feed = text_spec({W - 450 * s, 20 * s}, 20 * s, kWhite, "", true);
    feed.size = {430 * s, 0.0f};
    feed.align = HorizontalAlignment::Right;
    feed.line_space = hud_outlined_line_space(feed.font_size);
    hud.kill_feed_text = line(std::move(feed));
    hud.you_color_text = line({30 * s, H - 160 * s}, 0, 20 * s, kWhite, "", false);
    hud.spec_info_text =
        line({cx - 250 * s, H - 50 * s}, 500 * s, 22 * s, kWhite, "", false, HorizontalAlignment::Center);
    // panel returns the box first and the text second. Both have the same type, so swapping the
    // names in the tie would compile and put each handle in the other's place.
    std::tie(hud.voice_speakers_panel, hud.voice_speakers_text) =
        panel({22 * s, H - 286 * s}, {}, {20, 25, 35, 220}, kClear, 0, Thickness{10 * s, 5 * s, 10 * s, 5 * s}, 16 * s,
              {120, 235, 140, 255}, true);
    VLOG_INFO(kTarget, "[voice] HUD speaker indicator panel={} text={}", hud.voice_speakers_panel.debug(),
              hud.voice_speakers_text.debug());
  }

  // The scoreboard, all hidden: the refresh shows it, fills it and moves the blue section.
  void scoreboard() {
    // The panel is centred and all else hangs on it. At 1920 by 1080 with s 1: PX 420, PY 210, x0
    // 440 and IW 1040, which leaves a 20 px margin on either side.
    const f32 PW = 1080 * s, PH = 660 * s, PX = (W - PW) / 2, PY = (H - PH) / 2, x0 = PX + 20 * s, IW = PW - 40 * s;
    const Color heading{140, 145, 160, 255};
    hud.scoreboard_panel = box({PX, PY}, {PW, PH}, {18, 20, 28, 240});
    hud.scoreboard_red_half = box({PX, PY}, {PW / 2, 72 * s}, {180, 60, 55, 235});
    hud.scoreboard_blue_half = box({PX + PW / 2, PY}, {PW / 2, 72 * s}, {55, 110, 200, 235});
    hud.scoreboard_red_label = line({PX + 28 * s, PY + 24 * s}, 0, 22 * s, kWhite, "RED", false);
    hud.scoreboard_blue_label = line({PX + PW - 82 * s, PY + 24 * s}, 0, 22 * s, kWhite, "BLUE", false);
    hud.scoreboard_red_score = line({PX + PW / 2 - 72 * s, PY + 12 * s}, 0, 42 * s, kWhite, "0", false);
    hud.scoreboard_blue_score = line({PX + PW / 2 + 30 * s, PY + 12 * s}, 0, 42 * s, kWhite, "0", false);
    hud.scoreboard_phase =
        line({x0, PY + 82 * s}, IW, 16 * s, {200, 205, 215, 255}, "", false, HorizontalAlignment::Center);
    hud.scoreboard_red_team_bar = box({x0, PY + 112 * s}, {4 * s, 22 * s}, {215, 80, 75, 255});
    hud.scoreboard_red_team_label = line({PX + 32 * s, PY + 112 * s}, 0, 18 * s, {235, 150, 145, 255}, "RED TEAM", false);
    hud.scoreboard_red_col_header =
        line({x0 + 18 * s, PY + 140 * s}, 0, 14 * s, heading, scoreboard::column_header(), false);
    // The blue section repeats the red one 248 s lower: 360 - 112, 388 - 140 and, for the rows,
    // 410 - 162. Change one of these offsets and the others must follow, or its parts drift apart.
    hud.scoreboard_blue_team_bar = box({x0, PY + 360 * s}, {4 * s, 22 * s}, {80, 140, 225, 255});
    hud.scoreboard_blue_team_label =
        line({PX + 32 * s, PY + 360 * s}, 0, 18 * s, {150, 185, 235, 255}, "BLUE TEAM", false);
    hud.scoreboard_blue_col_header =
        line({x0 + 18 * s, PY + 388 * s}, 0, 14 * s, heading, scoreboard::column_header(), false);
    hud.scoreboard_spectators_line = line({x0, PY + PH - scoreboard::kObserversFromBottom * s}, IW, 14 * s, heading,
                                          "", false, HorizontalAlignment::Center);
    scoreboard_rows(x0, IW, PY + 162 * s, false);
    scoreboard_rows(x0, IW, PY + 410 * s, true);
    // Built after the rows so that the tooltip is drawn over them.
    hud.scoreboard_tooltip_bg = box({0, 0}, {10, 20 * s}, {12, 15, 22, 245});
    hud.scoreboard_tooltip = line({0, 0}, 0, 14 * s, {235, 235, 240, 255}, "", false);
  }
  // Fills one team's parallel arrays: index i names the same row in all of them, so each must hold
  // at least kSlots entries.
  void scoreboard_rows(f32 x0, f32 IW, f32 first_y, bool blue) {
    for (usize i = 0; i < scoreboard::kSlots; ++i) {
      // Rows are 20 s high with no gap, so row 3 starts 60 s below first_y.
      const f32 y = first_y + 20 * s * static_cast<f32>(i);
      (blue ? hud.scoreboard_blue_row_bgs : hud.scoreboard_red_row_bgs)[i] =
          box({x0, y}, {IW, 20 * s}, i % 2 == 0 ? Color{38, 42, 56, 180} : Color{28, 31, 43, 180});
      (blue ? hud.scoreboard_blue_row_swatches : hud.scoreboard_red_row_swatches)[i] =
          box({x0 + 4 * s, y + 5 * s}, {10 * s, 10 * s}, kClear);
      (blue ? hud.scoreboard_blue_row_texts : hud.scoreboard_red_row_texts)[i] = build_hud_plain_text(
          ui, hud.hud_font, text_spec({x0 + 18 * s, y + 2 * s}, 14 * s, {235, 235, 240, 255}, "", false));
      (blue ? hud.scoreboard_blue_mute_btns : hud.scoreboard_red_mute_btns)[i] = button("MUTE").first;
      (blue ? hud.scoreboard_blue_cheat_btns : hud.scoreboard_red_cheat_btns)[i] = button("CHEAT").first;
      (blue ? hud.scoreboard_blue_toxic_btns : hud.scoreboard_red_toxic_btns)[i] = button("TOXIC").first;
      // The kick button is the one whose caption handle is kept; the other three drop theirs
      // through .first, and the caption lives on as the box's child.
      std::tie((blue ? hud.scoreboard_blue_kick_btns : hud.scoreboard_red_kick_btns)[i],
               (blue ? hud.scoreboard_blue_kick_texts : hud.scoreboard_red_kick_texts)[i]) = button("KICK");
    }
  }
  // A small outlined box with a centred caption; placed by the refresh.
  std::pair<HudWidget, HudWidget> button(std::string caption) {
    // The caption is given the full 50 s width of the box, so that centring it in its own field
    // centres it in the button.
    HudTextSpec text_part = text_spec({0.0f, 0.0f}, 10 * s, {235, 235, 240, 255}, std::move(caption), true);
    text_part.align = HorizontalAlignment::Center;
    text_part.size = {50 * s, 0.0f};
    const HudWidget text = build_hud_plain_text(ui, hud.hud_font, text_part);
    HudBoxSpec spec;
    spec.size = {50 * s, 15 * s};
    spec.background = {45, 50, 62, 235};
    spec.foreground = Color{120, 130, 150, 255};
    spec.stroke = 1.0f;
    spec.child = text;
    return {build_hud_box(ui, spec), text};
  }

  void buy_menu() {
    const f32 bx = cx - 240 * s, by = cy - 180 * s;
    hud.buy_menu_panel = box({bx, by}, {480 * s, 360 * s}, {20, 25, 35, 245});
    // Its text is wider than the panel: it wraps inside it, and the first caption goes under it.
    hud.buy_menu_title = line({bx + 20 * s, by + 10 * s}, 440 * s, 18 * s, {255, 200, 50, 255}, "BUY MENU $0", false,
                              std::nullopt, true);
    // Unscaled offsets from the panel's top, 93 apart: a caption takes 18, a box 60, and 15 stays
    // free. The last row ends at 231 + 18 + 60 = 309, inside the panel's 360.
    constexpr std::array<f32, 3> kCaptionY{45, 138, 231};
    // Counts the boxes already placed in each row, which gives the next one its column.
    std::array<usize, 3> in_row{};
    for (usize row = 0; row < 3; ++row) {
      hud.buy_menu_captions[row] = build_hud_plain_text(
          ui, hud.hud_font,
          text_spec({bx + 20 * s, by + kCaptionY[row] * s}, 12 * s, {150, 150, 150, 255},
                    std::string(kBuyCaptions[row]), false));
      const f32 row_y = by + (kCaptionY[row] + 18) * s;
      for (usize k = 1; k < kBuyItems.size(); ++k) {
        if (kBuyItems[k].row != row) continue;
        // Columns are 110 s apart. The four items of row 1 reach 20 + 330 + 100 = 450 of the
        // panel's 480; a fifth would end at 560, outside it.
        const f32 x = bx + 20 * s + 110 * s * static_cast<f32>(in_row[row]++);
        hud.buy_weapon_boxes[k] = box({x, row_y}, {100 * s, 60 * s}, {40, 45, 55, 255});
        hud.buy_weapon_texts[k] = build_hud_plain_text(
            ui, hud.hud_font,
            text_spec({x + 8 * s, row_y + 12 * s}, 14 * s, kWhite,
                      fmt::format("{}\n${}", kBuyItems[k].label, kBuyItems[k].price), false));
      }
    }
  }

  void panels_and_notices() {
    // The text is a sibling of this box, not its child, so the two are shown and hidden
    // separately. The text is inset by 24 s: 280 - 256 on the left, and 512 wide in 560. The
    // match-end pair uses the same inset.
    hud.round_summary_panel = box({cx - 280 * s, cy - 130 * s}, {560 * s, 250 * s}, {10, 10, 10, 210});
    hud.round_summary_text = line({cx - 256 * s, cy - 106 * s}, 512 * s, 20 * s, kWhite, "", false,
                                   HorizontalAlignment::Center, true);
    hud.match_end_panel = box({cx - 490 * s, cy - 260 * s}, {980 * s, 480 * s}, {8, 10, 14, 235});
    hud.match_end_text =
        line({cx - 466 * s, cy - 236 * s}, 932 * s, 16 * s, {235, 238, 245, 255}, "", false, HorizontalAlignment::Left);
    hud.map_vote_panel = box({cx - 250 * s, cy + 50 * s}, {500 * s, 200 * s}, {10, 10, 10, 220});
    hud.map_vote_text = line({cx - 230 * s, cy + 70 * s}, 460 * s, 18 * s, kWhite, "", false);
    // The handle goes to another group, but the widget is still one of the build's root children,
    // so it lands in hud_handles and is removed with the rest.
    halftime_announce_text =
        line({cx - 400 * s, 80 * s}, 800 * s, 36 * s, {255, 220, 80, 255}, "", false, HorizontalAlignment::Center);
    hud.ban_announce_text =
        line({cx - 400 * s, 130 * s}, 800 * s, 30 * s, {255, 80, 40, 255}, "", false, HorizontalAlignment::Center);
    // Its place in the order counts: the scope covers what was built above, while chat, console,
    // bomb lines and progress bars come later and stay on top.
    scope();
    std::tie(hud.chat_display_panel, hud.chat_display_text) =
        panel({20 * s, H - 245 * s}, {}, {20, 25, 35, 220}, kClear, 0, Thickness{10 * s, 5 * s, 10 * s, 5 * s}, 20 * s,
              {255, 255, 255, 230}, false);
    hud.chat_input_text = line({30 * s, H - 30 * s}, 0, 16 * s, {255, 255, 100, 255}, "Say: ", false);
    // The console stacks downwards: this panel spans 20 s to 440 s, the input line starts at 448 s
    // and the suggestions at 474 s. A taller panel would run into both.
    std::tie(hud.console_display_panel, hud.console_display_text) =
        panel({20 * s, 20 * s}, {W - 40 * s, 420 * s}, {8, 10, 16, 236}, kClear, 0, Thickness{10 * s, 8 * s, 10 * s, 8 * s},
              15 * s, {190, 255, 190, 235}, false, true);
    hud.console_input_text = line({30 * s, 448 * s}, 0, 16 * s, {255, 255, 140, 255}, "] ", false);
    std::tie(hud.console_suggest_panel, hud.console_suggest_text) =
        panel({24 * s, 474 * s}, {W - 48 * s, 0}, {16, 20, 30, 244}, {60, 90, 130, 255}, 1,
              Thickness{10 * s, 6 * s, 10 * s, 6 * s}, 15 * s, {210, 220, 235, 245}, false);
    hud.ready_text =
        line({cx - 100 * s, cy + 50 * s}, 0, 18 * s, {255, 255, 100, 255}, "Press F1 to accept teams", false);
    hud.round_bonus_text = line({40 * s, cy - 100 * s}, 0, 18 * s, {150, 255, 150, 255}, "", false);
    hud.bomb_timer_text = line({cx - 300 * s, 90 * s}, 600 * s, 28 * s, {255, 80, 80, 255}, "DEFUSE THE BOMB", false,
                                HorizontalAlignment::Center);
    hud.bomb_team_text = line({cx - 60 * s, 135 * s}, 0, 14 * s, {255, 200, 100, 255}, "Planted by RED", false);
    // The plant and defuse bars share one rectangle, so they suit being shown one at a time. A
    // fill starts 2 s inside its background, which leaves it 196 s by 12 s when full.
    hud.plant_progress_bg = box({cx - 100 * s, cy + 80 * s}, {200 * s, 16 * s}, {40, 40, 40, 200});
    hud.plant_progress_fill = fill({cx - 98 * s, cy + 82 * s}, 12 * s, {255, 120, 50, 255});
    hud.defuse_progress_bg = box({cx - 100 * s, cy + 80 * s}, {200 * s, 16 * s}, {40, 40, 40, 200});
    hud.defuse_progress_fill = fill({cx - 98 * s, cy + 82 * s}, 12 * s, {80, 160, 255, 255});
  }

  // A bar's fill: zero width until the refresh widens it.
  HudWidget fill(glm::vec2 at, f32 height, Color color) {
    // A zero in a spec's size can mean automatic, as panel uses it, so the zero width is also sent
    // explicitly.
    const HudWidget widget = box(at, {0.0f, height}, color);
    hud_send_width(ui, widget, 0.0f);
    return widget;
  }

  // The scope's mask leaves a clear D × D square; raw pixels, not the HUD scale.
  void scope() {
    // At 1920 by 1080: d 842.4, top 118.8, left 538.8, gap 8.64 and reach 379.08 - 8.64 = 370.44.
    // Below a height of 500 the gap stays at 4 pixels.
    const f32 d = std::min(W, H) * 0.78f;
    const f32 top = (H - d) / 2, left = (W - d) / 2, gap = std::max(0.008f * H, 4.0f), reach = 0.45f * d - gap;
    // First the mask: the top and bottom bars span the full width and the side bars fill the
    // height d between them, so none overlap. Then four arms 2 pixels thick, from 0.45 d out to
    // gap short of the centre, which leaves the aiming point open.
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
    std::array<HudWidget, 8> children{};
    for (usize i = 0; i < bars.size(); ++i) children[i] = box(bars[i].first, bars[i].second, {0, 0, 0, 255}, true);
    hud.scope_overlay = build_hud_canvas(ui, {0, 0}, {W, H}, false, children);
  }
};

}  // namespace game_hud_cpp

// The set is const here, so its lists still name the removed widgets afterwards and must be
// refilled or cleared before they are used again.
void remove_hud_widgets(const HudWidgetSet& hud, torvu::UserInterface& ui) {
  for (const WidgetHandle widget : hud.hud_handles)
    if (!widget.is_none()) remove_widget(ui, widget);
  // This frame's damage arcs are not among the build's widgets.
  for (const WidgetHandle widget : hud.damage_indicator_handles)
    if (!widget.is_none()) remove_widget(ui, widget);
}

// Null when the current slot cannot be selected, so test it before use. The pointer refers to the
// inventory's own weapon and should not be kept beyond it.
const game::Weapon* selected_weapon(const game::WeaponInventory& weapons) {
  return weapons.can_select(weapons.current_slot) ? &weapons.current_weapon() : nullptr;
}

// Once a load has succeeded, later calls return the registered font. A failed load registers
// nothing, so the next call tries the file again.
std::optional<torvu::Resource<torvu::Font>> ensure_fallback_font() {
  if (std::optional<torvu::Resource<torvu::Font>> attached = built_in_fallback()) return attached;
  auto font = load_fallback_font(std::string(kFallbackFontPath));
  if (!font) {
    VLOG_WARN(game_hud_cpp::kTarget, "{}", font.error());
    return std::nullopt;
  }
  // Register first: the return below moves the font out of this local.
  set_built_in_fallback(*font);
  VLOG_INFO(game_hud_cpp::kTarget, "Loaded fallback font: {}", kFallbackFontPath);
  return std::move(*font);
}

const std::optional<torvu::Resource<torvu::Font>>& ensure_hud_font(
    HudWidgetSet& hud, const std::optional<torvu::Resource<torvu::Font>>& fallback) {
  using namespace game_hud_cpp;
  if (!hud.hud_font) {
    if (auto font = load_hud_font(std::string(kFontPath))) {
      hud.hud_font = std::move(*font);
      VLOG_INFO(kTarget, "Loaded HUD font: {}", kFontPath);
    } else {
      VLOG_WARN(kTarget, "{}", font.error());
    }
  }
  // Runs on each call, not just after a load, so a fallback that turns up later still reaches a
  // HUD font loaded earlier.
  if (hud.hud_font && fallback) add_font_fallback(*hud.hud_font, *fallback);
  return hud.hud_font;
}

// Does not remove a previous HUD. Its widgets would be counted as existing and fall out of
// hud_handles, so call remove_hud_widgets first.
void build_hud_widgets(torvu::UserInterface& ui, HudWidgetSet& hud, WidgetHandle& halftime_announce_text,
                       glm::vec2 screen, f32 s,
                       const std::function<void(f32 cx, f32 cy, f32 w, f32 h)>& between) {
  using namespace game_hud_cpp;
  VLOG_INFO(kTarget, "Creating HUD...");
  // Taken before anything is built. The difference from the final list is what this build owns,
  // including root widgets made by the between callback.
  const std::vector<HudWidget> before = hud_root_children(ui);
  const std::unordered_set<HudWidget> existing(before.begin(), before.end());
  // The builder reads hud.hud_font for its lines, so the font must be settled before the first of
  // them.
  ensure_hud_font(hud, ensure_fallback_font());
  Builder build{ui, hud, halftime_announce_text, screen.x, screen.y, s, screen.x / 2, screen.y / 2};
  build.overlays();
  // Over the veils, under every line.
  if (between) between(build.cx, build.cy, build.W, build.H);
  build.status_lines();
  build.round_lines();
  build.scoreboard();
  build.buy_menu();
  build.panels_and_notices();
  hud.hud_handles.clear();
  for (const HudWidget child : hud_root_children(ui))
    if (!existing.contains(child)) hud.hud_handles.push_back(child);
  VLOG_INFO(kTarget, "HUD created ({} widgets)", hud.hud_handles.size());
}

}  // namespace varlen::client
