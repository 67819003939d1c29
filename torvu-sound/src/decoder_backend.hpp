#pragma once

// The format readers behind `Decoder`: each one reads packets of one container and codec.
#include <expected>
#include <memory>
#include <vector>

#include "torvu-sound/decoder.hpp"

namespace torvu::sound {

struct Decoder::Backend {
  enum class Read : u8 { Packet, End };

  virtual ~Backend() = default;
  // Decodes the next packet into `out` (cleared first, capacity kept), interleaved.
  virtual std::expected<Read, SoundError> read_packet(std::vector<f32>& out) = 0;
  // Moves so that the next packet starts at `frame` (at most the length).
  virtual std::expected<void, SoundError> seek_frame(u64 frame) = 0;

  // Non-finite samples of a file become silence; the first one of a file is reported.
  void sanitise(std::span<f32> samples);

  usize channels = 0;
  usize rate = 0;
  u64 frames = 0;
  bool reported_non_finite = false;
};

namespace decoder_backend {
std::expected<std::unique_ptr<Decoder::Backend>, SoundError> open_wav(DataSource source);
std::expected<std::unique_ptr<Decoder::Backend>, SoundError> open_vorbis(DataSource source);
}  // namespace decoder_backend

}  // namespace torvu::sound
