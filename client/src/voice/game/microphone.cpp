/*
 * Turns a push-to-talk press or release into actions on the capture and encoder held in
 * VoiceState. The first press opens the input device, later presses reuse it, and a release pauses
 * the stream without closing it. release_microphone drops the capture, so the next press opens one
 * again with the device and gain then in the settings.
 */
#include "client/voice/game/microphone.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/config/settings.hpp"
#include "client/state/connection/voice_state.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_encoder.hpp"
#include "game/log.hpp"

namespace varlen::client {
namespace microphone_cpp {

constexpr std::string_view kVoiceLog = "client::game_audio";

}  // namespace microphone_cpp

void set_microphone_held(VoiceState& voice, const GameSettings& settings, bool pressed) {
  using namespace microphone_cpp;
  if (pressed) {
    if (!voice.voice_capture) {
      const std::optional<std::string>& device = settings.voice_input_device;
      const game::f32 gain = settings.voice_input_gain;
      auto started = voice.voice_audio_io ? VoiceCapture::start(device, gain, *voice.voice_audio_io)
                                          : VoiceCapture::start(device, gain);
      if (!started) {
        VLOG_WARN(kVoiceLog, "voice capture failed: {}", started.error().display());
      } else {
        VLOG_INFO(kVoiceLog, "voice capture started on '{}'", game::log::escape(started->device_name()));
        voice.voice_capture.emplace(std::move(*started));
      }
    }
    // The encoder is made even when the capture could not be: the next press may open it.
    if (!voice.voice_encoder) voice.voice_encoder.emplace();
    if (!voice.voice_capture) return;
    voice.voice_capture->set_transmitting(true);
    voice.voice_capture->play();
    return;
  }
  if (!voice.voice_capture) return;
  voice.voice_capture->set_transmitting(false);
  voice.voice_capture->pause();
  // Frames still queued at release are thrown away after the pause, so the next press does not
  // begin with old speech.
  voice.voice_capture->discard_queued();
}

void release_microphone(VoiceState& voice) { voice.voice_capture.reset(); }

}  // namespace varlen::client
