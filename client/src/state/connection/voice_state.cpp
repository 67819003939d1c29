// The special members of voice chat's record, where the microphone and the encoder are whole.
#include "client/state/connection/voice_state.hpp"

#include "client/audio/audio_io.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_encoder.hpp"

namespace varlen::client {

VoiceState::VoiceState() = default;
VoiceState::VoiceState(const VoiceState&) = default;
VoiceState::VoiceState(VoiceState&&) noexcept = default;
VoiceState& VoiceState::operator=(const VoiceState&) = default;
VoiceState& VoiceState::operator=(VoiceState&&) noexcept = default;
VoiceState::~VoiceState() = default;

VoiceState::VoiceState(const VoiceState& source, std::chrono::steady_clock::time_point now)
    : voice_playback(now),
      voice_capture(source.voice_capture),
      voice_encoder(source.voice_encoder),
      voice_seq(source.voice_seq),
      voice_audio_io(source.voice_audio_io) {}

}  // namespace varlen::client
