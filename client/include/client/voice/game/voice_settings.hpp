#pragma once

// What the settings screen's voice rows do to a running game: a new input gain reaches a running
// capture at once; another input device closes the capture, so that the next push-to-talk press
// opens the new one.
#include <optional>
#include <string>

#include "client/state/optional_box.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct GameSettings;
class VoiceCapture;

// Stores clamp(gain, 0, 4) (NaN: 0) in the settings and in the running capture.
void set_voice_input_gain(GameSettings& settings, OptionalBox<VoiceCapture>& capture, game::f32 gain);
// Stores the device (none: the system default) and drops the capture when it changed.
void choose_voice_input_device(GameSettings& settings, OptionalBox<VoiceCapture>& capture,
                               std::optional<std::string> device);

}  // namespace varlen::client
