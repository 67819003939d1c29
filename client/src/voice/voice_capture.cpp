#include "client/voice/voice_capture.hpp"

#include "torvu-core/panic.hpp"

namespace varlen::client {

VoiceCapture::VoiceCapture(const VoiceCapture&) {
  torvu::panic(
      "not implemented: VoiceCapture cannot be cloned: the audio input stream cannot be shared between "
      "copies");
}

VoiceCapture& VoiceCapture::operator=(const VoiceCapture& other) {
  if (this != &other) *this = VoiceCapture(other);
  return *this;
}

}  // namespace varlen::client
