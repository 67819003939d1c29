#pragma once

// Sound buffers: a generic buffer holds a whole decoded sound with random access; a streaming
// buffer holds one window of at most 4096 frames and refills it block by block from a decoder
// or a raw sample producer, for one source at a time. Both are the data of sound buffer
// resources (buffer_loader.hpp).
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-resource/resource_data.hpp"
#include "torvu-sound/data_source.hpp"
#include "torvu-sound/decoder.hpp"
#include "torvu-sound/error.hpp"

namespace torvu::sound {

// Frames per block of a streaming buffer.
inline constexpr usize kStreamingBlockFrames = 4096;

// Why a generic buffer could not be built. Its only text is its debug form.
class SoundBufferResourceLoadError {
 public:
  enum class Kind : u8 { UnsupportedFormat, Io, DataSourceError, SoundError };

  static SoundBufferResourceLoadError unsupported_format() { return {Kind::UnsupportedFormat, {}}; }
  static SoundBufferResourceLoadError io(const io::FileError& error) { return {Kind::Io, error.debug()}; }
  static SoundBufferResourceLoadError data_source_error() { return {Kind::DataSourceError, {}}; }
  static SoundBufferResourceLoadError sound_error(const SoundError& error) { return {Kind::SoundError, error.debug()}; }

  Kind kind() const { return kind_; }
  // UnsupportedFormat, Io(...), DataSourceError, SoundError(...)
  std::string debug() const;
  std::string to_string() const { return debug(); }

 private:
  SoundBufferResourceLoadError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}
  Kind kind_;
  std::string payload_;
};

struct Samples {
  std::vector<f32> values;

  TORVU_REFLECT(Samples, "torvu_sound::buffer::generic::Samples", "torvu-sound", reflect_doc(" Samples container."),
                TORVU_FIELD_NAMED("0", values))
};

struct GenericBuffer {
  // Interleaved, frame after frame: mono L L L ..., stereo L R L R ...
  Samples samples;
  usize channel_count = 0;
  usize sample_rate = 0;
  // Length of the sound in frames.
  usize channel_duration_in_samples = 0;

  // Raw samples (1 or 2 channels, whole frames) or a decoded File or Memory source.
  static std::expected<GenericBuffer, SoundBufferResourceLoadError> create(DataSource source);

  // channel_duration_in_samples / sample_rate, zero without a rate.
  Duration duration() const;

  TORVU_REFLECT(GenericBuffer, "torvu_sound::buffer::generic::GenericBuffer", "torvu-sound",
                reflect_doc(" Generic sound buffer that contains decoded samples and allows random access."),
                TORVU_FIELD(samples).doc(
                    " Interleaved decoded samples (mono sounds: L..., stereo sounds: LR...) For streaming buffers it "
                    "contains only small part of decoded data (usually something around 1 sec)."),
                TORVU_FIELD(channel_count), TORVU_FIELD(sample_rate), TORVU_FIELD(channel_duration_in_samples))
};

// Where a streaming buffer's further samples come from.
class StreamingSource {
 public:
  struct Null {};
  std::variant<Null, Decoder, std::unique_ptr<RawStreamingDataSource>> value;

  bool is_null() const { return value.index() == 0; }
  // Replaces `buffer` with the next block of at most channel count x 4096 samples; a shorter
  // block marks the end of the stream. Never fails; keeps the list's storage.
  void read_next_samples_block_into(std::vector<f32>& buffer);
  std::expected<void, SoundError> rewind();
  std::expected<void, SoundError> time_seek(Duration time);
  // Null, Decoder { ... }, or Raw(<producer's text>)
  std::string debug() const;
};

struct StreamingBuffer {
  // The window: the block read last; the counts describe the whole stream.
  GenericBuffer generic;
  // 0 or 1: a streaming buffer serves one source at a time.
  usize use_count = 0;
  StreamingSource streaming_source;

  // A File or Memory source (decoded) or a raw producer; raw samples are refused.
  static std::expected<StreamingBuffer, SoundError> create(DataSource source);

  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(StreamingBuffer, "torvu_sound::buffer::streaming::StreamingBuffer", "torvu-sound",
                reflect_doc(" Streaming buffer for long sounds. Does not support random access."),
                TORVU_FIELD(generic),
                TORVU_FIELD(use_count)
                    .doc(" Count of sources that share this buffer, it is important to keep only one user of "
                         "streaming buffer, because streaming buffer does not allow random access."))
};

class SoundBuffer final : public ReflectedAs<SoundBuffer, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("f6a077b7-c8ff-4473-a95b-0289441ea9d8");

  struct Generic {
    GenericBuffer buffer;
    TORVU_REFLECT_CASE(Generic, "Generic", TORVU_FIELD_NAMED("0", buffer))
  };
  struct Streaming {
    StreamingBuffer buffer;
    TORVU_REFLECT_CASE(Streaming, "Streaming", TORVU_FIELD_NAMED("0", buffer))
  };

  // Default: an empty generic buffer.
  std::variant<Generic, Streaming> value;

  SoundBuffer() = default;
  explicit SoundBuffer(GenericBuffer buffer) : value(Generic{std::move(buffer)}) {}
  explicit SoundBuffer(StreamingBuffer buffer) : value(Streaming{std::move(buffer)}) {}
  SoundBuffer(SoundBuffer&&) noexcept = default;
  SoundBuffer& operator=(SoundBuffer&&) noexcept = default;

  bool is_streaming() const { return value.index() == 1; }
  StreamingBuffer* as_streaming() { return std::get_if<Streaming>(&value) ? &std::get<Streaming>(value).buffer : nullptr; }
  const StreamingBuffer* as_streaming() const {
    return std::get_if<Streaming>(&value) ? &std::get<Streaming>(value).buffer : nullptr;
  }
  // The whole sound, or a streaming buffer's window.
  GenericBuffer& generic() {
    return is_streaming() ? std::get<Streaming>(value).buffer.generic : std::get<Generic>(value).buffer;
  }
  const GenericBuffer& generic() const {
    return is_streaming() ? std::get<Streaming>(value).buffer.generic : std::get<Generic>(value).buffer;
  }
  usize channel_count() const { return generic().channel_count; }
  std::span<const f32> samples() const { return generic().samples.values; }
  usize sample_rate() const { return generic().sample_rate; }
  usize channel_duration_in_samples() const { return generic().channel_duration_in_samples; }
  Duration duration() const { return generic().duration(); }

  Uuid type_uuid() const override { return kTypeUuid; }
  // Only the kind is stored: "Id" (0 Generic, 1 Streaming) and region "0"; reading gives an
  // empty buffer of that kind.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  std::string debug(bool alternate = false) const;

  TORVU_REFLECT_VARIANT(SoundBuffer, "torvu_sound::buffer::SoundBuffer", "torvu-sound", value,
                        reflect_doc(" Sound buffer is a data source for sound sources. See module documentation "
                                    "for more info."))
};

}  // namespace torvu::sound

namespace torvu {
extern template class ReflectedAs<sound::SoundBuffer, ResourceData>;
}  // namespace torvu
