// The scoreboard while it is open: the sorted rows of both teams with their buttons and hit
// rectangles, the header and the blue section that follows the red rows; the round summary and
// the match recap panels.
#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/hud/map_names.hpp"
#include "client/hud/match_recap.hpp"
#include "client/hud/notices.hpp"
#include "client/hud/scoreboard.hpp"
#include "game/roles.hpp"

namespace varlen::client::hud_refresh {

namespace {

using scoreboard::ScoreRow;
using torvu::Color;

constexpr Color kFollowedBg{52, 76, 112, 220};
constexpr Color kFollowedText{200, 230, 255, 255};
// Alternating row backgrounds, picked by the parity of the row index.
constexpr std::array<Color, 2> kStripes{{{38, 42, 56, 180}, {28, 31, 43, 180}}};
constexpr Color kOwnText{180, 220, 255, 255};
constexpr Color kOtherText{235, 235, 240, 255};
constexpr Color kDeadText{120, 120, 125, 255};

// Builds the mode with the map name when one is known, then marks the match unranked unless the
// server is ranked, the match is not flagged unranked and the official check passes. The check is
// a callable that may be unset; it is tested before the call, and an unset one counts as unranked.
std::string match_label(const HudReads& game) {
  std::string label = game.match.mode == game::GameMode::Comp ? "COMP" : "CASUAL";
  if (const auto map = current_map_name(game.current_map_path))
    label = fmt::format("{} ({})", label, prettify_map_name(*map));
  if (game.server_ranked && !game.match.unranked_match && game.counts_as_official &&
      game.counts_as_official())
    return label;
  return label + " · UNRANKED";
}

// In the recap winner, Spectator stands for a draw, so it is tested first; otherwise a spectating
// local player would compare equal to it. Spectators are told which colour won, players whether
// they won or lost.
scoreboard::Verdict verdict(const HudReads& game, const MatchNotices& notices) {
  using scoreboard::Verdict;
  if (notices.recap_winner == game::Team::Spectator) return Verdict::Draw;
  if (game.local_team == game::Team::Spectator)
    return notices.recap_winner == game::Team::Red ? Verdict::RedWins : Verdict::BlueWins;
  return notices.recap_winner == game.local_team ? Verdict::Victory : Verdict::Defeat;
}

// One frame's board contents: a sorted row list per team, and the names of those on neither team.
struct Sides {
  std::vector<ScoreRow> red, blue;
  std::vector<std::string> observers;
};

// Gathers the local player from the client's own state and the others from the remote player
// table, then sorts. Layout, painting and tooltip all work from this one result, so they agree on
// row order within a frame.
Sides collect_rows(const HudReads& game) {
  Sides sides;
  // The speaker query may be unset, in which case no remote player is marked as talking.
  const std::vector<PlayerId> speakers = game.team_speakers ? game.team_speakers() : std::vector<PlayerId>{};
  // Maps a team to its row list, or to null for anyone who belongs among the observers.
  const auto side_of = [&](game::Team team) -> std::vector<ScoreRow>* {
    return team == game::Team::Red ? &sides.red : team == game::Team::Blue ? &sides.blue : nullptr;
  };
  ScoreRow own;
  own.name = game.config.player_name;
  own.money = game.player.weapons.money;
  own.ping_ms = game.connection.current_ping_ms;
  own.ranks = game.my_ranks;
  // Before the client has an id the row carries kNoPlayer, so the id lookups still have a key.
  own.id = game.connection.my_player_id.value_or(game::kNoPlayer);
  own.score = game.my_score;
  own.kills = game.my_kills;
  own.assists = game.my_assists;
  own.flash_assists = game.my_flash_assists;
  own.team_flashes = game.my_team_flashes;
  own.enemies_flashed = game.my_enemies_flashed;
  own.deaths = game.my_deaths;
  own.career = game.my_career;
  // Health below one whole point counts as dead, so 0.5 shows the row as dead.
  own.alive = game.player.state.health.get() >= 1.0f;
  own.is_local = true;
  // The local player's talking mark follows the push-to-talk key rather than the speaker list.
  own.talking = game.ptt_held;
  // The row is moved away here, so own must not be read after this statement.
  if (auto* side = side_of(game.local_team)) side->push_back(std::move(own));
  else sides.observers.push_back(std::move(own.name));
  for (const auto& [id, p] : game.remote.remote_players) {
    auto* side = side_of(p.team);
    if (side == nullptr) {
      sides.observers.push_back(p.name);
      continue;
    }
    ScoreRow row;
    row.name = p.name;
    // Money is filled in only when known for this peer; otherwise the row keeps its default.
    if (const auto found = game.peer_money.find(id); found != game.peer_money.end())
      row.money = found->second;
    // A ping of zero means no measurement here and leaves the row's default in place.
    if (p.ping_ms != 0) row.ping_ms = p.ping_ms;
    row.ranks = p.ranks;
    row.id = id;
    row.score = p.score;
    row.kills = p.kills;
    row.assists = p.assists;
    row.flash_assists = p.flash_assists;
    row.team_flashes = p.team_flashes;
    row.enemies_flashed = p.enemies_flashed;
    row.deaths = p.deaths;
    row.alive = p.is_alive;
    if (const auto found = game.peer_careers.find(id); found != game.peer_careers.end())
      row.career = found->second;
    row.talking = std::ranges::find(speakers, id) != speakers.end();
    side->push_back(std::move(row));
  }
  scoreboard::sort_rows(sides.red);
  scoreboard::sort_rows(sides.blue);
  // Sorting by name makes the observers' line independent of the table's iteration order.
  std::ranges::sort(sides.observers);
  return sides;
}

// Visits background, text and swatch of each row slot on both teams. The mute, report and kick
// buttons are not included; hide_buttons handles those.
template <typename Each>
void each_row_widget(const HudWidgetSet& hud, Each each) {
  for (const auto* arrays :
       {&hud.scoreboard_red_row_bgs, &hud.scoreboard_red_row_texts, &hud.scoreboard_red_row_swatches,
        &hud.scoreboard_blue_row_bgs, &hud.scoreboard_blue_row_texts, &hud.scoreboard_blue_row_swatches})
    for (const WidgetHandle w : *arrays) each(w);
}

// Button handles may be none, so each is tested before a message is sent.
void hide_buttons(const Step& step) {
  for (const auto* arrays : {&step.hud.scoreboard_red_mute_btns, &step.hud.scoreboard_red_cheat_btns,
                             &step.hud.scoreboard_red_toxic_btns, &step.hud.scoreboard_red_kick_btns,
                             &step.hud.scoreboard_blue_mute_btns, &step.hud.scoreboard_blue_cheat_btns,
                             &step.hud.scoreboard_blue_toxic_btns, &step.hud.scoreboard_blue_kick_btns})
    for (const WidgetHandle w : *arrays)
      if (!w.is_none()) step.send_visibility(w, false);
}

// One team's rows with the widgets that show them, so the same painting code serves red and blue.
// It holds references only: the row lists and the widget set must outlive it. Index i means the
// same row in each array.
struct Side {
  const std::vector<ScoreRow>& rows;
  const std::array<WidgetHandle, 10>& bgs;
  const std::array<WidgetHandle, 10>& texts;
  const std::array<WidgetHandle, 10>& swatches;
  const std::array<WidgetHandle, 10>& mute;
  const std::array<WidgetHandle, 10>& cheat;
  const std::array<WidgetHandle, 10>& toxic;
  const std::array<WidgetHandle, 10>& kick;
  const std::array<WidgetHandle, 10>& kick_texts;
  // Top of the first row in screen units; row i starts 20 * scale * i below it.
  f32 first_y;
};

// Holds what is the same for both teams while rows and buttons are painted. It is initialised as
// an aggregate in paint_rows, so the order of the members matters there.
struct Painter {
  const Step& step;
  const HudReads& game;
  f32 scale, x0;
  // Empty unless a player is being followed; an empty value compares unequal to any row id, so no
  // row is highlighted.
  std::optional<PlayerId> followed;
  bool comp_warmup, short_start, comp;
  u32 own_total;
  // Palette index by player id, filled after construction; players without an entry get no swatch.
  scoreboard::TeammateColors colors;

