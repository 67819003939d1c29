/*
 * Applies a new microphone gain or device to the settings and to a capture that may be open,
 * without saving the settings.
 */
#include "client/voice/game/voice_settings.hpp"

#include <algorithm>

#include "client/config/settings.hpp"
#include "client/voice/voice_capture.hpp"

namespace varlen::client {

void set_voice_input_gain(GameSettings& settings, OptionalBox<VoiceCapture>& capture, game::f32 gain) {
  const game::f32 kept = gain > 0.0f ? std::min(gain, 4.0f) : 0.0f;  // NaN too
  settings.voice_input_gain = kept;
  if (capture) capture->set_gain(kept);
}

void choose_voice_input_device(GameSettings& settings, OptionalBox<VoiceCapture>& capture,
                               std::optional<std::string> device) {
  if (device == settings.voice_input_device) return;
  settings.voice_input_device = std::move(device);
  // An open capture stays on its old device, so it is dropped and has to be started again.
  capture.reset();
}

}  // namespace varlen::client
