#pragma once

// The HUD's panel of the teammates talking now, one name a line, hidden while none talks; a
// change of who talks is told to the log once.
#include <chrono>

namespace torvu {
class UserInterface;
}

namespace varlen::client {

struct HudWidgetSet;
struct RemotePlayers;
struct VoiceState;

// Nothing before the HUD's panel exists; `now` stamps the voice streams' activity.
void update_speakers_panel(VoiceState& voice, const HudWidgetSet& hud, const RemotePlayers& remote,
                           torvu::UserInterface& ui, std::chrono::steady_clock::time_point now);

}  // namespace varlen::client