  // Voice settings are stored per client id, not per player id, so the lookup takes two steps and
  // returns null if either fails. The pointer refers into the settings map and holds only while
  // that map is unchanged.
  const PlayerVoiceOverride* voice_of(PlayerId id) const {
    const auto client = game.peer_client_ids.find(id);
    if (client == game.peer_client_ids.end()) return nullptr;
    const auto found = game.settings.voice_player_overrides.find(client->second);
    return found == game.settings.voice_player_overrides.end() ? nullptr : &found->second;
  }

  std::string line(const ScoreRow& row) const {
    // Ready and consent come from the client's own flags for the local row and from the peer sets
    // for the others.
    const bool ready = row.is_local ? game.is_ready : game.peer_ready.contains(row.id);
    const bool consent = row.is_local ? game.is_short_consent : game.peer_short_consent.contains(row.id);
    scoreboard::RowMarks marks;
    marks.ready = scoreboard::ready_marker(comp_warmup, short_start, ready, consent);
    marks.followed = followed == row.id;
    if (const PlayerVoiceOverride* voice = voice_of(row.id))
      marks.voice = scoreboard::voice_suffix(voice->muted, voice->volume);
    const auto reported = game.reported_players.find(row.id);
    // An entry whose bits are all cleared counts as not reported.
    marks.reported = reported != game.reported_players.end() && reported->second != 0;
    // The carrier is marked only when the bomb is with the local player's team, so the board does
    // not give away an enemy carrier.
    marks.bomb = game.bomb_carrier == row.id && game.bomb_carrier_team == game.local_team;
    return scoreboard::row_line(row, marks, comp, own_total);
  }

