#pragma once

// The Opus encoder of the local voice: 48 kHz, one channel, the VoIP profile, 24 000 bit/s, with
// its 400-byte packet buffer. A copy is a new encoder: no encoder state is shared or copied.
#include <array>
#include <cstdint>
#include <span>

#include "game/scalars.hpp"

struct OpusEncoder;

namespace varlen::client {

inline constexpr game::i32 kVoiceSampleRate = 48000;
inline constexpr game::i32 kVoiceBitrate = 24000;
inline constexpr game::usize kVoicePacketBytes = 400;

class VoiceEncoder {
 public:
  // A failure to make the encoder stops the program: 48 kHz mono voice is always supported.
  VoiceEncoder();
  VoiceEncoder(const VoiceEncoder&) : VoiceEncoder() {}
  VoiceEncoder& operator=(const VoiceEncoder&);
  VoiceEncoder(VoiceEncoder&& other) noexcept;
  VoiceEncoder& operator=(VoiceEncoder&& other) noexcept;
  ~VoiceEncoder();

  // Encodes `samples` (samples ÷ channels per channel) into the packet buffer: the packet's
  // length, or a negative Opus error.
  game::i32 encode(std::span<const std::int16_t> samples);
  // The first `length` bytes of the packet buffer.
  std::span<const game::u8> packet(game::usize length) const { return std::span(packet_buf_).first(length); }
  game::i32 channels() const { return channels_; }

 private:
  OpusEncoder* encoder_ = nullptr;
  std::array<game::u8, kVoicePacketBytes> packet_buf_{};
  game::i32 channels_ = 1;
};

}  // namespace varlen::client
