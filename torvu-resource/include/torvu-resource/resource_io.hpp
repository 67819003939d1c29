#pragma once

// The one door of the resource system to storage. The manager, its registry, the refresh and
// every loader reach files only through a shared `ResourceIo`, so that what stands behind
// resources can be replaced without touching them. `FsResourceIo` (fs_resource_io.hpp) is the
// local file system.
//
// Deferred operations return a lazy `Task`: nothing is touched until the task is driven, and a
// task dropped undriven only releases its arguments, which it owns.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/io.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

// An owned, forward-only sequence of paths, read lazily while it is consumed; it may be
// handed to another thread but is used by one thread at a time.
class PathSequence {
 public:
  class Source {
   public:
    virtual ~Source() = default;
    virtual std::optional<std::filesystem::path> next() = 0;
  };

  PathSequence() = default;
  explicit PathSequence(std::unique_ptr<Source> source) : source_(std::move(source)) {}
  // A sequence over paths already known.
  static PathSequence from(std::vector<std::filesystem::path> paths);

  // The next path, or none at the end.
  std::optional<std::filesystem::path> next() { return source_ ? source_->next() : std::nullopt; }
  // The rest of the sequence.
  std::vector<std::filesystem::path> collect() &&;

 private:
  std::unique_ptr<Source> source_;
};

// An open, readable and seekable file.
class FileReader {
 public:
  enum class SeekFrom : u8 { Start, Current, End };

  virtual ~FileReader() = default;

  // Reads up to `buffer.size()` bytes; 0 at the end of the file.
  virtual std::expected<usize, io::FileError> read(std::span<u8> buffer) = 0;
  // Moves to `offset` from `origin`; gives the new position from the start.
  virtual std::expected<u64, io::FileError> seek(SeekFrom origin, i64 offset) = 0;
  // The size of the file from its metadata at the time of the call; none when unreadable.
  virtual std::optional<u64> byte_len() const = 0;
  virtual std::string debug() const = 0;

  // Fills the whole buffer, or fails with an Io error of kind "unexpected end of file".
  std::expected<void, io::FileError> read_exact(std::span<u8> buffer);
  std::expected<std::vector<u8>, io::FileError> read_to_end();
  // Everything left, which must be valid UTF-8.
  std::expected<std::string, io::FileError> read_to_string();
  std::expected<void, io::FileError> rewind();
  std::expected<u64, io::FileError> stream_position();
  // The length of the stream; the position is kept.
  std::expected<u64, io::FileError> stream_len();
};

class ResourceIo {
 public:
  using Bytes = std::vector<u8>;
  template <class T>
  using Result = std::expected<T, io::FileError>;

  virtual ~ResourceIo() = default;

  // Capabilities; the registry scan runs only when both are true.
  virtual bool can_read_directories() const = 0;
  virtual bool can_write() const = 0;

  virtual Task<Result<Bytes>> load_file(std::filesystem::path path) const = 0;
  virtual Task<Result<void>> write_file(std::filesystem::path path, Bytes bytes) const = 0;
  virtual Result<void> write_file_sync(const std::filesystem::path& path, std::span<const u8> bytes) const = 0;
  // Replaces the file whole: a reader sees the old content or the new one, never a torn file
  // (written beside the target, then renamed over it). The registry and the side files are
  // written this way.
  virtual Result<void> write_file_atomic_sync(const std::filesystem::path& path,
                                              std::span<const u8> bytes) const = 0;
  virtual Result<void> create_dir_all_sync(const std::filesystem::path& path) const = 0;
  virtual Task<Result<void>> move_file(std::filesystem::path source, std::filesystem::path dest) const = 0;
  virtual Task<Result<void>> delete_file(std::filesystem::path path) const = 0;
  virtual Result<void> delete_file_sync(const std::filesystem::path& path) const = 0;
  virtual Task<Result<void>> copy_file(std::filesystem::path source, std::filesystem::path dest) const = 0;
  // The form under which the registry and the manager know a resource: relative to the
  // working directory, "/" as separator.
  virtual Result<std::filesystem::path> canonicalize_path(const std::filesystem::path& path) const = 0;
  virtual Task<Result<PathSequence>> read_directory(std::filesystem::path path) const = 0;
  virtual Task<Result<PathSequence>> walk_directory(std::filesystem::path path, usize max_depth) const = 0;
  virtual Task<Result<std::unique_ptr<FileReader>>> file_reader(std::filesystem::path path) const = 0;
  virtual bool is_valid_file_name(std::string_view name) const = 0;
  virtual Task<bool> exists(std::filesystem::path path) const = 0;
  virtual bool exists_sync(const std::filesystem::path& path) const = 0;
  virtual Task<bool> is_file(std::filesystem::path path) const = 0;
  virtual Task<bool> is_dir(std::filesystem::path path) const = 0;
};

using SharedResourceIo = std::shared_ptr<ResourceIo>;

}  // namespace torvu
