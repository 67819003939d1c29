#pragma once

// The audio thread's end of one speaker: the sound engine's streaming buffer reads the queued
// blocks, a window at a time. It never ends; with nothing queued it plays silence, since an
// empty answer would end the engine's block early.
#include <span>
#include <string>

#include "client/voice/voice_channel.hpp"
#include "client/voice/voice_playback.hpp"
#include "torvu-sound/data_source.hpp"

namespace varlen::client {

class VoicePcmSource final : public torvu::sound::RawStreamingDataSource {
 public:
  // One hour at 48 kHz.
  static constexpr game::usize kDurationSamples = 172'800'000;

  explicit VoicePcmSource(ChannelReceiver<VoicePcmBlock> blocks) : blocks_(std::move(blocks)) {}

  std::optional<game::f32> next() override;
  // The samples `next` would give, whole runs of a block at a time; always fills `out`.
  game::usize read(std::span<game::f32> out) override;
  game::usize sample_rate() const override { return 48000; }
  game::usize channel_count() const override { return 1; }
  std::expected<void, torvu::sound::SoundError> rewind() override { return {}; }
  std::expected<void, torvu::sound::SoundError> time_seek(torvu::sound::Duration) override { return {}; }
  game::usize channel_duration_in_samples() const override { return kDurationSamples; }
  std::string debug() const override { return "VoicePcmSource { .. }"; }

 private:
  ChannelReceiver<VoicePcmBlock> blocks_;
  VoicePcmBlock current_;
  game::usize pos_ = 0;
};

}  // namespace varlen::client