  // Walks the fixed number of slots rather than the rows, so slots left over from a longer list
  // are hidden. Rows beyond kSlots are not shown. Each painted row except the local one also adds
  // a hit rectangle, so the caller must have emptied that list first.
  void paint_team_rows(const Side& side) {
    for (usize i = 0; i < scoreboard::kSlots; ++i) {
      // At scale 1 the third row (i = 2) lies 40 below first_y.
      const f32 y = side.first_y + static_cast<f32>(i) * 20 * scale;
      step.set_position(side.bgs[i], {x0, y});
      step.set_position(side.swatches[i], {x0 + 4 * scale, y + 5 * scale});
      step.set_position(side.texts[i], {x0 + 18 * scale, y + 2 * scale});
      if (i >= side.rows.size()) {
        for (const WidgetHandle w : {side.bgs[i], side.texts[i], side.swatches[i]})
          step.send_visibility(w, false);
        continue;
      }
      const ScoreRow& row = side.rows[i];
      step.send_visibility(side.bgs[i], true);
      step.send_visibility(side.texts[i], true);
      step.send_text(side.texts[i], line(row));
      // Being followed outranks being dead, and dead outranks being the local player, in the
      // choice of text colour.
      const bool is_followed = followed == row.id;
      step.send_background(side.bgs[i], is_followed ? kFollowedBg : kStripes[i % 2]);
      step.send_foreground(side.texts[i], is_followed ? kFollowedText
                                             : !row.alive ? kDeadText
                                             : row.is_local ? kOwnText
                                                            : kOtherText);
      if (const auto color = colors.find(row.id); color != colors.end()) {
        const auto& rgb = scoreboard::kTeammatePalette[color->second].rgb;
        step.send_background(side.swatches[i], {rgb[0], rgb[1], rgb[2], 255});
        step.send_visibility(side.swatches[i], true);
      } else {
        step.send_visibility(side.swatches[i], false);
      }
      // The rectangle spans the whole row, 1040 by 20 before scaling. The local row gets none, so
      // it cannot be picked.
      if (!row.is_local) step.hud.scoreboard_row_hits.emplace_back(row.id, x0, y, 1040 * scale, 20 * scale);
    }
  }

