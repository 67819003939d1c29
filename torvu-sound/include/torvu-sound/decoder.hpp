#pragma once

// Turns an encoded sound file (WAV with PCM or float data, Ogg Vorbis) into interleaved f32
// samples, one packet at a time. The format is recognised by the content, not the name.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "torvu-sound/data_source.hpp"
#include "torvu-sound/error.hpp"

namespace torvu::sound {

class Decoder {
 public:
  // Consumes a File or Memory source. Opens the format reader, takes the exact length of the
  // sound and decodes the first packet.
  static std::expected<Decoder, SoundError> create(DataSource source);

  Decoder(Decoder&& other) noexcept;
  Decoder& operator=(Decoder&& other) noexcept;
  ~Decoder();

  // Reads and decodes the next packet; the end of the stream is an error. A damaged packet is
  // skipped with one warning; only the end of the stream (or a failing read) ends the sound.
  std::expected<std::vector<f32>, SoundError> samples();

  // The sample sequence: the rest of the pending packet, then packet after packet. It ends at
  // the end of the stream and stays ended until a seek.
  std::optional<f32> next();
  // Appends up to `count` samples of the sequence to `out` (whose capacity is reused) and gives
  // how many came; fewer than asked means the sequence ended.
  usize read_samples_into(std::vector<f32>& out, usize count);

  // Accurate seek; the next sample delivered is the one at `time` (clamped to the end).
  std::expected<void, SoundError> time_seek(Duration time);

  usize channel_count() const { return channel_count_; }
  usize sample_rate() const { return sample_rate_; }
  // The exact length in frames.
  usize channel_duration_in_samples() const { return channel_duration_in_samples_; }

  // Decoder { channel_count: 2, sample_rate: 44100, channel_duration_in_samples: 1000 }
  std::string debug() const;

  struct Backend;

 private:
  explicit Decoder(std::unique_ptr<Backend> backend);
  bool refill();

  std::unique_ptr<Backend> backend_;
  std::vector<f32> pending_;
  usize pending_at_ = 0;
  bool ended_ = false;
  usize channel_count_ = 0;
  usize sample_rate_ = 0;
  usize channel_duration_in_samples_ = 0;
};

}  // namespace torvu::sound
