// Ogg Vorbis through vorbisfile, reading the data source through callbacks.
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "decoder_backend.hpp"
#include "torvu-core/log.hpp"

namespace torvu::sound {

namespace vorbis_decoder_cpp {

// Upper bound for one ov_read_float call, which may well give fewer frames.
constexpr int kMaxFramesPerRead = 4096;
// A stream that only yields damaged packets is given up after this many in a row.
constexpr int kMaxConsecutiveHoles = 4096;

// Loops because the source may return less than was asked for. A failed read and an exhausted
// source both end the loop, and whatever was gathered by then is still handed over.
size_t read_callback(void* ptr, size_t size, size_t count, void* user) {
  auto& source = *static_cast<DataSource*>(user);
  if (size == 0 || count == 0) return 0;
  std::span<u8> out(static_cast<u8*>(ptr), size * count);
  usize got = 0;
  while (got < out.size()) {
    auto read = source.read(out.subspan(got));
    if (!read || *read == 0) break;
    got += *read;
  }
  // The caller counts items, not bytes, so a partial item is left out: 10 bytes with a size of 4
  // report 2.
  return got / size;
}

// Follows the fseek convention of 0 for success and nonzero for failure. A -1 here is how
// vorbisfile learns that a source can't seek.
int seek_callback(void* user, ogg_int64_t offset, int whence) {
  auto& source = *static_cast<DataSource*>(user);
  const auto origin = whence == SEEK_SET   ? FileReader::SeekFrom::Start
                      : whence == SEEK_CUR ? FileReader::SeekFrom::Current
                                           : FileReader::SeekFrom::End;
  return source.seek(origin, static_cast<i64>(offset)) ? 0 : -1;
}

// A seek by zero bytes from the current position moves nothing and yields the offset.
long tell_callback(void* user) {
  auto& source = *static_cast<DataSource*>(user);
  auto at = source.seek(FileReader::SeekFrom::Current, 0);
  return at ? static_cast<long>(*at) : -1;
}

// Shared by open, read_packet and seek_frame. Codes without a case keep their number, so -1 gives
// "error -1".
std::string vorbis_error_text(long code) {
  switch (code) {
    case OV_EREAD:
      return "read error";
    case OV_EFAULT:
      return "internal fault";
    case OV_EIMPL:
      return "feature not implemented";
    case OV_EINVAL:
      return "invalid argument";
    case OV_ENOTVORBIS:
      return "not Vorbis data";
    case OV_EBADHEADER:
      return "invalid Vorbis header";
    case OV_EVERSION:
      return "Vorbis version mismatch";
    case OV_EBADLINK:
      return "invalid stream section";
    case OV_ENOSEEK:
      return "stream not seekable";
    case OV_HOLE:
      return "interruption in the data";
    default:
      return "error " + std::to_string(code);
  }
}

// Once open has run, file_ holds the address of source_, so the object must stay where it is in
// memory for the rest of its life.
class VorbisBackend final : public Decoder::Backend {
 public:
  explicit VorbisBackend(DataSource source) : source_(std::move(source)) {}
  ~VorbisBackend() override {
    // A failed ov_open_callbacks leaves nothing to clear, hence the flag. This runs before the
    // members are destroyed, so source_ still exists.
    if (open_) ov_clear(&file_);
  }

  std::expected<void, SoundError> open() {
    // The null close callback leaves the source to its owner, source_; ov_clear won't try to close
    // it.
    const ov_callbacks callbacks{read_callback, seek_callback, nullptr, tell_callback};
    const int result = ov_open_callbacks(&source_, &file_, nullptr, 0, callbacks);
    if (result < 0) return std::unexpected(SoundError::decoder(vorbis_error_text(result)));
    // Set before the checks below, so that a failure there still releases file_ in the destructor.
    open_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    if (info == nullptr) return std::unexpected(SoundError::invalid_header());
    channels = info->channels > 0 ? static_cast<usize>(info->channels) : 0;
    rate = info->rate > 0 ? static_cast<usize>(info->rate) : 0;
    // With -1 this is the length of all chained links together. It is negative for an unseekable
    // stream, which is stored as 0 frames.
    const ogg_int64_t total = ov_pcm_total(&file_, -1);
    frames = total > 0 ? static_cast<u64>(total) : 0;
    return {};
  }

  std::expected<Read, SoundError> read_packet(std::vector<f32>& out) override {
    out.clear();
    // seek_frame sets this without moving file_, so decoding on from here would return audio from
    // the old position.
    if (at_end_) return Read::End;
    for (int holes = 0; holes < kMaxConsecutiveHoles; ++holes) {
      float** pcm = nullptr;
      int section = 0;
      // pcm is set to buffers owned by vorbisfile, one array per channel, which are good only
      // until the next call. The loop below copies them out interleaved.
      const long got = ov_read_float(&file_, &pcm, kMaxFramesPerRead, &section);
      if (got == 0) return Read::End;
      if (got == OV_HOLE || got == OV_EBADLINK) {
        // One warning for the life of the backend; later holes are skipped silently.
        if (!reported_hole_) {
          reported_hole_ = true;
          Log::warn("Skipped a damaged packet of an Ogg Vorbis stream (" + vorbis_error_text(got) + ").");
        }
        continue;
      }
      if (got < 0) return std::unexpected(SoundError::decoder(vorbis_error_text(got)));
      // section names the chained link these frames came from, whose channel count may differ from
      // the one open stored.
      const vorbis_info* info = ov_info(&file_, section);
      const usize link_channels = info != nullptr && info->channels > 0 ? static_cast<usize>(info->channels) : 1;
      // The layout stays that of the first open, whatever the link has. With 2 channels, 1000
      // frames fill 2000 floats, and a mono link supplies both from its array 0.
      out.resize(static_cast<usize>(got) * channels);
      for (long frame = 0; frame < got; ++frame) {
        for (usize c = 0; c < channels; ++c) {
          // A chained stream whose later link has fewer channels repeats its last one.
          out[static_cast<usize>(frame) * channels + c] = pcm[std::min(c, link_channels - 1)][frame];
        }
      }
      sanitise(out);
      return Read::Packet;
    }
    return std::unexpected(SoundError::decoder("too many damaged packets"));
  }

  std::expected<void, SoundError> seek_frame(u64 frame) override {
    if (frame >= frames) {
      // vorbisfile refuses a seek to the very end; the stream simply has nothing more.
      at_end_ = true;
      return {};
    }
    const int result = ov_pcm_seek(&file_, static_cast<ogg_int64_t>(frame));
    if (result < 0) return std::unexpected(SoundError::decoder(vorbis_error_text(result)));
    // Cleared only after the seek worked, so a failed one leaves an ended stream ended.
    at_end_ = false;
    return {};
  }

 private:
  DataSource source_;
  OggVorbis_File file_{};
  bool open_ = false;
  bool at_end_ = false;
  bool reported_hole_ = false;
};

}  // namespace vorbis_decoder_cpp

namespace decoder_backend {

std::expected<std::unique_ptr<Decoder::Backend>, SoundError> open_vorbis(DataSource source) {
  // Built on the heap before open, so that handing the unique_ptr on doesn't move source_.
  auto backend = std::make_unique<vorbis_decoder_cpp::VorbisBackend>(std::move(source));
  if (auto opened = backend->open(); !opened) return std::unexpected(opened.error());
  return backend;
}

}  // namespace decoder_backend

}  // namespace torvu::sound