  // Places the four buttons of each remote row, colours them by their state and records their hit
  // rectangles. It appends to lists shared by both teams, which show_board empties beforehand.
  void buttons(const Side& side) {
    const bool bot = game.bot_player;
    for (usize i = 0; i < scoreboard::kSlots; ++i) {
      const std::array<WidgetHandle, 4> boxes{side.mute[i], side.cheat[i], side.toxic[i], side.kick[i]};
      // Empty slots and the local player's own row have no buttons, as one cannot mute, report or
      // kick oneself.
      if (i >= side.rows.size() || side.rows[i].is_local) {
        for (const WidgetHandle w : boxes) step.send_visibility(w, false);
        continue;
      }
      const ScoreRow& row = side.rows[i];
      // The buttons are 15 high in a row of 20, so an offset of 2.5 centres them.
      const f32 y = side.first_y + static_cast<f32>(i) * 20 * scale + 2.5f * scale;
      const PlayerVoiceOverride* voice = voice_of(row.id);
      const auto reported = game.reported_players.find(row.id);
      // Bit 1 is the cheat report and bit 2 the toxic report, the same values that the hit
      // rectangles below carry.
      const u8 bits = reported == game.reported_players.end() ? 0 : reported->second;
      const auto client = game.peer_client_ids.find(row.id);
      // The kick list holds client ids, so a player whose client id is unknown cannot appear as
      // voted. Observers and bot players never see the button lit.
      const bool voted =
          !game.observer && !bot && client != game.peer_client_ids.end() &&
          std::ranges::find(game.settings.kick_list, client->second) != game.settings.kick_list.end();
      const std::array<bool, 4> on{voice != nullptr && voice->muted, (bits & 1) != 0, (bits & 2) != 0, voted};
      // One entry per button, in the order of boxes. Within an entry come background and
      // foreground when on, then background and foreground when off, hence the indices 0 and 1
      // against 2 and 3 below.
      constexpr std::array<std::array<Color, 4>, 4> kColors{{
          {{{170, 55, 55, 245}, {235, 110, 110, 255}, {48, 54, 66, 235}, {120, 130, 150, 255}}},
          {{{215, 150, 55, 245}, {255, 195, 95, 255}, {58, 50, 32, 235}, {200, 150, 70, 255}}},
          {{{205, 70, 70, 245}, {255, 125, 125, 255}, {58, 36, 36, 235}, {205, 90, 90, 255}}},
          {{{225, 70, 45, 250}, {255, 150, 120, 255}, {60, 40, 40, 235}, {210, 110, 90, 255}}},
      }};
      std::array<f32, 4> xs{};
      for (usize k = 0; k < 4; ++k) {
        // Four buttons of width 50 at a pitch of 55 take 3 * 55 + 50 = 215, set 10 in from the
        // row's right edge. At scale 1 they start at x0 + 815, 870, 925 and 980, and the last ends
        // at x0 + 1030.
        xs[k] = x0 + 1040 * scale - 10 * scale - 215 * scale + static_cast<f32>(k) * 55 * scale;
        step.set_position(boxes[k], {xs[k], y});
        step.send_background(boxes[k], kColors[k][on[k] ? 0 : 2]);
        step.send_foreground(boxes[k], kColors[k][on[k] ? 1 : 3]);
        step.send_visibility(boxes[k], true);
      }
      std::string caption = "KICK";
      // The plain caption stays until the tally's first number is nonzero; then both numbers go
      // into it.
      if (const auto tally = game.kick_tallies.find(row.id);
          tally != game.kick_tallies.end() && tally->second.first != 0)
        caption = scoreboard::kick_caption(tally->second.first, tally->second.second);
      if (!side.kick_texts[i].is_none()) step.send_text(side.kick_texts[i], std::move(caption));
      const f32 w = 50 * scale, h = 15 * scale;
      // These rectangles repeat the positions and the size used for the widgets; a change to one
      // needs the same change to the other, or clicks miss the visible button.
      step.hud.scoreboard_mute_hits.emplace_back(row.id, xs[0], y, w, h);
      step.hud.scoreboard_report_hits.emplace_back(row.id, u8{1}, xs[1], y, w, h);
      step.hud.scoreboard_report_hits.emplace_back(row.id, u8{2}, xs[2], y, w, h);
      step.hud.scoreboard_kick_hits.emplace_back(row.id, xs[3], y, w, h);
    }
  }
};

// The column help over a heading band, or the card of the player whose SKILL cell is pointed at.
void tooltip(const Step& step, const Sides& sides, f32 top, f32 y_bar, f32 left) {
  const HudReads& game = step.game;
  torvu::UserInterface& ui = step.ui;
  const f32 scale = step.scale;
  const auto hide = [&] {
    step.send_visibility(step.hud.scoreboard_tooltip_bg, false);
    step.set_visibility(step.hud.scoreboard_tooltip, false);
  };
  // Average width of one character, taken from the measured column header. It turns the cursor's x
  // into a text column, which holds only for a fixed-width font: 800 units over 100 characters
  // gives 8, so 40 units in is column 5.
  const f32 cw = hud_measured_width(ui, step.hud.scoreboard_red_col_header) /
                 static_cast<f32>(scoreboard::code_point_count(scoreboard::column_header()));
  // An unusable measurement gives zero, infinity or NaN. Leaving here keeps it out of the division
  // below.
  if (!std::isfinite(cw) || !(cw > 0.1f)) return hide();
  const auto [mx, my] = game.cursor_screen_pos;
  // The row text starts 20 + 18 from the board's left edge, as in place_board and paint_team_rows;
  // cell is counted from there and may be negative or fractional.
  const f32 tx = left + 20 * scale + 18 * scale, cell = (mx - tx) / cw;
  // First row tops of both teams. They must match the first_y values set in paint_rows, or the
  // tooltip describes a different row from the one pointed at.
  const f32 y_red = top + 162 * scale, y_blue = y_bar + 50 * scale;
  std::string text;
  // The two heading bands, each 22 high before scaling and ending exactly where that team's rows
  // begin.
  if ((top + 140 * scale <= my && my < y_red) || (y_bar + 28 * scale <= my && my < y_blue)) {
    if (const auto help = scoreboard::column_help(cell)) text = *help;
  } else if (79 <= cell && cell < 85) {
    // Roles compare the careers of everyone on the board.
    std::vector<proto::CareerCard> careers;
    // Red then blue, in row order. The search below counts k in the same order to find a player's
    // role, so both loops must keep it.
    for (const auto* rows : {&sides.red, &sides.blue})
      for (const ScoreRow& r : *rows) careers.push_back(r.career);
    const std::vector<game::Role> roles = game::assign_roles(careers);
    usize index = 0;
    for (const auto& [rows, first_y] : {std::pair{&sides.red, y_red}, std::pair{&sides.blue, y_blue}})
      for (usize i = 0; i < rows->size(); ++i, ++index) {
        const f32 y = first_y + static_cast<f32>(i) * 20 * scale;
        // The lower edge is exclusive, so a cursor on the border between two rows belongs to the
        // lower one.
        if (y <= my && my < y + 20 * scale) {
          // A later equal id names the same player: its role is the later one's.
          game::Role role = game::Role::AllRound;
          usize k = 0;
          for (const auto* all : {&sides.red, &sides.blue})
            for (const ScoreRow& r : *all) {
              // The bound check leaves the AllRound default in place if fewer roles than careers
              // came back.
              if (r.id == (*rows)[i].id && k < roles.size()) role = roles[k];
              ++k;
            }
          text = scoreboard::player_card((*rows)[i], game.match.mode == game::GameMode::Comp, role);
        }
      }
  }
  // Covers a cursor outside the bands and the skill column, a column without help, and a skill
  // cell below the last row.
  if (text.empty()) return hide();
  const glm::vec2 screen = hud_screen_size(ui);
  const scoreboard::TooltipBox box = scoreboard::tooltip_box(text, cw, scale, mx, my, screen.x, screen.y);
  step.set_position(step.hud.scoreboard_tooltip_bg, {box.x, box.y});
  step.send_width(step.hud.scoreboard_tooltip_bg, box.w);
  step.send_height(step.hud.scoreboard_tooltip_bg, box.h);
  step.send_visibility(step.hud.scoreboard_tooltip_bg, true);
  // The text is inset by 9 from the corner of its background box.
  step.set_position(step.hud.scoreboard_tooltip, {box.x + 9 * scale, box.y + 9 * scale});
  step.set_text(step.hud.scoreboard_tooltip, std::move(text));
  step.set_visibility(step.hud.scoreboard_tooltip, true);
}

// The board's frame (panel, halves, bars, labels) shown or hidden and this frame's button hits
// forgotten; a hidden board hides its rows, buttons and tooltip too.
void show_board(const Step& step, bool shown) {
  for (const WidgetHandle w :
       {step.hud.scoreboard_panel, step.hud.scoreboard_red_half, step.hud.scoreboard_blue_half,
        step.hud.scoreboard_red_team_bar, step.hud.scoreboard_blue_team_bar})
    step.send_visibility(w, shown);
  // Texts go through set_visibility because it also reaches the copies of an outlined line; the
  // plain boxes above need only the direct message.
  for (const WidgetHandle w :
       {step.hud.scoreboard_red_label, step.hud.scoreboard_blue_label, step.hud.scoreboard_red_score,
        step.hud.scoreboard_blue_score, step.hud.scoreboard_phase, step.hud.scoreboard_red_team_label,
        step.hud.scoreboard_blue_team_label, step.hud.scoreboard_red_col_header,
        step.hud.scoreboard_blue_col_header, step.hud.scoreboard_spectators_line})
    step.set_visibility(w, shown);
  // Emptied on shown frames too, since the buttons are appended afresh each time the board is
  // painted. The row hits are not touched here; scoreboard() clears them.
  step.hud.scoreboard_mute_hits.clear();
  step.hud.scoreboard_report_hits.clear();
  step.hud.scoreboard_kick_hits.clear();
  if (shown) return;
  each_row_widget(step.hud, [&](WidgetHandle w) { step.send_visibility(w, false); });
  hide_buttons(step);
  step.send_visibility(step.hud.scoreboard_tooltip_bg, false);
  step.set_visibility(step.hud.scoreboard_tooltip, false);
}

// The recap's verdict while the match's recap runs, else the match, its rounds, clock and phase.
std::string phase_line(const Step& step) {
  const HudReads& game = step.game;
  if (step.notices.match_recap_active)
    return scoreboard::recap_header(step.notices.recap_void_message, verdict(game, step.notices),
                                    step.notices.recap_final_red, step.notices.recap_final_blue,
                                    step.notices.match_recap_timer);
  // The bomb's timer takes over the clock only during play, so a bomb still flagged as planted at
  // round end does not.
  const bool planted = game.match.game_phase == GamePhase::Playing && game.bomb_state.planted;
  scoreboard::PhaseLine line;
  line.match = match_label(game);
  // Overtime shows its own wins, as in "OT 2-1"; regular play shows the round setting, as in
  // "MR12".
  line.rounds = game.match.is_overtime ? fmt::format("OT {}-{}", game.match.ot_red_wins, game.match.ot_blue_wins)
                                       : fmt::format("MR{}", game.match.mr_rounds);
  line.clock = scoreboard::clock_text(planted, game.bomb_state.timer, game.match.phase_timer);
  // The cast is by number, so the two phase enums must keep matching values; reordering one alone
  // would show the wrong phase.
  line.phase = static_cast<scoreboard::Phase>(game.match.game_phase);
  line.comp = game.match.mode == game::GameMode::Comp;
  line.roster = game.comp_roster_status;
  line.total_players = game.match.total_players;
  line.short_consent_players = game.match.short_consent_players;
  line.round_number = game.match.round_number;
  line.phase_timer = game.match.phase_timer;
  return scoreboard::phase_text(line);
}

// The phase line, the scores, each team's label with its living players and the attackers' bomb,
// and the observers.
void write_header(const Step& step, const Sides& sides) {
  const HudReads& game = step.game;
  // During the recap the scores come from the stored final result, so later changes to the live
  // match do not alter them.
  const bool recap = step.notices.match_recap_active;
  step.set_text(step.hud.scoreboard_phase, phase_line(step));
  step.set_text(step.hud.scoreboard_red_score,
                fmt::format("{}", recap ? step.notices.recap_final_red : game.match.red_score));
  step.set_text(step.hud.scoreboard_blue_score,
                fmt::format("{}", recap ? step.notices.recap_final_blue : game.match.blue_score));
  const auto alive = [](const std::vector<ScoreRow>& rows) {
    return std::ranges::count_if(rows, [](const ScoreRow& r) { return r.alive; });
  };
  // Three living red attackers give "RED TEAM · 3 · C4". With no attacker team set, neither label
  // gets the bomb mark.
  step.set_text(step.hud.scoreboard_red_team_label,
                fmt::format("RED TEAM · {}{}", alive(sides.red),
                            game.match.round_attacker_team == game::Team::Red ? " · C4" : ""));
  step.set_text(step.hud.scoreboard_blue_team_label,
                fmt::format("BLUE TEAM · {}{}", alive(sides.blue),
                            game.match.round_attacker_team == game::Team::Blue ? " · C4" : ""));
  // With no observers an empty text is sent, which removes the names shown before.
  step.set_text(step.hud.scoreboard_spectators_line,
                sides.observers.empty() ? std::string()
                                        : fmt::format("OBSERVERS · {}", fmt::join(sides.observers, ", ")));
}

// Where the board stands: centred on the screen, its blue section below the red rows.
struct BoardPlace {
  f32 left = 0.0f;
  f32 top = 0.0f;
  f32 blue_bar_y = 0.0f;
};

// The blue section placed after the painted red rows, the panel's height to the observers' line.
BoardPlace place_board(const Step& step, const Sides& sides) {
  const glm::vec2 screen = hud_screen_size(step.ui);
  // Centres a nominal board of 1080 by 660: on a 1920 by 1080 screen at scale 1 that is left 420,
  // top 210. The real height is worked out below and does not move the top.
  const f32 scale = step.scale, left = (screen.x - 1080 * scale) / 2, top = (screen.y - 660 * scale) / 2;
  const f32 y_bar = scoreboard::blue_section_y(top, scale, sides.red.size());
  step.set_position(step.hud.scoreboard_blue_team_bar, {left + 20 * scale, y_bar});
  step.set_position(step.hud.scoreboard_blue_team_label, {left + 32 * scale, y_bar});
  // The inset of 38 equals the 20 of the row edge plus the 18 of the row text, so headings and
  // columns line up.
  step.set_position(step.hud.scoreboard_blue_col_header, {left + 38 * scale, y_bar + 28 * scale});
  const f32 height = scoreboard::panel_height(top, y_bar, scale, sides.blue.size(), !sides.observers.empty());
  step.send_height(step.hud.scoreboard_panel, height);
  step.set_position(step.hud.scoreboard_spectators_line,
                    {left + 20 * scale, scoreboard::observers_line_y(top, height, scale)});
  return {left, top, y_bar};
}

// Both teams' rows, the tooltip over them, then the rows' buttons.
void paint_rows(const Step& step, const Sides& sides, const BoardPlace& place) {
  const HudReads& game = step.game;
  const f32 scale = step.scale;
  const bool comp = game.match.mode == game::GameMode::Comp;
  Painter paint{step,
                game,
                scale,
                place.left + 20 * scale,
                std::nullopt,
                comp && game.match.game_phase == GamePhase::Warmup,
                std::holds_alternative<RosterShortStart>(game.comp_roster_status),
                comp,
                comp ? game.my_ranks.comp.total : game.my_ranks.casual.total,
                {}};
  if (game.spectator_mode == SpectatorMode::FollowPlayer) paint.followed = game.spectated_player_id;
  if (comp) {
    // Team colours exist only in competitive mode. A player sees them for the own team alone,
    // while a spectator passes both tests and sees both teams'.
    if (game.local_team != game::Team::Blue) scoreboard::assign_teammate_colors(paint.colors, sides.red);
    if (game.local_team != game::Team::Red) scoreboard::assign_teammate_colors(paint.colors, sides.blue);
  }
  const Side red{sides.red,
                 step.hud.scoreboard_red_row_bgs,
                 step.hud.scoreboard_red_row_texts,
                 step.hud.scoreboard_red_row_swatches,
                 step.hud.scoreboard_red_mute_btns,
                 step.hud.scoreboard_red_cheat_btns,
                 step.hud.scoreboard_red_toxic_btns,
                 step.hud.scoreboard_red_kick_btns,
                 step.hud.scoreboard_red_kick_texts,
                 place.top + 162 * scale};
  const Side blue{sides.blue,
                  step.hud.scoreboard_blue_row_bgs,
                  step.hud.scoreboard_blue_row_texts,
                  step.hud.scoreboard_blue_row_swatches,
                  step.hud.scoreboard_blue_mute_btns,
                  step.hud.scoreboard_blue_cheat_btns,
                  step.hud.scoreboard_blue_toxic_btns,
                  step.hud.scoreboard_blue_kick_btns,
                  step.hud.scoreboard_blue_kick_texts,
                  place.blue_bar_y + 50 * scale};
  paint.paint_team_rows(red);
  paint.paint_team_rows(blue);
  tooltip(step, sides, place.top, place.blue_bar_y, place.left);
  paint.buttons(red);
  paint.buttons(blue);
}

}  // namespace

void summary_and_recap(const Step& step) {
  const HudReads& game = step.game;
  // Fits a panel to its text plus 48 of padding: text 200 high gives 248 at scale 1. While the
  // measurement is not finite or at most 1, the panel keeps its last height.
  const auto size_panel = [&](WidgetHandle panel, WidgetHandle text) {
    const f32 h = hud_measured_height(step.ui, text);
    if (std::isfinite(h) && h > 1.0f) step.send_height(panel, h + 48 * step.scale);
  };
  if (!step.hud.round_summary_panel.is_none()) {
    // The round summary has the lowest priority and yields to the scoreboard, the recap, a map
    // vote, the buy menu and a scenario player.
    const bool shown = step.notices.round_summary_visible && !game.tab_held &&
                       !step.notices.match_recap_active && !game.config.permanent_scoreboard &&
                       !step.notices.map_vote_active && !game.buy_menu_open && !game.scenario_player;
    step.send_visibility(step.hud.round_summary_panel, shown);
    step.set_visibility(step.hud.round_summary_text, shown);
    if (shown) {
      step.set_text(step.hud.round_summary_text, step.notices.round_summary_message);
      size_panel(step.hud.round_summary_panel, step.hud.round_summary_text);
    }
  }
  if (!step.hud.match_end_panel.is_none()) {
    // The recap panel needs stat rows. Without them scoreboard() opens the board instead, and
    // holding tab swaps the panel for the board, so the two are never shown together.
    const bool shown =
        step.notices.match_recap_active && !step.notices.match_stat_rows.empty() && !game.tab_held;
    step.send_visibility(step.hud.match_end_panel, shown);
    step.set_visibility(step.hud.match_end_text, shown);
    if (shown) {
      step.set_text(step.hud.match_end_text,
                    format_match_recap(step.notices.match_stat_rows, step.notices.recap_winner,
                                       step.notices.recap_final_red, step.notices.recap_final_blue));
      size_panel(step.hud.match_end_panel, step.hud.match_end_text);
    }
  }
}

// Decides whether the board is open, then runs the steps in their needed order: frame and button
// hits reset, rows collected, header written, blue section placed, rows painted.
void scoreboard(const Step& step) {
  const bool shown =
      step.game.tab_held || (step.notices.match_recap_active && step.notices.match_stat_rows.empty());
  // Done before the check for the panel, so row hits from an earlier frame cannot outlive a closed
  // board even when no panel exists.
  if (!shown) step.hud.scoreboard_row_hits.clear();
  if (step.hud.scoreboard_panel.is_none()) return;
  show_board(step, shown);
  if (!shown) return;
  const Sides sides = collect_rows(step.game);
  write_header(step, sides);
  const BoardPlace place = place_board(step, sides);
  // The painter only appends, so last frame's rectangles must go first or they would pile up and
  // point at old rows.
  step.hud.scoreboard_row_hits.clear();
  paint_rows(step, sides, place);
}

// Finds the viewed player's team, lists that team's ids and takes the player's index among them as
// the palette entry. Any step that fails hides the label.
void teammate_color_label(const Step& step) {
  const HudReads& game = step.game;
  if (step.hud.you_color_text.is_none()) return;
  const auto hide = [&] { step.set_visibility(step.hud.you_color_text, false); };
  if (game.match.mode == game::GameMode::Casual || game.spectator_mode == SpectatorMode::FreeRoam)
    return hide();
  // While following, the label describes the followed player; in the other remaining modes it
  // describes the local one.
  const std::optional<PlayerId> viewed = game.spectator_mode == SpectatorMode::FollowPlayer
                                             ? game.spectated_player_id
                                             : game.connection.my_player_id;
  if (!viewed) return hide();
  game::Team team = game.local_team;
  // The local player is not looked up in the remote table; local_team already holds the right
  // team.
  if (viewed != game.connection.my_player_id) {
    const auto found = game.remote.remote_players.find(*viewed);
    if (found == game.remote.remote_players.end()) return hide();
    team = found->second.team;
  }
  if (team == game::Team::Spectator) return hide();
  std::vector<PlayerId> ids;
  for (const auto& [id, p] : game.remote.remote_players)
    if (p.team == team) ids.push_back(id);
  // The local id must be added by hand when on the same team, because the list above comes from
  // remote players alone and a missing member could shift the indices.
  if (game.connection.my_player_id && game.local_team == team) ids.push_back(*game.connection.my_player_id);
  const auto index = scoreboard::teammate_color_index(std::move(ids), *viewed);
  if (!index) return hide();
  const scoreboard::TeammateColor& color = scoreboard::kTeammatePalette[*index];
  std::string name(color.name);
  // Lowers each letter by the fixed ASCII distance, "RED" to "red". This is correct only for A to
  // Z: a space or an already lower-case letter in a palette name would turn into another
  // character.
  std::ranges::transform(name, name.begin(), [](char c) { return static_cast<char>(c - 'A' + 'a'); });
  step.set_text(step.hud.you_color_text, std::move(name));
  step.send_foreground(step.hud.you_color_text, {color.rgb[0], color.rgb[1], color.rgb[2], 255});
  step.set_visibility(step.hud.you_color_text, true);
}

}  // namespace varlen::client::hud_refresh
