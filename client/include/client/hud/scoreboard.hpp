#pragma once

// The scoreboard's texts, order and layout, computed from plain values so that the HUD refresh
// only sends them: one `ScoreRow` per player, sorted by a total order, painted into ten slots.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/hud/hud.hpp"
#include "game/player_id.hpp"
#include "game/protocol/career.hpp"
#include "game/roles.hpp"
#include "game/scalars.hpp"

namespace varlen::client::scoreboard {

using game::f32;
using game::u32;
using game::u8;
using game::usize;

inline constexpr usize kSlots = 10;  // rows painted per team
inline constexpr usize kNameCells = 24;
// The observers line: its top this far (reference pixels) above the panel's bottom, as the full
// panel is built, and at least this far under the last row.
inline constexpr f32 kObserversFromBottom = 34.0f;
inline constexpr f32 kObserversGap = 8.0f;

// One scoreboard line, built fresh every frame.
struct ScoreRow {
  std::string name;
  std::optional<u32> money;
  std::optional<u32> ping_ms;
  game::protocol::PlayerRanks ranks;
  game::PlayerId id = game::kNoPlayer;
  f32 score = 0.0f;
  u32 kills = 0;
  u32 assists = 0;
  u32 flash_assists = 0;
  u32 team_flashes = 0;
  u32 enemies_flashed = 0;
  u32 deaths = 0;
  game::protocol::CareerCard career;
  bool alive = false;
  bool is_local = false;
  bool talking = false;
};

// The column header: "PLAYER" in 24 cells, the eleven figures right-aligned; 84 cells in all.
std::string column_header();

// Higher score first (NaN below every number), more kills, fewer deaths, then names in byte
// order; stable.
void sort_rows(std::vector<ScoreRow>& rows);

// Text helpers counting code points: `text` cut to `width` then padded on the right or left.
std::string fit_left(std::string_view text, usize width);
std::string fit_right(std::string_view text, usize width);
usize code_point_count(std::string_view text);

// "???" for an empty name; past 18 code points the first 15 and "...".
std::string shown_name(std::string_view name);
// "✓ ", " " or "· " in a competitive warmup, else empty.
std::string_view ready_marker(bool comp_warmup, bool short_start, bool ready, bool consenting);
// For a player with a voice setting: " [MUTED]", " [N% voice volume]" when the volume is off 1
// by more than 0.001, else empty.
std::string voice_suffix(bool muted, f32 volume);
// The mode's rank as a share of the population: "100%", "—" (unranked) or "98.1%".
std::string skill_text(game::protocol::ModeRank rank, u32 own_total);

// What besides the row's own figures marks its line.
struct RowMarks {
  std::string_view ready;
  bool followed = false;
  std::string voice;  // suffix, others' rows only
  bool reported = false;
  bool bomb = false;
};
// The row's line: talk marker, 24-cell name cell and the eleven figures.
std::string row_line(const ScoreRow& row, const RowMarks& marks, bool comp, u32 own_total);

// "0:34", or "BOMB 0:35" with the bomb planted (its timer rounded up).
std::string clock_text(bool bomb_planted, f32 bomb_timer, f32 phase_timer);

enum class Phase : u8 { Warmup, BuyPhase, Playing, RoundEnd };
enum class Verdict : u8 { Draw, Victory, Defeat, RedWins, BlueWins };

// "MATCH OVER · VICTORY · RED 13 : 7 BLUE · vote opens in 9s" or the voided form.
std::string recap_header(const std::optional<std::string>& void_message, Verdict verdict, u32 red, u32 blue,
                         f32 timer);

struct PhaseLine {
  std::string match;  // ranked label, "COMP (Yard)" or "COMP (Yard) · UNRANKED"
  std::string rounds; // "MR12" or "OT 1-2"
  std::string clock;
  Phase phase = Phase::Warmup;
  bool comp = false;
  RosterStatus roster;
  u32 total_players = 0;
  u32 short_consent_players = 0;
  u32 round_number = 0;
  f32 phase_timer = 0.0f;
};
std::string phase_text(const PhaseLine& line);

// A kick tally of half votes: (3, 8) → "1.5/4".
std::string kick_caption(game::u16 votes, game::u16 needed);

// The blue section's top: under the red rows that are painted (at most ten).
f32 blue_section_y(f32 top, f32 scale, usize red_rows);
// The panel's height around the painted blue rows (at least one), at least 260 × `scale`; with
// observers, room under the rows for their line as well.
f32 panel_height(f32 top, f32 blue_y, f32 scale, usize blue_rows, bool observers = false);
// The observers line's top in a panel of `height`: as far above the panel's bottom as the panel
// is built with.
f32 observers_line_y(f32 top, f32 height, f32 scale);

// The help of the column under character cell `cell` of a heading band, none off the columns.
std::optional<std::string_view> column_help(f32 cell);
// "Grandmaster" at 99.5 and up … "Wood" below 5.
std::string_view rank_tier(double percentile);
// The card shown over a player's SKILL cell: name, rank, record, role and the career figures.
std::string player_card(const ScoreRow& row, bool comp, game::Role role);

struct TooltipBox {
  f32 x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};
// The box around `text` (cells `cw` wide, lines 20 × `scale` high, 9 × `scale` of padding) beside the cursor, kept
// on the screen.
TooltipBox tooltip_box(std::string_view text, f32 cw, f32 scale, f32 mx, f32 my, f32 screen_w, f32 screen_h);

// The five teammate colours with their names.
struct TeammateColor {
  std::string_view name;
  std::array<u8, 3> rgb;
};
inline constexpr std::array<TeammateColor, 5> kTeammatePalette{{
    {"YELLOW", {255, 196, 42}},
    {"PURPLE", {181, 62, 255}},
    {"GREEN", {107, 197, 66}},
    {"BLUE", {74, 149, 255}},
    {"ORANGE", {255, 140, 0}},
}};
using TeammateColors = std::unordered_map<game::PlayerId, usize>;  // palette index
// The side's ids in ascending order, repeats removed, numbered through the palette from 0.
void assign_teammate_colors(TeammateColors& colors, std::span<const ScoreRow> rows);
// The palette index of `id` among the sorted distinct `ids`; none when absent.
std::optional<usize> teammate_color_index(std::vector<game::PlayerId> ids, game::PlayerId id);

}  // namespace varlen::client::scoreboard
