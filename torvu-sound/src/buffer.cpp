/*
 * Turns data sources into playable sound buffers, either decoded whole into memory or streamed one
 * block at a time, and saves or restores which of the two kinds a buffer is. A whole buffer is
 * filled once at creation, and its source is used up by that. A streaming buffer takes ownership
 * of its decoder or raw stream, and its sample vector is a window that later block reads
 * overwrite. Both kinds describe themselves with the same channel count, rate and length fields,
 * but for a stream the length covers the whole sound, not the window.
 */
#include "torvu-sound/buffer.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "torvu-core/reflect/debug_text.hpp"

namespace torvu::sound {

namespace buffer_cpp {
// A decoded generic buffer never takes more than this many samples (1 GiB), whatever a damaged
// or hostile file claims.
constexpr usize kMaxGenericSamples = usize{1} << 28;
}  // namespace buffer_cpp

std::string SoundBufferResourceLoadError::debug() const {
  switch (kind_) {
    case Kind::UnsupportedFormat:
      return "UnsupportedFormat";
    case Kind::Io:
      return "Io(" + payload_ + ")";
    case Kind::DataSourceError:
      return "DataSourceError";
    case Kind::SoundError:
      return "SoundError(" + payload_ + ")";
  }
  return {};
}

Duration GenericBuffer::duration() const {
  // A buffer without a sample rate reports zero length instead of dividing by zero.
  if (sample_rate == 0) return Duration{0};
  // The product is taken in 128 bits because it would overflow 64 bits beyond about 18 billion
  // frames. For example, 22050 frames at 44100 Hz give 500,000,000 nanoseconds.
  const unsigned __int128 nanos = static_cast<unsigned __int128>(channel_duration_in_samples) * 1'000'000'000u / sample_rate;
  return Duration{static_cast<i64>(nanos)};
}

std::expected<GenericBuffer, SoundBufferResourceLoadError> GenericBuffer::create(DataSource source) {
  if (auto* raw = std::get_if<DataSource::Raw>(&source.value)) {
    // The channel test comes first, so a count of 0 is refused before it can reach the remainder.
    // Samples must also form whole frames: 7 samples in stereo are refused, 8 give 4 frames.
    if ((raw->channel_count != 1 && raw->channel_count != 2) || raw->samples.size() % raw->channel_count != 0) {
      return std::unexpected(SoundBufferResourceLoadError::data_source_error());
    }
    GenericBuffer buffer;
    buffer.channel_count = raw->channel_count;
    buffer.sample_rate = raw->sample_rate;
    buffer.channel_duration_in_samples = raw->samples.size() / raw->channel_count;
    // Moved last, since the frame count above still needs the size of the vector.
    buffer.samples.values = std::move(raw->samples);
    return buffer;
  }
  if (std::holds_alternative<DataSource::RawStreaming>(source.value)) {
    return std::unexpected(SoundBufferResourceLoadError::data_source_error());
  }
  auto decoder = Decoder::create(std::move(source));
  if (!decoder) return std::unexpected(SoundBufferResourceLoadError::sound_error(decoder.error()));
  // Checked before anything is decoded; it also keeps the division by the channel count further
  // down away from zero.
  if (decoder->channel_count() != 1 && decoder->channel_count() != 2) {
    return std::unexpected(SoundBufferResourceLoadError::data_source_error());
  }
  GenericBuffer buffer;
  buffer.channel_count = decoder->channel_count();
  buffer.sample_rate = decoder->sample_rate();
  // The exact length bounds what is read: a file cannot make the buffer grow past what it says.
  const usize declared = std::min(buffer_cpp::kMaxGenericSamples,
                                  decoder->channel_duration_in_samples() * decoder->channel_count());
  buffer.samples.values.reserve(declared);
  decoder->read_samples_into(buffer.samples.values, declared);
  // The length comes from what was really decoded, not from what the source declared, and the
  // resize then drops a trailing partial frame: 7 stereo samples become 3 frames and 6 samples.
  buffer.channel_duration_in_samples = buffer.samples.values.size() / buffer.channel_count;
  buffer.samples.values.resize(buffer.channel_duration_in_samples * buffer.channel_count);
  return buffer;
}

// Replaces the contents of `buffer` with the next block. A source that holds neither a decoder nor
// a raw stream leaves it empty, and a raw stream with nothing to give does the same by returning
// 0.
void StreamingSource::read_next_samples_block_into(std::vector<f32>& buffer) {
  buffer.clear();
  if (auto* decoder = std::get_if<Decoder>(&value)) {
    const usize wanted = decoder->channel_count() * kStreamingBlockFrames;
    if (wanted > 0) decoder->read_samples_into(buffer, wanted);
  } else if (auto* raw = std::get_if<std::unique_ptr<RawStreamingDataSource>>(&value)) {
    // The vector is grown to a full block to give the stream room to write, then cut to the count
    // it returned. The minimum keeps a count larger than the block from growing the vector again.
    buffer.resize((*raw)->channel_count() * kStreamingBlockFrames);
    buffer.resize(std::min((*raw)->read(buffer), buffer.size()));
  }
}

// Moves only the source's position; a window read earlier stays as it is until the next block
// read. With no source there is nothing to do, and that counts as success.
std::expected<void, SoundError> StreamingSource::rewind() {
  if (auto* decoder = std::get_if<Decoder>(&value)) return decoder->time_seek(Duration{0});
  if (auto* raw = std::get_if<std::unique_ptr<RawStreamingDataSource>>(&value)) return (*raw)->rewind();
  return {};
}

std::expected<void, SoundError> StreamingSource::time_seek(Duration time) {
  if (auto* decoder = std::get_if<Decoder>(&value)) return decoder->time_seek(time);
  if (auto* raw = std::get_if<std::unique_ptr<RawStreamingDataSource>>(&value)) return (*raw)->time_seek(time);
  return {};
}

std::string StreamingSource::debug() const {
  if (const auto* decoder = std::get_if<Decoder>(&value)) return decoder->debug();
  if (const auto* raw = std::get_if<std::unique_ptr<RawStreamingDataSource>>(&value)) {
    return "Raw(" + (*raw)->debug() + ")";
  }
  return "Null";
}

std::expected<StreamingBuffer, SoundError> StreamingBuffer::create(DataSource source) {
  StreamingBuffer buffer;
  if (std::holds_alternative<DataSource::Raw>(source.value)) return std::unexpected(SoundError::unsupported_format());
  if (auto* raw = std::get_if<DataSource::RawStreaming>(&source.value)) {
    // The stream's properties are copied out before its ownership moves into the buffer, because
    // `raw->source` can't be used afterwards.
    buffer.generic.channel_count = raw->source->channel_count();
    buffer.generic.sample_rate = raw->source->sample_rate();
    buffer.generic.channel_duration_in_samples = raw->source->channel_duration_in_samples();
    buffer.streaming_source.value = std::move(raw->source);
  } else {
    auto decoder = Decoder::create(std::move(source));
    if (!decoder) return std::unexpected(std::move(decoder.error()));
    buffer.generic.channel_count = decoder->channel_count();
    buffer.generic.sample_rate = decoder->sample_rate();
    buffer.generic.channel_duration_in_samples = decoder->channel_duration_in_samples();
    buffer.streaming_source.value = std::move(*decoder);
  }
  buffer.generic.samples.values.reserve(buffer.generic.channel_count * kStreamingBlockFrames);
  // The first block is read here, so a new buffer already has samples in its window when the
  // source can deliver them.
  buffer.streaming_source.read_next_samples_block_into(buffer.generic.samples.values);
  return buffer;
}

std::string StreamingBuffer::debug(bool alternate) const {
  return fmt::format("StreamingBuffer {{ generic: {}, use_count: {}, streaming_source: {} }}",
                     ReflectRef::of(generic).debug(alternate), use_count, streaming_source.debug());
}

VisitResult SoundBuffer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The stored id is the index of the variant's active alternative, so reordering the alternatives
  // would change the meaning of data already saved.
  u32 id = static_cast<u32>(value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  // Reading replaces the value with an empty buffer of the stored kind; no samples pass through
  // this method. An id of 2 or more fails and leaves the old value in place.
  if (visitor.is_reading()) {
    if (id == 0) {
      value = Generic{};
    } else if (id == 1) {
      value = Streaming{};
    } else {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `SoundBuffer`: `{}`", id)));
    }
  }
  auto payload = visitor.enter_region("0");
  if (!payload) return std::unexpected(std::move(payload).error());
  if (is_streaming()) {
    auto window = visitor.enter_region("Generic");
    if (!window) return std::unexpected(std::move(window).error());
  }
  return {};
}

std::string SoundBuffer::debug(bool alternate) const {
  if (const auto* streaming = as_streaming()) return "Streaming(" + streaming->debug(alternate) + ")";
  return "Generic(" + ReflectRef::of(generic()).debug(alternate) + ")";
}

}  // namespace torvu::sound

namespace torvu {
template class ReflectedAs<sound::SoundBuffer, ResourceData>;
}  // namespace torvu
