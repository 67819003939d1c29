#pragma once

// The encoder of the local voice. A copy is a new encoder: no encoder state is shared or copied.
namespace varlen::client {

class VoiceEncoder {
 public:
  VoiceEncoder() = default;
  VoiceEncoder(const VoiceEncoder&) : VoiceEncoder() {}
  VoiceEncoder& operator=(const VoiceEncoder&) {
    *this = VoiceEncoder();
    return *this;
  }
  VoiceEncoder(VoiceEncoder&&) noexcept = default;
  VoiceEncoder& operator=(VoiceEncoder&&) noexcept = default;
};

}  // namespace varlen::client
