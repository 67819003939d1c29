#pragma once

// The voices heard each frame: the streams played, and the HUD's panel of the teammates talking
// now, one name a line, hidden while none talks; a change of who talks is told to the log once.
#include <chrono>
#include <functional>

#include "game/scalars.hpp"

namespace torvu {
class Scene;
class UserInterface;
}

namespace varlen::client {

struct GameSettings;
struct HudWidgetSet;
struct PeerRoster;
struct RemotePlayers;
struct VoiceState;
struct VoiceStreams;

// Nothing before the HUD's panel exists; `now` stamps the voice streams' activity.
void update_speakers_panel(VoiceStreams& streams, const HudWidgetSet& hud, const RemotePlayers& remote,
                           torvu::UserInterface& ui, std::chrono::steady_clock::time_point now);
// The frame's voices: the streams' frames played per speaker at the settings' volumes and levels
// (each speaker's settings found by the roster's client id), then the speaker panel; `clock`
// stamps each in turn.
void play_heard_voices(VoiceState& voice, VoiceStreams& streams, const GameSettings& settings,
                       const PeerRoster& roster, const HudWidgetSet& hud, const RemotePlayers& remote,
                       torvu::Scene& scene, torvu::UserInterface& ui, game::f32 dt,
                       const std::function<std::chrono::steady_clock::time_point()>& clock);

}  // namespace varlen::client
