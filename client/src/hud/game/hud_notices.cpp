// The HUD areas around the round: the map vote and the announcements, the scope, the ready
// prompt, chat and console, and the damage arcs. Timers are tested before they are counted down.
#include <algorithm>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "client/app/console.hpp"
#include "client/hud/hud_values.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/hud/notices.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/tuning.hpp"
#include "hud_refresh.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"

namespace varlen::client {

namespace hud_notices_cpp {

// How long a vote shows 0 seconds, waiting for the server's result, before it closes.
constexpr f32 kMapVoteGraceSeconds = 1.0f;
// The candidates a key can pick (1 to 9, then 0): a server's longer list would run the panel off
// the screen with rows no key reaches.
constexpr usize kMapVoteRows = 10;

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

std::string completion_entry(const Game& game, std::string_view name) {
  for (const game::Tunable& t : game::tunables())
    if (t.name == name) return fmt::format("{} {}   {}", name, console::fmt(t.value()), t.description);
  for (const auto& [command, description] : kCommandDescriptions)
    if (command == name) return fmt::format("{}   {}", name, description);
  if (const ClSetting* row = find_cl_setting(name))
    return fmt::format("{} {}   {}", name, console::fmt(row->get(game.settings)), row->description);
  return fmt::format("{}   {}", name, "");
}

}  // namespace hud_notices_cpp

namespace hud_refresh {

void match_flow_notices(const Step& step) {
  using namespace hud_notices_cpp;
  Game& game = step.game;
  if (!game.hud.map_vote_panel.is_none()) {
    const bool visible =
        game.map_vote_active && !game.tab_held && !game.match_recap_active && !game.config.permanent_scoreboard;
    step.send_visibility(game.hud.map_vote_panel, visible);
    step.set_visibility(game.hud.map_vote_text, visible);
    if (game.map_vote_active) {
      game.map_vote_timer -= step.dt;
      const std::optional<std::string> current = current_map_name(game.current_map_path);
      const std::span<const std::string> rows =
          std::span(game.map_vote_maps).first(std::min(game.map_vote_maps.size(), kMapVoteRows));
      // Built again only when what it shows changed: the seconds, a count, a mark.
      if (game.hud.hud_sent.source(game.hud.map_vote_text,
                               map_vote_key(game.map_vote_timer, rows, game.map_vote_votes, game.my_map_vote, current)))
        step.set_text(game.hud.map_vote_text,
                      map_vote_text(game.map_vote_timer, rows, game.map_vote_votes, game.my_map_vote, current));
      if (!game.hud.map_vote_text.is_none()) {
        // The last layout's height: one frame behind the text.
        const f32 h = hud_measured_height(step.ui, game.hud.map_vote_text);
        if (std::isfinite(h) && h > 1.0f) step.send_height(game.hud.map_vote_panel, h + 40.0f * step.s);
      }
      // A vote whose result never comes closes on its own once its time ran out.
      if (!(game.map_vote_timer > -kMapVoteGraceSeconds)) {
        game.map_vote_active = false;
        step.send_visibility(game.hud.map_vote_panel, false);
        step.set_visibility(game.hud.map_vote_text, false);
      }
    }
  }
  if (!game.halftime_announce_text.is_none())
    step.set_visibility(game.halftime_announce_text, tick_timer(game.halftime_announce_timer, step.dt));
  if (!game.hud.ban_announce_text.is_none()) {
    const bool shown = tick_timer(game.ban_announce_timer, step.dt);
    step.set_visibility(game.hud.ban_announce_text, shown);
    if (shown) step.set_text(game.hud.ban_announce_text, game.ban_announce_message);
  }
  if (!game.hud.round_bonus_text.is_none()) {
    const bool shown = tick_timer(game.round_bonus_timer, step.dt);
    if (shown) step.set_text(game.hud.round_bonus_text, game.round_bonus_message);
    step.set_visibility(game.hud.round_bonus_text, shown);
  }
}

void zoom_overlays(const Step& step) {
  Game& game = step.game;
  if (game.hud.scope_overlay.is_none()) return;
  step.send_visibility(game.hud.scope_overlay, game.is_zoomed);
  if (!game.crosshair.root.is_none())
    step.send_visibility(game.crosshair.root,
                        !game.is_zoomed && (game.spectator_mode == SpectatorMode::None ||
                                            game.spectator_mode == SpectatorMode::FollowPlayer));
  // Only hidden here: the effects pass shows the weapon model again.
  if (game.is_zoomed && !game.scene.is_none() && step.context != nullptr)
    game.viewmodel.hide(step.context->scenes.pool.borrow_mut(game.scene).graph);
}

void ready_prompt(const Step& step) {
  const Game& game = step.game;
  if (game.hud.ready_text.is_none()) return;
  const bool visible = game.match.game_phase == GamePhase::Warmup && game.match.total_players >= 2 &&
                       !game.match_recap_active && !game.map_vote_active &&
                       game.match.mode == game::GameMode::Comp;
  step.set_visibility(game.hud.ready_text, visible);
  if (!visible) return;
  const ReadyState state{game.observer,
                         game.is_ready,
                         game.is_short_consent,
                         game.match.ready_players,
                         game.match.total_players,
                         game.match.short_consent_players};
  step.set_text(game.hud.ready_text, ready_prompt_text(game.comp_roster_status(), state));
}

void chat_and_console(const Step& step) {
  using namespace hud_notices_cpp;
  Game& game = step.game;
  age_chat(game.chat_messages, step.dt);
  if (!game.hud.chat_display_text.is_none()) {
    step.send_visibility(game.hud.chat_display_panel, !game.chat_messages.empty());
    if (!game.chat_messages.empty()) step.send_text(game.hud.chat_display_text, chat_history_text(game.chat_messages));
  }
  if (!game.hud.chat_input_text.is_none()) {
    step.set_visibility(game.hud.chat_input_text, game.chat_input_active);
    if (game.chat_input_active)
      step.set_text(game.hud.chat_input_text,
                    fmt::format("{} {}_", game.chat_input_team ? "Say (TEAM):" : "Say:", game.chat_input_buffer));
  }
  if (!game.hud.console_display_text.is_none()) {
    step.send_visibility(game.hud.console_display_panel, game.console_open);
    if (game.console_open) step.send_text(game.hud.console_display_text, console_log_text(game.console_log));
  }
  if (!game.hud.console_input_text.is_none()) {
    step.set_visibility(game.hud.console_input_text, game.console_open);
    if (game.console_open) step.set_text(game.hud.console_input_text, fmt::format("] {}_", game.console_input));
  }
  if (!game.hud.console_suggest_panel.is_none()) {
    const std::vector<std::string> names = game.console_suggestions(game.console_input);
    const bool shown = game.console_open && !names.empty();
    if (shown) {
      const usize selected = std::min(game.console_suggest_sel, names.size() - 1);
      std::string text;
      for (usize i = 0; i < names.size(); ++i) {
        if (i != 0) text += '\n';
        text += fmt::format("{}{}", i == selected ? "> " : "  ", completion_entry(game, names[i]));
      }
      step.send_text(game.hud.console_suggest_text, std::move(text));
    }
    step.send_visibility(game.hud.console_suggest_panel, shown);
  }
}

void damage_arcs(const Step& step) {
  Game& game = step.game;
  if (!game.damage_indicators.empty()) {
    for (auto& [bearing, remaining] : game.damage_indicators) remaining -= step.dt;
    std::erase_if(game.damage_indicators, [](const auto& e) { return !(e.second > 0.0f); });
  }
  for (const WidgetHandle handle : game.hud.damage_indicator_handles) remove_widget(step.ui, handle);
  game.hud.damage_indicator_handles.clear();
  if (game.damage_indicators.empty() || game.spectator_mode != SpectatorMode::None) return;
  const glm::vec2 screen = hud_screen_size(step.ui);
  const glm::vec2 centre = screen * 0.5f;
  for (const auto& [bearing, remaining] : game.damage_indicators) {
    const auto triangles =
        damage_arc_triangles(bearing, game.player.state.yaw, centre, 110.0f * step.s, 122.0f * step.s);
    game.hud.damage_indicator_handles.push_back(
        build_hud_triangles(step.ui, screen, {225, 45, 45, damage_arc_alpha(remaining)}, triangles));
  }
}

}  // namespace hud_refresh

}  // namespace varlen::client
