#pragma once

// Where sound data comes from: an encoded file or bytes in memory (for the decoders), ready
// samples, or a producer of samples that feeds a streaming buffer sample by sample.
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/io.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-core/types.hpp"
#include "torvu-resource/resource_io.hpp"
#include "torvu-sound/error.hpp"

namespace torvu::sound {

// A time span (whole seconds and nanoseconds in the saved and reported forms).
using Duration = std::chrono::nanoseconds;

// A producer of interleaved samples (the voice chat's per-speaker stream). It is made on the
// main thread and then used by the audio thread under its buffer's lock, so it must be safe
// to move between threads.
class RawStreamingDataSource {
 public:
  virtual ~RawStreamingDataSource() = default;

  // The next sample, or none when the producer has nothing now (the block ends early).
  virtual std::optional<f32> next() = 0;
  // The next samples into the front of `out`, as many as `next` would give in a row before its
  // first none: the count. The buffer refills through this, one call a block; a producer that
  // can copy whole runs overrides it, the default asks `next` for each sample.
  virtual usize read(std::span<f32> out);
  virtual usize sample_rate() const = 0;
  virtual usize channel_count() const = 0;
  virtual std::expected<void, SoundError> rewind() = 0;
  virtual std::expected<void, SoundError> time_seek(Duration time) = 0;
  virtual usize channel_duration_in_samples() const = 0;
  virtual std::string debug() const = 0;
};

class DataSource {
 public:
  struct File {
    std::filesystem::path path;
    std::unique_ptr<FileReader> data;
  };
  struct Memory {
    std::vector<u8> bytes;
    u64 position = 0;
  };
  struct Raw {
    usize sample_rate = 0;
    usize channel_count = 0;
    std::vector<f32> samples;
  };
  struct RawStreaming {
    std::unique_ptr<RawStreamingDataSource> source;
  };

  std::variant<File, Memory, Raw, RawStreaming> value;

  static DataSource file(std::filesystem::path path, std::unique_ptr<FileReader> reader) {
    return DataSource{File{std::move(path), std::move(reader)}};
  }
  static DataSource memory(std::vector<u8> bytes) { return DataSource{Memory{std::move(bytes), 0}}; }
  static DataSource raw(usize sample_rate, usize channel_count, std::vector<f32> samples) {
    return DataSource{Raw{sample_rate, channel_count, std::move(samples)}};
  }
  static DataSource raw_streaming(std::unique_ptr<RawStreamingDataSource> source) {
    return DataSource{RawStreaming{std::move(source)}};
  }
  // Opens the file through the resource I/O when the task is driven.
  static Task<std::expected<DataSource, io::FileError>> from_file(std::filesystem::path path, SharedResourceIo io);

  bool is_file() const { return value.index() == 0; }
  bool is_memory() const { return value.index() == 1; }

  // ---- The byte stream the decoders read (File and Memory only) --------------------------------

  // Bytes read; 0 at or past the end. Raw sources are never read as bytes (a stop).
  std::expected<usize, io::FileError> read(std::span<u8> destination);
  // The new position from the start. A Memory position below 0 or beyond the 64-bit range is an
  // invalid-input error and leaves the position unchanged; positions past the end are allowed.
  std::expected<u64, io::FileError> seek(FileReader::SeekFrom origin, i64 offset);
  bool can_seek() const { return is_file() || is_memory(); }
  std::optional<u64> byte_len() const;
};

}  // namespace torvu::sound
