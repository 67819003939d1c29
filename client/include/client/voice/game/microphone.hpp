#pragma once

// The microphone as the push-to-talk key holds it: opened on the first press, transmitting while
// the key is down, paused on its release.
namespace varlen::client {

struct GameSettings;
struct VoiceState;

// A press opens the capture when none is open (on the settings' device and gain, a failure
// warned of, the next press trying again), makes the encoder when there is none, and starts
// transmitting; a release pauses the capture and drops what it queued.
void set_microphone_held(VoiceState& voice, const GameSettings& settings, bool pressed);
// Another input device was chosen: the capture closes, and the next press opens the new one.
void release_microphone(VoiceState& voice);

}  // namespace varlen::client
