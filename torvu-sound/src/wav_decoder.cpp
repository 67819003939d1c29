// WAV files: RIFF chunks "fmt " (PCM, IEEE float or the extensible header) and "data".
#include <fmt/core.h>

#include <cstring>

#include "decoder_backend.hpp"

namespace torvu::sound {

namespace wav_decoder_cpp {

constexpr u16 kFormatPcm = 1;
constexpr u16 kFormatFloat = 3;
constexpr u16 kFormatExtensible = 0xFFFE;
// Most frames one read_packet call delivers.
constexpr u64 kPacketFrames = 1024;

// Building the value byte by byte works at any alignment and in any host byte order: 44 AC gives
// 0xAC44, or 44100.
u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
// The casts come before the shifts because a u8 would otherwise be promoted to int, where a high
// byte of 0x80 or more doesn't fit after a shift by 24.
u32 le32(const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
                               (static_cast<u32>(p[3]) << 24); }

enum class SampleKind : u8 { U8, S16, S24, S32, F32, F64 };

// The source position and frame_ move together: frame n starts at data_offset_ + n * block_align_.
// channels and frames must be set before the first read, since read_packet divides by the one and
// stops at the other.
class WavBackend final : public Decoder::Backend {
 public:
  WavBackend(DataSource source, SampleKind kind, usize block_align, u64 data_offset)
      : source_(std::move(source)), kind_(kind), block_align_(block_align), data_offset_(data_offset) {}

  std::expected<Read, SoundError> read_packet(std::vector<f32>& out) override {
    out.clear();
    if (frame_ >= frames) return Read::End;
    // The last packet is shorter: 2500 frames come as 1024, 1024 and 452.
    const u64 count = std::min(kPacketFrames, frames - frame_);
    bytes_.resize(static_cast<usize>(count) * block_align_);
    usize got = 0;
    while (got < bytes_.size()) {
      auto read = source_.read(std::span(bytes_).subspan(got));
      if (!read) return std::unexpected(SoundError::decoder(read.error().to_string()));
      if (*read == 0) break;
      got += *read;
    }
    // Bytes of an incomplete last frame are dropped: with 4 bytes per frame, 4094 bytes make 1023
    // frames.
    const usize whole_frames = got / block_align_;
    if (whole_frames == 0) {
      // The data stopped before the announced length. Moving to the end makes later calls return
      // End without touching the source.
      frame_ = frames;
      return Read::End;
    }
    // Divides evenly, because open_wav refuses a block size that isn't a multiple of the channel
    // count.
    const usize bytes_per_sample = block_align_ / channels;
    out.resize(whole_frames * channels);
    for (usize i = 0; i < out.size(); ++i) out[i] = convert(bytes_.data() + i * bytes_per_sample);
    sanitise(out);
    frame_ += whole_frames;
    return Read::Packet;
  }

  std::expected<void, SoundError> seek_frame(u64 frame) override {
    // A frame past the end is clamped to it, and the next read_packet then returns End.
    frame_ = std::min(frame, frames);
    auto at = source_.seek(FileReader::SeekFrom::Start, static_cast<i64>(data_offset_ + frame_ * block_align_));
    if (!at) return std::unexpected(SoundError::decoder(at.error().to_string()));
    return {};
  }

 private:
  // Integer kinds are scaled so that the lowest value becomes -1 and the highest stays just under
  // 1. Float kinds pass through unscaled.
  f32 convert(const u8* p) const {
    switch (kind_) {
      case SampleKind::U8:
        // Eight-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0.
        return static_cast<f32>(p[0]) / 128.0f - 1.0f;
      case SampleKind::S16:
        return static_cast<f32>(static_cast<i16>(le16(p))) / 32768.0f;
      case SampleKind::S24: {
        i32 v = static_cast<i32>(p[0] | (p[1] << 8) | (p[2] << 16));
        // Extends the sign of bit 23: FF FF FF is 0xFFFFFF, and less 0x1000000 that is -1.
        if (v & 0x800000) v -= 0x1000000;
        return static_cast<f32>(v) / 8388608.0f;
      }
      case SampleKind::S32:
        // An f64 holds every i32 exactly, so rounding happens only in the final cast.
        return static_cast<f32>(static_cast<f64>(static_cast<i32>(le32(p))) / 2147483648.0);
      case SampleKind::F32: {
        f32 v;
        // Copied because p may not be aligned for a float.
        std::memcpy(&v, p, 4);
        return v;
      }
      case SampleKind::F64: {
        f64 v;
        std::memcpy(&v, p, 8);
        return static_cast<f32>(v);
      }
    }
    return 0.0f;
  }

