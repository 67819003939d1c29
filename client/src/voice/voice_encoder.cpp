/*
 * Wraps one Opus encoder for 48 kHz voice and owns its handle. The encoder can be moved but its
 * history is not duplicated, and a moved-from object holds null, which both the destructor and
 * `encode` accept.
 */
#include "client/voice/voice_encoder.hpp"

#include <opus.h>

#include <utility>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"

namespace varlen::client {

VoiceEncoder::VoiceEncoder() {
  int error = OPUS_OK;
  encoder_ = opus_encoder_create(kVoiceSampleRate, channels_, OPUS_APPLICATION_VOIP, &error);
  if (encoder_ == nullptr || error != OPUS_OK)
    torvu::panic(fmt::format("opus encoder init failed ({}) although 48 kHz mono voice is always supported",
                             opus_strerror(error)));
  opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(kVoiceBitrate));
}

// Copying carries over no encoder state: the target gets a fresh encoder through the move
// assignment, which also frees its old one. Self-assignment keeps the running encoder.
VoiceEncoder& VoiceEncoder::operator=(const VoiceEncoder& other) {
  if (this != &other) *this = VoiceEncoder();
  return *this;
}

VoiceEncoder::VoiceEncoder(VoiceEncoder&& other) noexcept
    : encoder_(std::exchange(other.encoder_, nullptr)),
      packet_buf_(other.packet_buf_),
      channels_(other.channels_) {}

VoiceEncoder& VoiceEncoder::operator=(VoiceEncoder&& other) noexcept {
  if (this != &other) {
    if (encoder_ != nullptr) opus_encoder_destroy(encoder_);
    encoder_ = std::exchange(other.encoder_, nullptr);
    packet_buf_ = other.packet_buf_;
    channels_ = other.channels_;
  }
  return *this;
}

VoiceEncoder::~VoiceEncoder() {
  if (encoder_ != nullptr) opus_encoder_destroy(encoder_);
}

// Returns the packet's byte count, or a negative Opus error. The bytes lie in `packet_buf_` until
// the next call, and `samples` must be a frame length Opus accepts, such as 960.
game::i32 VoiceEncoder::encode(std::span<const std::int16_t> samples) {
  if (encoder_ == nullptr) return OPUS_INVALID_STATE;
  const int per_channel = static_cast<int>(samples.size()) / channels_;
  return opus_encode(encoder_, samples.data(), per_channel, packet_buf_.data(),
                     static_cast<opus_int32>(packet_buf_.size()));
}

}  // namespace varlen::client
