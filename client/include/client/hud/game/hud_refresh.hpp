#pragma once

// What the areas of the HUD refresh share: the HUD's own records, what they read of the rest of
// the client (gathered each step by `Game::update_hud_content`), the few values of other groups
// the refresh keeps, the step's user interface, its HUD scale and dt, and whose state the status
// lines show.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/config/client_config.hpp"
#include "client/config/settings.hpp"
#include "client/hud/hud.hpp"
#include "client/hud/hud_sent.hpp"
#include "client/hud/hud_text.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/map_areas.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/match/chat_state.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/match/round_phase.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/received/ground_gun.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/run/console_state.hpp"
#include "client/state/shown/effects_state.hpp"
#include "client/state/shown/hud_widget_set.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"

namespace torvu {
class PluginContext;
class UserInterface;
}  // namespace torvu

namespace varlen::client {

namespace proto = game::protocol;
using game::i32;
using game::PlayerId;
using game::u16;
using game::u32;
using game::u8;
using game::WeaponType;
using WidgetHandle = torvu::Handle<torvu::UiNode>;

// What the refresh reads of the rest of the client. References see the live values: an area run
// later in the step reads what an earlier one wrote.
struct HudReads {
  const PlayerController& player;
  const MatchStatus& match;
  const ConnectionState& connection;
  const RemotePlayers& remote;
  const ClientConfig& config;
  const GameSettings& settings;
  const proto::BombState& bomb_state;
  const game::Team& local_team;
  const SpectatorMode& spectator_mode;
  const std::optional<PlayerId>& spectated_player_id;
  const std::optional<PlayerId>& bomb_carrier;
  const std::optional<game::Team>& bomb_carrier_team;
  const bool& observer;
  const bool& director_auto;
  const bool& tab_held;
  const bool& buy_menu_open;
  const bool& is_zoomed;
  const bool& is_ready;
  const bool& is_short_consent;
  const bool& ptt_held;
  const bool& server_ranked;
  // A scenario runs the client; a bot drives it.
  bool scenario_player = false;
  bool bot_player = false;
  const std::optional<std::string>& current_map_path;
  const std::optional<std::string>& current_area;
  const std::vector<Area>& areas;
  // The audio probe's status line while a probe runs.
  const std::string* spatial_probe_status = nullptr;
  const std::optional<u32>& pickup_target;
  const std::vector<GroundGun>& ground_guns;
  const std::vector<SmokeCloud>& smoke_clouds;
  const glm::vec3& death_cam_position;
  const glm::vec3& free_cam_position;
  const f32& local_flash_peak;
  const f32& local_flash_duration_remaining;
  const std::vector<u8>& my_refundable_slots;
  // The local player's figures for its scoreboard row.
  const proto::PlayerRanks& my_ranks;
  const proto::CareerCard& my_career;
  const f32& my_score;
  const u32& my_kills;
  const u32& my_assists;
  const u32& my_flash_assists;
  const u32& my_team_flashes;
  const u32& my_enemies_flashed;
  const u32& my_deaths;
  // What is known of the other players.
  const std::unordered_map<PlayerId, u32>& peer_money;
  const std::unordered_map<PlayerId, proto::CareerCard>& peer_careers;
  const std::unordered_map<PlayerId, std::string>& peer_client_ids;
  const std::unordered_set<PlayerId>& peer_ready;
  // The maps the local player picks in the map vote.
  const std::unordered_set<u8>& my_map_vote;
  const std::unordered_set<PlayerId>& peer_short_consent;
  const std::unordered_map<PlayerId, u8>& reported_players;
  const std::unordered_map<PlayerId, std::pair<u16, u16>>& kick_tallies;
  const std::pair<f32, f32>& cursor_screen_pos;
  const WidgetHandle& crosshair_root;
  // Worked out by the caller: the round line's objective, the competitive roster, the console's
  // completions of its input line.
  std::string plant_obligation_suffix;
  RosterStatus comp_roster_status;
  std::vector<std::string> console_suggestions;
  // Asked only while the scoreboard shows: the teammates speaking now, and whether the connected
  // server counts as official.
  std::function<std::vector<PlayerId>()> team_speakers;
  std::function<bool()> counts_as_official;
};

// The values of other groups the refresh keeps: the local plant and defuse times, the published
// flash strength and the bomb-death countdown; and the weapon model the zoom hides (none:
// nothing to hide).
struct HudWrites {
  f32& local_plant_progress;
  f32& local_defuse_progress;
  f32& bomb_death_flash_timer;
  std::optional<FlashEffect>& flash_effect;
  std::function<void()> hide_viewmodel;
};

namespace hud_refresh {

struct Step {
  // The HUD's own records.
  HudWidgetSet& hud;
  ChatState& chat;
  const ConsoleState& console;
  const LocalControls& controls;  // the chat line being typed
  MatchNotices& notices;
  const HudReads& game;
  HudWrites& out;
  torvu::UserInterface& ui;
  f32 scale = 1.0f;  // the HUD scale (hud_values.hpp)
  f32 dt = 0.0f;  // seconds
  // The view target: the local player, a followed player, or neither.
  const PlayerController* local = nullptr;
  const proto::NetworkPlayer* remote = nullptr;
  // The followed player's economy, when known.
  const proto::SpectatorEconomyEntry* economy = nullptr;

  bool has_target() const { return local != nullptr || remote != nullptr; }

  // Every change the refresh makes goes through these, and each queues its message only when the
  // value differs from the last one queued to the widget (`HudWidgetSet::hud_sent`): a step where nothing
  // changed queues nothing. The first three also reach an outlined line's copies.
  void set_text(WidgetHandle widget, std::string text) const {
    if (hud.hud_sent.text(widget, text)) hud_set_text(ui, hud.hud_text_shadows, widget, std::move(text));
  }
  void set_visibility(WidgetHandle widget, bool visible) const {
    if (hud.hud_sent.visibility(widget, visible))
      hud_set_visibility(ui, hud.hud_text_shadows, widget, visible);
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
// The scoreboard: visibility, header, rows, buttons and hit rectangles (the caller frees the
// cursor).
void scoreboard(const Step& step);
// The viewed player's teammate colour name.
void teammate_color_label(const Step& step);
// Areas 34-35: money line and buy menu.
void money_and_buy_menu(const Step& step);
// Whether the buy menu's panel shows in this step.
bool buy_menu_shown(const Step& step);

}  // namespace hud_refresh

// Builds every HUD widget into `hud` for a `screen` of the given size at HUD scale `scale`, and the
// half-time line; `between` runs after the full-screen veils and before every line (the
// crosshair goes there) and gets the screen's centre and size.
void build_hud_widgets(torvu::UserInterface& ui, HudWidgetSet& hud,
                       glm::vec2 screen, f32 scale,
                       const std::function<void(f32 cx, f32 cy, f32 w, f32 h)>& between);

}  // namespace varlen::client
