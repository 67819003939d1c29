#include "client/voice/game/speakers_panel.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/state/connection/voice_state.hpp"
#include "client/state/received/remote_players.hpp"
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

void update_speakers_panel(VoiceState& voice, const HudWidgetSet& hud, const RemotePlayers& remote,
                           torvu::UserInterface& ui, std::chrono::steady_clock::time_point now) {
  if (hud.voice_speakers_panel.is_none()) {
    VLOG_TRACE(kHudTarget, "[voice] HUD not ready (widget handle is NONE)");
    return;
  }
  const std::vector<game::PlayerId> active = voice.voice_decoder.active_team_speakers(now);
  if (!active.empty() && active != voice.voice_hud_last_active) {
    VLOG_INFO(kHudTarget, "[voice] HUD: active speakers = {}", speakers_text(active));
    voice.voice_hud_last_active = active;
  } else if (active.empty() && !voice.voice_hud_last_active.empty()) {
    VLOG_INFO(kHudTarget, "[voice] HUD: no active speakers");
    voice.voice_hud_last_active.clear();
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
  set_widget_text(ui, hud.voice_speakers_text, std::move(lines));
  set_widget_visible(ui, hud.voice_speakers_panel, true);
}

}  // namespace varlen::client
