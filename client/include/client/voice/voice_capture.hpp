#pragma once

// A running microphone capture. The input stream cannot be shared, so a present capture cannot
// be copied: copying one stops the program.
namespace varlen::client {

class VoiceCapture {
 public:
  VoiceCapture() = default;
  VoiceCapture(const VoiceCapture&);
  VoiceCapture& operator=(const VoiceCapture&);
  VoiceCapture(VoiceCapture&&) noexcept = default;
  VoiceCapture& operator=(VoiceCapture&&) noexcept = default;
};

}  // namespace varlen::client
