// The HUD areas around the round: the map vote and the announcements, the scope, the ready
// prompt, chat and console, and the damage arcs. Timers are tested before they are counted down.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "client/config/console_text.hpp"
#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/hud_values.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/hud/notices.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/tuning.hpp"

namespace varlen::client {

namespace hud_notices_cpp {

// How long a vote shows 0 seconds, waiting for the server's result, before it closes.
constexpr f32 kMapVoteGraceSeconds = 1.0f;
// The candidates a key can pick (1 to 9, then 0): a server's longer list would run the panel off
// the screen with rows no key reaches.
constexpr usize kMapVoteRows = 10;
// The left column's places as the HUD is built (reference pixels above the screen's bottom): the
// voice panel, the chat panel, and the highest status line (the weight line).
constexpr f32 kVoicePanelTop = 286.0f;
constexpr f32 kChatPanelTop = 245.0f;
constexpr f32 kStatusLinesTop = 184.0f;
constexpr f32 kLeftColumnGap = 6.0f;

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kCommandDescriptions{{
    {"help", "command summary"},
    {"list", "list cvars [category]"},
    {"reset", "restore a cvar's default"},
}};

// A timed line: shown while its timer is above 0, the timer counted down after the test.
bool tick_timer(f32& timer, f32 dt) {
  if (!(timer > 0.0f)) return false;
  timer -= dt;
  return true;
}

std::string completion_entry(const HudReads& game, std::string_view name) {
  for (const game::Tunable& t : game::tunables())
    if (t.name == name) return fmt::format("{} {}   {}", name, console::fmt(t.value()), t.description);
  for (const auto& [command, description] : kCommandDescriptions)
    if (command == name) return fmt::format("{}   {}", name, description);
  if (const ClSetting* row = find_cl_setting(name))
    return fmt::format("{} {}   {}", name, console::fmt(row->get(game.settings)), row->description);
  return fmt::format("{}   {}", name, "");
}

// The chat panel grows with its lines down onto the weight, teammate-colour and speed lines,
// and the voice panel sits above it: each keeps its place while it fits and otherwise rises to
// end above the one under it, by the height of its last layout (one frame behind its text).
void stack_left_panels(const hud_refresh::Step& step) {
  const f32 scale = step.scale, H = hud_screen_size(step.ui).y;
  const f32 gap = kLeftColumnGap * scale;
  std::optional<f32> chat_top;
  if (!step.hud.chat_display_panel.is_none()) {
    f32 top = H - kChatPanelTop * scale;
    if (!step.chat.chat_messages.empty()) {
      const f32 h = hud_measured_height(step.ui, step.hud.chat_display_panel);
      if (std::isfinite(h) && h > 1.0f) top = std::min(top, H - kStatusLinesTop * scale - gap - h);
      chat_top = top;
    }
    step.set_position(step.hud.chat_display_panel, {20.0f * scale, top});
  }
  if (step.hud.voice_speakers_panel.is_none()) return;
  f32 top = H - kVoicePanelTop * scale;
  const f32 voice = hud_measured_height(step.ui, step.hud.voice_speakers_panel);
  if (chat_top && std::isfinite(voice) && voice > 1.0f) top = std::min(top, *chat_top - gap - voice);
  step.set_position(step.hud.voice_speakers_panel, {22.0f * scale, top});
}

}  // namespace hud_notices_cpp

namespace hud_refresh {

void match_flow_notices(const Step& step) {
  using namespace hud_notices_cpp;
  const HudReads& game = step.game;
  if (!step.hud.map_vote_panel.is_none()) {
    const bool visible = step.notices.map_vote_active && !game.tab_held && !step.notices.match_recap_active &&
                         !game.config.permanent_scoreboard;
    step.send_visibility(step.hud.map_vote_panel, visible);
    step.set_visibility(step.hud.map_vote_text, visible);
    if (step.notices.map_vote_active) {
      step.notices.map_vote_timer -= step.dt;
      const std::optional<std::string> current = current_map_name(game.current_map_path);
      const std::span<const std::string> rows =
          std::span(step.notices.map_vote_maps)
              .first(std::min(step.notices.map_vote_maps.size(), kMapVoteRows));
      // Built again only when what it shows changed: the seconds, a count, a mark.
      if (step.hud.hud_sent.source(step.hud.map_vote_text, map_vote_key(step.notices.map_vote_timer, rows,
                                                                        step.notices.map_vote_votes,
                                                                        step.game.my_map_vote, current)))
        step.set_text(step.hud.map_vote_text,
                      map_vote_text(step.notices.map_vote_timer, rows, step.notices.map_vote_votes,
                                    step.game.my_map_vote, current));
      if (!step.hud.map_vote_text.is_none()) {
        // The last layout's height: one frame behind the text.
        const f32 h = hud_measured_height(step.ui, step.hud.map_vote_text);
        if (std::isfinite(h) && h > 1.0f) step.send_height(step.hud.map_vote_panel, h + 40.0f * step.scale);
      }
      // A vote whose result never comes closes on its own once its time ran out.
      if (!(step.notices.map_vote_timer > -kMapVoteGraceSeconds)) {
        step.notices.map_vote_active = false;
        step.send_visibility(step.hud.map_vote_panel, false);
        step.set_visibility(step.hud.map_vote_text, false);
      }
    }
  }
  if (!step.hud.halftime_announce_text.is_none())
    step.set_visibility(step.hud.halftime_announce_text,
                        tick_timer(step.notices.halftime_announce_timer, step.dt));
  if (!step.hud.ban_announce_text.is_none()) {
    const bool shown = tick_timer(step.notices.ban_announce_timer, step.dt);
    step.set_visibility(step.hud.ban_announce_text, shown);
    if (shown) step.set_text(step.hud.ban_announce_text, step.notices.ban_announce_message);
  }
  if (!step.hud.round_bonus_text.is_none()) {
    const bool shown = tick_timer(step.notices.round_bonus_timer, step.dt);
    if (shown) step.set_text(step.hud.round_bonus_text, step.notices.round_bonus_message);
    // It lies where the open console has its input line: it waits under the console, as the
    // round summary waits under the scoreboard, its time running on.
    step.set_visibility(step.hud.round_bonus_text, shown && !step.console.console_open);
  }
}

void zoom_overlays(const Step& step) {
  const HudReads& game = step.game;
  if (step.hud.scope_overlay.is_none()) return;
  step.send_visibility(step.hud.scope_overlay, game.is_zoomed);
  if (!game.crosshair_root.is_none())
    step.send_visibility(game.crosshair_root,
                         !game.is_zoomed && (game.spectator_mode == SpectatorMode::None ||
                                             game.spectator_mode == SpectatorMode::FollowPlayer));
  // Only hidden here: the effects pass shows the weapon model again.
  if (game.is_zoomed && step.out.hide_viewmodel) step.out.hide_viewmodel();
}

void ready_prompt(const Step& step) {
  const HudReads& game = step.game;
  if (step.hud.ready_text.is_none()) return;
  const bool visible = game.match.game_phase == GamePhase::Warmup && game.match.total_players >= 2 &&
                       !step.notices.match_recap_active && !step.notices.map_vote_active &&
                       game.match.mode == game::GameMode::Comp;
  // It lies inside the buy menu's panel: it waits while the menu is open, as the round bonus
  // waits under the console.
  step.set_visibility(step.hud.ready_text, visible && !buy_menu_shown(step));
  if (!visible) return;
  const ReadyState state{game.observer,
                         game.is_ready,
                         game.is_short_consent,
                         game.match.ready_players,
                         game.match.total_players,
                         game.match.short_consent_players};
  step.set_text(step.hud.ready_text, ready_prompt_text(game.comp_roster_status, state));
}

void chat_and_console(const Step& step) {
  using namespace hud_notices_cpp;
  const HudReads& game = step.game;
  age_chat(step.chat.chat_messages, step.dt);
  if (!step.hud.chat_display_text.is_none()) {
    step.send_visibility(step.hud.chat_display_panel, !step.chat.chat_messages.empty());
    if (!step.chat.chat_messages.empty())
      step.send_text(step.hud.chat_display_text, chat_history_text(step.chat.chat_messages));
    stack_left_panels(step);
  }
  if (!step.hud.chat_input_text.is_none()) {
    step.set_visibility(step.hud.chat_input_text, step.controls.chat_input_active);
    if (step.controls.chat_input_active)
      step.set_text(step.hud.chat_input_text,
                    fmt::format("{} {}_", step.controls.chat_input_team ? "Say (TEAM):" : "Say:",
                                step.controls.chat_input_buffer));
  }
  if (!step.hud.console_display_text.is_none()) {
    step.send_visibility(step.hud.console_display_panel, step.console.console_open);
    if (step.console.console_open)
      step.send_text(step.hud.console_display_text, console_log_text(step.console.console_log));
  }
  if (!step.hud.console_input_text.is_none()) {
    step.set_visibility(step.hud.console_input_text, step.console.console_open);
    if (step.console.console_open)
      step.set_text(step.hud.console_input_text, fmt::format("] {}_", step.console.console_input));
  }
  if (!step.hud.console_suggest_panel.is_none()) {
    const std::vector<std::string>& names = game.console_suggestions;
    const bool shown = step.console.console_open && !names.empty();
    if (shown) {
      const usize selected = std::min(step.console.console_suggest_sel, names.size() - 1);
      std::string text;
      for (usize i = 0; i < names.size(); ++i) {
        if (i != 0) text += '\n';
        text += fmt::format("{}{}", i == selected ? "> " : "  ", completion_entry(game, names[i]));
      }
      step.send_text(step.hud.console_suggest_text, std::move(text));
    }
    step.send_visibility(step.hud.console_suggest_panel, shown);
  }
}

void damage_arcs(const Step& step) {
  const HudReads& game = step.game;
  if (!step.notices.damage_indicators.empty()) {
    for (auto& [bearing, remaining] : step.notices.damage_indicators) remaining -= step.dt;
    std::erase_if(step.notices.damage_indicators, [](const auto& e) { return !(e.second > 0.0f); });
  }
  for (const WidgetHandle handle : step.hud.damage_indicator_handles) remove_widget(step.ui, handle);
  step.hud.damage_indicator_handles.clear();
  if (step.notices.damage_indicators.empty() || game.spectator_mode != SpectatorMode::None) return;
  const glm::vec2 screen = hud_screen_size(step.ui);
  const glm::vec2 centre = screen * 0.5f;
  for (const auto& [bearing, remaining] : step.notices.damage_indicators) {
    const auto triangles = damage_arc_triangles(bearing, game.player.state.yaw, centre, 110.0f * step.scale,
                                                122.0f * step.scale);
    step.hud.damage_indicator_handles.push_back(
        build_hud_triangles(step.ui, screen, {225, 45, 45, damage_arc_alpha(remaining)}, triangles));
  }
}

}  // namespace hud_refresh

}  // namespace varlen::client
