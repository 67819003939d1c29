#pragma once

// Voice chat's own part of `Game`: the playback of the streams heard (`VoiceStreams`), the
// microphone and its encoder with the sequence of the frames sent, and the audio layer the
// microphone opens on. The push-to-talk key starts the microphone, the send pump drains it, the
// sound frame plays the streams; all of it voice chat's.
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "client/state/field_list.hpp"
#include "client/state/optional_box.hpp"
#include "client/voice/voice_playback.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

class AudioIo;
class VoiceCapture;
class VoiceEncoder;

struct VoiceState {
  // Out of line, where the microphone and the encoder are whole types.
  VoiceState();
  VoiceState(const VoiceState&);
  VoiceState(VoiceState&&) noexcept;
  VoiceState& operator=(const VoiceState&);
  VoiceState& operator=(VoiceState&&) noexcept;
  ~VoiceState();
  // A copy whose playback is a new one stamped `now`: it reads nothing of the source's. A present microphone stops the program, as its own copy does.
  VoiceState(const VoiceState& source, std::chrono::steady_clock::time_point now);

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/connection/voice_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
