/*
 * Feeds voice playback and then lists the teammates who are speaking in a HUD panel.
 * play_heard_voices pumps the playback from the decoder first; update_speakers_panel then asks the
 * same decoder who is active. The list last logged stays in VoiceStreams, so the info lines appear
 * on a change, while the panel itself is updated on each call once its widget exists.
 */
#include "client/voice/game/speakers_panel.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/config/settings.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/connection/voice_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/received/voice_streams.hpp"
#include "client/state/shown/hud_widget_set.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace {

constexpr std::string_view kHudTarget = "client::ui::hud";

std::string speakers_text(const std::vector<game::PlayerId>& ids) {
  std::vector<std::string> items;
  for (const game::PlayerId id : ids) items.push_back(id.debug());
  return fmt::format("[{}]", fmt::join(items, ", "));
}

}  // namespace

void update_speakers_panel(VoiceStreams& streams, const HudWidgetSet& hud, const RemotePlayers& remote,
                           torvu::UserInterface& ui, std::chrono::steady_clock::time_point now) {
  // This return leaves voice_hud_last_active alone, so a speaker who is still active when the
  // panel first exists is logged then as a change.
  if (hud.voice_speakers_panel.is_none()) {
    VLOG_TRACE(kHudTarget, "[voice] HUD not ready (widget handle is NONE)");
    return;
  }
  const std::vector<game::PlayerId> active = streams.voice_decoder.active_team_speakers(now);
  // The whole vector is compared, order included. Going from {3} to {3, 5} logs once and a repeat
  // of {3, 5} logs nothing; an empty list after that takes the other branch and clears the memory.
  if (!active.empty() && active != streams.voice_hud_last_active) {
    VLOG_INFO(kHudTarget, "[voice] HUD: active speakers = {}", speakers_text(active));
    streams.voice_hud_last_active = active;
  } else if (active.empty() && !streams.voice_hud_last_active.empty()) {
    VLOG_INFO(kHudTarget, "[voice] HUD: no active speakers");
    streams.voice_hud_last_active.clear();
  }
  if (active.empty()) {
    set_widget_visible(ui, hud.voice_speakers_panel, false);
    return;
  }
  std::string lines;
  for (const game::PlayerId id : active) {
    if (!lines.empty()) lines += '\n';
    const auto found = remote.remote_players.find(id);
    std::string name =
        found != remote.remote_players.end() ? found->second.name : fmt::format("player {}", id.value);
    // A name is one line of the panel.
    std::erase_if(name, [](char c) { return c == '\n' || c == '\r'; });
    lines += "● " + name;
  }
  // The text is replaced before the panel is made visible, so it does not open with the names of
  // earlier speakers.
  set_widget_text(ui, hud.voice_speakers_text, std::move(lines));
  set_widget_visible(ui, hud.voice_speakers_panel, true);
}

void play_heard_voices(VoiceState& voice, VoiceStreams& streams, const GameSettings& settings,
                       const PeerRoster& roster, const HudWidgetSet& hud, const RemotePlayers& remote,
                       torvu::Scene& scene, torvu::UserInterface& ui, game::f32 dt,
                       const std::function<std::chrono::steady_clock::time_point()>& clock) {
  voice.voice_playback.pump(scene, streams.voice_decoder, settings.voice_auto_level, roster.peer_client_ids,
                            settings.voice_player_overrides, settings.voice_teammate_volume,
                            settings.voice_enemy_volume, settings.voice_level_target_dbfs,
                            settings.voice_level_halflife_s, dt, clock());
  // The clock is read a second time, so time spent in the pump counts when the active speakers are
  // chosen.
  update_speakers_panel(streams, hud, remote, ui, clock());
}

}  // namespace varlen::client