  DataSource source_;
  SampleKind kind_;
  usize block_align_;
  u64 data_offset_;
  // Next frame to be read, counted from the start of the data chunk.
  u64 frame_ = 0;
  // Raw bytes of the current packet, kept as a member so its storage is reused.
  std::vector<u8> bytes_;
};

// Fills all count bytes or fails; running out of data is an error here, unlike in the chunk scan
// of open_wav, where it ends the search.
std::expected<void, SoundError> read_exact(DataSource& source, u8* out, usize count) {
  usize got = 0;
  while (got < count) {
    auto read = source.read(std::span(out + got, count - got));
    if (!read) return std::unexpected(SoundError::decoder(read.error().to_string()));
    if (*read == 0) return std::unexpected(SoundError::decoder("unexpected end of file"));
    got += *read;
  }
  return {};
}

}  // namespace wav_decoder_cpp

namespace decoder_backend {

std::expected<std::unique_ptr<Decoder::Backend>, SoundError> open_wav(DataSource source) {
  using namespace wav_decoder_cpp;
  u8 header[12];
  if (auto ok = read_exact(source, header, 12); !ok) return std::unexpected(ok.error());
  bool have_format = false;
  u16 format = 0;
  u16 channels = 0;
  u32 rate = 0;
  u16 block_align = 0;
  u16 bits = 0;
  std::optional<u64> data_offset;
  u64 data_size = 0;
  // Absolute offset of the source, kept by hand so that each skip can seek from the start.
  u64 position = 12;
  // Goes on until both chunks are found, in either order. A data chunk that comes first is only
  // noted and stepped over.
  while (!data_offset || !have_format) {
    u8 chunk[8];
    usize got = 0;
    while (got < 8) {
      auto read = source.read(std::span(chunk + got, 8 - got));
      if (!read) return std::unexpected(SoundError::decoder(read.error().to_string()));
      if (*read == 0) break;
      got += *read;
    }
    if (got < 8) break;
    position += 8;
    const u32 size = le32(chunk + 4);
    // RIFF pads chunks of odd size with one byte, which size leaves out: 7 occupies 8.
    const u64 padded = static_cast<u64>(size) + (size & 1u);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !have_format) {
      if (size < 16) return std::unexpected(SoundError::invalid_header());
      u8 fields[40] = {};
      const usize wanted = std::min<usize>(size, sizeof fields);
      if (auto ok = read_exact(source, fields, wanted); !ok) return std::unexpected(ok.error());
      format = le16(fields);
      channels = le16(fields + 2);
      rate = le32(fields + 4);
      block_align = le16(fields + 12);
      bits = le16(fields + 14);
      if (format == kFormatExtensible) {
        // The sub-format starts at byte 24, so its first two bytes need at least 26.
        if (wanted < 26) return std::unexpected(SoundError::invalid_header());
        format = le16(fields + 24);  // the first two bytes of the sub-format GUID
      }
      have_format = true;
      position += wanted;
      // Steps over what didn't fit into fields, plus padding: a size of 41 reads 40 and skips 2.
      if (padded > wanted) {
        auto at = source.seek(FileReader::SeekFrom::Start, static_cast<i64>(position + (padded - wanted)));
        if (!at) return std::unexpected(SoundError::decoder(at.error().to_string()));
        position += padded - wanted;
      }
      continue;
    }
    if (std::memcmp(chunk, "data", 4) == 0 && !data_offset) {
      data_offset = position;
      data_size = size;
    }
    auto at = source.seek(FileReader::SeekFrom::Start, static_cast<i64>(position + padded));
    if (!at) return std::unexpected(SoundError::decoder(at.error().to_string()));
    position += padded;
  }
  if (!have_format || !data_offset) return std::unexpected(SoundError::invalid_header());
  // The zero tests must stand before the remainder, which would divide by zero.
  if (channels == 0 || block_align == 0 || block_align % channels != 0) {
    return std::unexpected(SoundError::invalid_header());
  }
  // Bytes per stored sample, which picks the kind: 6 bytes for 2 channels give 3, so S24.
  const usize container = block_align / channels;
  std::optional<SampleKind> kind;
  if (format == kFormatPcm) {
    if (container == 1) kind = SampleKind::U8;
    if (container == 2) kind = SampleKind::S16;
    if (container == 3) kind = SampleKind::S24;
    if (container == 4) kind = SampleKind::S32;
  } else if (format == kFormatFloat) {
    if (container == 4) kind = SampleKind::F32;
    if (container == 8) kind = SampleKind::F64;
  }
  // bits may be less than the container holds: 24 bits in 4 bytes are read as S32, while 16 bits
  // in 1 byte are refused.
  if (!kind || bits == 0 || bits > container * 8) {
    return std::unexpected(SoundError::decoder(
        fmt::format("unsupported WAV sample format {} with {} bits in {} bytes", format, bits, container)));
  }
  u64 frames = data_size / block_align;
  // The header may promise more than the file holds. With data at 44, a length of 1044 and 4 bytes
  // per frame, at most 250 frames count.
  if (auto length = source.byte_len(); length && *length >= *data_offset) {
    frames = std::min(frames, (*length - *data_offset) / block_align);
  }
  auto backend = std::make_unique<WavBackend>(std::move(source), *kind, block_align, *data_offset);
  backend->channels = channels;
  backend->rate = rate;
  backend->frames = frames;
  // The scan has left the source elsewhere, usually behind the data, so it must return to the
  // first frame before any read.
  if (auto at = backend->seek_frame(0); !at) return std::unexpected(at.error());
  return backend;
}

}  // namespace decoder_backend

}  // namespace torvu::sound
