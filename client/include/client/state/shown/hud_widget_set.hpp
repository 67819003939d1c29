#pragma once

// The in-game HUD's widgets and what keeps them: every handle the HUD build makes (status and
// round lines, scoreboard, buy menu, panels, notices, bars, overlays, chat and console), the
// handles the teardown removes, the outline copies, the values last sent to each widget and the
// HUD font. The HUD code writes it; a teardown starts it afresh as a whole but for the font
// (`take_down_hud`).
#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "client/hud/hud_sent.hpp"
#include "client/hud/hud_text.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "torvu-resource/resource.hpp"

namespace varlen::client {

// A scoreboard button or row under the cursor: (player, x, y, width, height).
using ScoreboardHit = std::tuple<game::PlayerId, game::f32, game::f32, game::f32, game::f32>;
// A report button: (player, reason bit, x, y, width, height).
using ScoreboardReportHit = std::tuple<game::PlayerId, game::u8, game::f32, game::f32, game::f32, game::f32>;

struct HudWidgetSet {
  // Status lines.
  HudWidget health_text;
  HudWidget ammo_text;
  HudWidget pickup_prompt_text;
  HudWidget weapon_text;
  HudWidget speed_text;
  HudWidget weight_text;
  HudWidget utility_count_text;
  HudWidget area_callout_text;
  HudWidget spatial_probe_text;
  // Round lines.
  HudWidget round_state_text;
  HudWidget score_text;
  HudWidget score_red_text;
  HudWidget score_blue_text;
  HudWidget spec_info_text;
  HudWidget kill_feed_text;
  HudWidget you_color_text;
  HudWidget voice_speakers_text;
  HudWidget voice_speakers_panel;
  // The scoreboard: its panel and headings, ten rows a team with their buttons, the tooltip.
  HudWidget scoreboard_panel;
  HudWidget scoreboard_red_half;
  HudWidget scoreboard_blue_half;
  HudWidget scoreboard_red_label;
  HudWidget scoreboard_blue_label;
  HudWidget scoreboard_red_score;
  HudWidget scoreboard_blue_score;
  HudWidget scoreboard_phase;
  HudWidget scoreboard_red_team_bar;
  HudWidget scoreboard_blue_team_bar;
  HudWidget scoreboard_red_team_label;
  HudWidget scoreboard_blue_team_label;
  HudWidget scoreboard_red_col_header;
  HudWidget scoreboard_blue_col_header;
  HudWidget scoreboard_spectators_line;
  std::array<HudWidget, 10> scoreboard_red_row_bgs;
  std::array<HudWidget, 10> scoreboard_blue_row_bgs;
  std::array<HudWidget, 10> scoreboard_red_row_texts;
  std::array<HudWidget, 10> scoreboard_blue_row_texts;
  std::array<HudWidget, 10> scoreboard_red_row_swatches;
  std::array<HudWidget, 10> scoreboard_red_mute_btns;
  std::array<HudWidget, 10> scoreboard_red_cheat_btns;
  std::array<HudWidget, 10> scoreboard_red_toxic_btns;
  std::array<HudWidget, 10> scoreboard_blue_row_swatches;
  std::array<HudWidget, 10> scoreboard_blue_mute_btns;
  std::array<HudWidget, 10> scoreboard_blue_cheat_btns;
  std::array<HudWidget, 10> scoreboard_blue_toxic_btns;
  std::array<HudWidget, 10> scoreboard_red_kick_btns;
  std::array<HudWidget, 10> scoreboard_red_kick_texts;
  std::array<HudWidget, 10> scoreboard_blue_kick_btns;
  std::array<HudWidget, 10> scoreboard_blue_kick_texts;
  HudWidget scoreboard_tooltip_bg;
  HudWidget scoreboard_tooltip;
  // Whether the widgets exist; the root canvas's children the build added, for the teardown; the
  // outline copies of every text line.
  bool hud_created = false;
  // The HUD scale changed, or a capture found the widgets rebuilt while it hid them:
  // the next frame builds the HUD anew. A teardown fulfils it.
  bool hud_pending_rebuild = false;
  std::vector<HudWidget> hud_handles;
  HudTextShadows hud_text_shadows;
  // The buy menu and the money line.
  HudWidget buy_menu_panel;
  HudWidget buy_menu_title;
  std::array<HudWidget, 10> buy_weapon_boxes;
  std::array<HudWidget, 10> buy_weapon_texts;
  HudWidget money_text;
  // Full-screen veils, notices, the scope mask and this frame's damage arcs.
  HudWidget flash_overlay;
  HudWidget smoke_overlay;
  HudWidget bomb_death_overlay;
  HudWidget ready_text;
  HudWidget ban_announce_text;
  HudWidget scope_overlay;
  std::vector<HudWidget> damage_indicator_handles;
  // Chat and console.
  HudWidget chat_display_text;
  HudWidget chat_display_panel;
  HudWidget chat_input_text;
  HudWidget console_display_text;
  HudWidget console_display_panel;
  HudWidget console_input_text;
  HudWidget console_suggest_panel;
  HudWidget console_suggest_text;
  // Bomb lines and the plant and defuse bars.
  HudWidget bomb_timer_text;
  HudWidget bomb_team_text;
  HudWidget plant_progress_bg;
  HudWidget plant_progress_fill;
  HudWidget defuse_progress_bg;
  HudWidget defuse_progress_fill;
  // Round summary, match end, round bonus and map vote panels.
  HudWidget round_summary_panel;
  HudWidget round_summary_text;
  HudWidget match_end_panel;
  HudWidget match_end_text;
  HudWidget round_bonus_text;
  HudWidget map_vote_panel;
  HudWidget map_vote_text;
  // Loaded by the first build and kept across rebuilds.
  std::optional<torvu::Resource<torvu::Font>> hud_font;
  // The debug overlay's text and backing.
  HudWidget overlay_text;
  HudWidget overlay_bg;
  std::array<HudWidget, 3> buy_menu_captions;
  // What was last queued to each widget, so an unchanged value is not sent again.
  HudSentValues hud_sent;
  // Where the shown scoreboard's rows and buttons lie, for the pointer; empty while it is hidden.
  std::vector<ScoreboardHit> scoreboard_row_hits;
  std::vector<ScoreboardHit> scoreboard_kick_hits;
  std::vector<ScoreboardReportHit> scoreboard_report_hits;
  std::vector<ScoreboardHit> scoreboard_mute_hits;
};

}  // namespace varlen::client
