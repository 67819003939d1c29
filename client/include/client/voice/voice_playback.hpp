#pragma once

// Playback of decoded voice, one streaming sound per speaker. A copy is a new playback with no
// speakers, stamped with the moment of the copy.
#include <chrono>

#include "game/scalars.hpp"

namespace varlen::client {

class VoicePlayback {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  explicit VoicePlayback(Instant now = std::chrono::steady_clock::now()) : last_log(now) {}
  VoicePlayback(const VoicePlayback&) : VoicePlayback() {}
  VoicePlayback& operator=(const VoicePlayback&) {
    *this = VoicePlayback();
    return *this;
  }
  VoicePlayback(VoicePlayback&&) noexcept = default;
  VoicePlayback& operator=(VoicePlayback&&) noexcept = default;

  Instant last_log;
  game::usize active_speakers = 0;
  game::u32 blocks_pushed = 0;
  game::u32 blocks_dropped = 0;
};

}  // namespace varlen::client
