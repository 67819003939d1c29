#pragma once

// What the areas of the HUD refresh share: the step's user interface, its HUD scale and dt, and
// whose state the status lines show.
#include "client/app/game_struct.hpp"
#include "client/hud/hud_sent.hpp"
#include "client/hud/hud_text.hpp"
#include "client/hud/hud_widgets.hpp"

namespace varlen::client::hud_refresh {

struct Step {
  Game& game;
  // The widgets the refresh writes: `game.hud`.
  HudWidgetSet& hud;
  torvu::UserInterface& ui;
  f32 s = 1.0f;   // HUD scale
  f32 dt = 0.0f;  // seconds
  // The view target: the local player, a followed player, or neither.
  const PlayerController* local = nullptr;
  const proto::NetworkPlayer* remote = nullptr;
  // The followed player's economy, when known.
  const proto::SpectatorEconomyEntry* economy = nullptr;
  // The step's scenes, for the first-person weapon the zoom hides; none in tests of single areas.
  torvu::PluginContext* context = nullptr;

  bool has_target() const { return local != nullptr || remote != nullptr; }

  // Every change the refresh makes goes through these, and each queues its message only when the
  // value differs from the last one queued to the widget (`HudWidgetSet::hud_sent`): a step where nothing
  // changed queues nothing. The first three also reach an outlined line's copies.
  void set_text(WidgetHandle widget, std::string text) const {
    if (hud.hud_sent.text(widget, text)) hud_set_text(ui, hud.hud_text_shadows, widget, std::move(text));
  }
  void set_visibility(WidgetHandle widget, bool visible) const {
    if (hud.hud_sent.visibility(widget, visible)) hud_set_visibility(ui, hud.hud_text_shadows, widget, visible);
  }
  void set_position(WidgetHandle widget, glm::vec2 position) const {
    if (hud.hud_sent.position(widget, position)) hud_set_position(ui, hud.hud_text_shadows, widget, position);
  }
  void send_text(WidgetHandle widget, std::string text) const {
    if (hud.hud_sent.text(widget, text)) hud_send_text(ui, widget, std::move(text));
  }
  void send_visibility(WidgetHandle widget, bool visible) const {
    if (hud.hud_sent.visibility(widget, visible)) hud_send_visibility(ui, widget, visible);
  }
  void send_foreground(WidgetHandle widget, torvu::Color color) const {
    if (hud.hud_sent.foreground(widget, color)) hud_send_foreground(ui, widget, color);
  }
  void send_background(WidgetHandle widget, torvu::Color color) const {
    if (hud.hud_sent.background(widget, color)) hud_send_background(ui, widget, color);
  }
  void send_width(WidgetHandle widget, f32 width) const {
    if (hud.hud_sent.width(widget, width)) hud_send_width(ui, widget, width);
  }
  void send_height(WidgetHandle widget, f32 height) const {
    if (hud.hud_sent.height(widget, height)) hud_send_height(ui, widget, height);
  }
  void send_runs(WidgetHandle widget, std::span<const HudRun> runs) const {
    if (hud.hud_sent.runs(widget, runs)) hud_send_runs(ui, widget, runs);
  }
};

// Areas 1-7: health, ammunition, weapon, pick-up prompt, speed, weight, utility counts.
void status_lines(const Step& step);
// Areas 8-12: area callout, probe line, round state, scores, spectator line.
void round_lines(const Step& step);
// Areas 13-19: kill feed, bomb timers, bomb lines and bars, flash, smoke and bomb-death veils.
void feed_and_overlays(const Step& step);
// Map vote, half-time and ban announcements, round bonus line.
void match_flow_notices(const Step& step);
// Scope overlay, crosshair visibility and the hidden first-person weapon while zoomed.
void zoom_overlays(const Step& step);
// The competitive warmup's ready prompt.
void ready_prompt(const Step& step);
// Chat expiry, history and input; console log, input and completions.
void chat_and_console(const Step& step);
// Last frame's damage arcs removed, this frame's built.
void damage_arcs(const Step& step);
// Areas 20-21: the round summary and the match recap panels.
void summary_and_recap(const Step& step);
// The recap's countdown, and the recording of a counted match into the career statistics.
void recap_countdown(const Step& step);
// The scoreboard: cursor, visibility, header, rows, buttons and hit rectangles.
void scoreboard(const Step& step);
// The viewed player's teammate colour name.
void teammate_color_label(const Step& step);
// Areas 34-35: money line and buy menu.
void money_and_buy_menu(const Step& step);

}  // namespace varlen::client::hud_refresh
