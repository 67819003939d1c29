/*
 * Recognises a sound file by its first bytes, opens the matching backend and hands out interleaved
 * samples singly or in runs. pending_ holds the packet being consumed and pending_at_ the next
 * sample in it; refill() fetches another packet once that one is used up. create() loads the first
 * packet, and time_seek() discards whatever is pending.
 */
#include "torvu-sound/decoder.hpp"

#include <fmt/core.h>

#include <array>
#include <cmath>
#include <cstring>

#include "decoder_backend.hpp"
#include "torvu-core/log.hpp"

namespace torvu::sound {

void Decoder::Backend::sanitise(std::span<f32> samples) {
  for (f32& sample : samples) {
    if (std::isfinite(sample)) continue;
    sample = 0.0f;
    if (!reported_non_finite) {
      reported_non_finite = true;
      Log::warn("A sound file holds samples that are not finite numbers; they play as silence.");
    }
  }
}

// The figures are taken from backend_, since the parameter it was moved from is already empty.
Decoder::Decoder(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)),
      channel_count_(backend_->channels),
      sample_rate_(backend_->rate),
      channel_duration_in_samples_(static_cast<usize>(backend_->frames)) {}
// These are defaulted here because destroying the unique_ptr needs the full Backend type, which
// the backend header provides.
Decoder::Decoder(Decoder&& other) noexcept = default;
Decoder& Decoder::operator=(Decoder&& other) noexcept = default;
Decoder::~Decoder() = default;

std::expected<Decoder, SoundError> Decoder::create(DataSource source) {
  if (!source.can_seek()) return std::unexpected(SoundError::unsupported_format());
  // The source may arrive partly read, so it is rewound before looking at the bytes, and again
  // afterwards so that the backend starts at the header.
  if (auto at = source.seek(FileReader::SeekFrom::Start, 0); !at) {
    return std::unexpected(SoundError::io(at.error().to_string()));
  }
  std::array<u8, 12> magic{};
  usize got = 0;
  // A read may return fewer bytes than asked for, so it is repeated until 12 are there or the
  // source ends. A shorter source can still match "OggS", which needs only 4.
  while (got < magic.size()) {
    auto read = source.read(std::span(magic).subspan(got));
    if (!read) return std::unexpected(SoundError::io(read.error().to_string()));
    if (*read == 0) break;
    got += *read;
  }
  if (auto at = source.seek(FileReader::SeekFrom::Start, 0); !at) {
    return std::unexpected(SoundError::io(at.error().to_string()));
  }
  // This error stands when neither signature matches.
  std::expected<std::unique_ptr<Backend>, SoundError> backend =
      std::unexpected(SoundError::decoder("no suitable format reader found"));
  if (got >= 4 && std::memcmp(magic.data(), "OggS", 4) == 0) {
    backend = decoder_backend::open_vorbis(std::move(source));
  } else if (got >= 12 && std::memcmp(magic.data(), "RIFF", 4) == 0 && std::memcmp(magic.data() + 8, "WAVE", 4) == 0) {
    backend = decoder_backend::open_wav(std::move(source));
  }
  if (!backend) return std::unexpected(std::move(backend.error()));
  if ((*backend)->rate == 0) return std::unexpected(SoundError::invalid_header());
  Decoder decoder(std::move(*backend));
  // Decoding the first packet now makes a file with a broken start fail here instead of ending
  // silently in next(). An empty stream is no error; the decoder just starts as ended.
  auto first = decoder.backend_->read_packet(decoder.pending_);
  if (!first) return std::unexpected(std::move(first.error()));
  if (*first == Backend::Read::End) decoder.ended_ = true;
  return decoder;
}

// Takes a whole packet straight from the backend without touching pending_. The end of the stream
// is an error here, whereas next() returns nothing.
std::expected<std::vector<f32>, SoundError> Decoder::samples() {
  std::vector<f32> out;
  auto read = backend_->read_packet(out);
  if (!read) return std::unexpected(std::move(read.error()));
  if (*read == Backend::Read::End) return std::unexpected(SoundError::decoder("end of stream"));
  return out;
}

bool Decoder::refill() {
  if (ended_) return false;
  pending_at_ = 0;
  auto read = backend_->read_packet(pending_);
  // A decoding error, the end and an empty packet all finish the stream, and ended_ stays set
  // until a successful time_seek().
  if (!read || *read == Backend::Read::End || pending_.empty()) {
    pending_.clear();
    ended_ = true;
    return false;
  }
  return true;
}

std::optional<f32> Decoder::next() {
  if (pending_at_ >= pending_.size() && !refill()) return std::nullopt;
  return pending_[pending_at_++];
}

usize Decoder::read_samples_into(std::vector<f32>& out, usize count) {
  usize appended = 0;
  while (appended < count) {
    if (pending_at_ >= pending_.size() && !refill()) break;
    // Copies as much as the current packet allows. For 100 samples with 30 pending and packets of
    // 64, the runs are 30, 64 and 6; fewer than count come back only when the stream ends.
    const usize take = std::min(count - appended, pending_.size() - pending_at_);
    out.insert(out.end(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_),
               pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_ + take));
    pending_at_ += take;
    appended += take;
  }
  return appended;
}

std::expected<void, SoundError> Decoder::time_seek(Duration time) {
  const auto nanos = std::max<i64>(0, time.count());
  const u64 whole = static_cast<u64>(nanos) / 1'000'000'000ull;
  const u64 fraction = static_cast<u64>(nanos) % 1'000'000'000ull;
  // Whole seconds and the remainder are scaled apart, because nanoseconds times the rate would
  // overflow after about 4.8 days at 44100 Hz. At that rate 1.5 s gives 44100 + 22050 = 66150.
  // Negative times count as 0, and times past the end as the length.
  u64 frame = whole * sample_rate_ + fraction * sample_rate_ / 1'000'000'000ull;
  frame = std::min<u64>(frame, backend_->frames);
  auto sought = backend_->seek_frame(frame);
  // On failure the pending samples are kept, so playback can go on from the old position.
  if (!sought) return sought;
  // Samples decoded before the seek belong to the old position.
  pending_.clear();
  pending_at_ = 0;
  ended_ = false;
  return {};
}

std::string Decoder::debug() const {
  return fmt::format("Decoder {{ channel_count: {}, sample_rate: {}, channel_duration_in_samples: {} }}",
                     channel_count_, sample_rate_, channel_duration_in_samples_);
}

}  // namespace torvu::sound
