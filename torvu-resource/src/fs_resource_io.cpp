#include "torvu-resource/fs_resource_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "torvu-resource/resource_path.hpp"

namespace torvu {
namespace fs_resource_io_detail {

using io::FileError;
using Path = std::filesystem::path;

std::unexpected<FileError> os_error(int err) {
  return std::unexpected(FileError::io(std::error_code(err, std::generic_category())));
}

struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now and reports the failure, which a write must not lose.
  int close_checked() {
    const int result = ::close(std::exchange(fd, -1));
    return result == 0 ? 0 : errno;
  }
};

int write_all(int fd, std::span<const u8> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<usize>(n));
  }
  return 0;
}

std::expected<void, FileError> write_whole_file(const Path& path, std::span<const u8> bytes) {
  Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.fd < 0) return os_error(errno);
  if (const int err = write_all(file.fd, bytes)) return os_error(err);
  if (const int err = file.close_checked()) return os_error(err);
  return {};
}

std::expected<void, FileError> copy_regular_file(const Path& source, const Path& dest) {
  Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (from.fd < 0) return os_error(errno);
  struct stat info{};
  if (::fstat(from.fd, &info) != 0) return os_error(errno);
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(FileError::io(std::make_error_code(std::errc::invalid_argument),
                                         "the source path is neither a regular file nor a symlink to a regular file"));
  }
  const mode_t mode = info.st_mode & 07777;
  Fd to(::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (to.fd < 0) return os_error(errno);
  if (::fchmod(to.fd, mode) != 0) return os_error(errno);
  u8 chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(from.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    if (const int err = write_all(to.fd, std::span<const u8>(chunk, static_cast<usize>(n)))) return os_error(err);
  }
  if (const int err = to.close_checked()) return os_error(err);
  return {};
}

// Names of a folder's entries in the system's order; "." and ".." left out.
struct Listing {
  std::vector<std::string> names;
  std::vector<bool> is_dir;  // without following links
};

std::expected<Listing, int> list_folder(const Path& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return std::unexpected(errno);
  Listing listing;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = false;
    if (entry->d_type == DT_DIR) {
      is_dir = true;
    } else if (entry->d_type == DT_UNKNOWN) {
      struct stat info{};
      is_dir = ::lstat((path / entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    listing.names.emplace_back(name);
    listing.is_dir.push_back(is_dir);
  }
  ::closedir(dir);
  return listing;
}

class DirectorySource final : public PathSequence::Source {
 public:
  DirectorySource(Path base, DIR* dir) : base_(std::move(base)), dir_(dir) {}
  ~DirectorySource() override {
    if (dir_) ::closedir(dir_);
  }
  std::optional<Path> next() override {
    while (dir_) {
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        ::closedir(std::exchange(dir_, nullptr));
        return std::nullopt;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      return base_ / entry->d_name;
    }
    return std::nullopt;
  }

 private:
  Path base_;
  DIR* dir_;
};

// Pre-order, depth-limited walk. Each folder is listed whole when the walk enters it, so only
// one folder handle is open at any time.
class WalkSource final : public PathSequence::Source {
 public:
  WalkSource(Path start, usize max_depth) : max_depth_(max_depth) {
    struct stat info{};
    if (::stat(start.c_str(), &info) != 0) return;  // a missing start yields nothing
    start_ = std::move(start);
    if (S_ISDIR(info.st_mode) && max_depth_ > 0) pending_ = Pending{*start_, 1};
  }

  std::optional<Path> next() override {
    if (start_) return std::exchange(start_, std::nullopt);
    if (pending_) enter(*std::exchange(pending_, std::nullopt));
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.next >= frame.listing.names.size()) {
        frames_.pop_back();
        continue;
      }
      const usize i = frame.next++;
      Path path = frame.folder / frame.listing.names[i];
      if (frame.listing.is_dir[i] && frame.depth < max_depth_) pending_ = Pending{path, frame.depth + 1};
      return path;
    }
    return std::nullopt;
  }

 private:
  struct Pending {
    Path folder;
    usize depth;  // of the folder's entries
  };
  struct Frame {
    Path folder;
    usize depth;
    Listing listing;
    usize next = 0;
  };

  void enter(Pending pending) {
    auto listing = list_folder(pending.folder);
    if (!listing) return;  // unreadable folders are skipped
    frames_.push_back(Frame{std::move(pending.folder), pending.depth, std::move(*listing)});
  }

  usize max_depth_;
  std::optional<Path> start_;
  std::optional<Pending> pending_;
  std::vector<Frame> frames_;
};

class FsFileReader final : public FileReader {
 public:
  static constexpr usize kBufferSize = 8192;

  FsFileReader(Path path, int fd) : path_(std::move(path)), fd_(fd), buffer_(kBufferSize) {}
  ~FsFileReader() override { ::close(fd_); }

  std::expected<usize, FileError> read(std::span<u8> out) override {
    if (out.empty()) return 0;
    if (consumed_ == filled_) {
      if (out.size() >= buffer_.size()) return read_raw(out.data(), out.size());
      auto n = read_raw(buffer_.data(), buffer_.size());
      if (!n) return n;
      consumed_ = 0;
      filled_ = *n;
    }
    const usize n = std::min(out.size(), filled_ - consumed_);
    std::memcpy(out.data(), buffer_.data() + consumed_, n);
    consumed_ += n;
    return n;
  }

  std::expected<u64, FileError> seek(SeekFrom origin, i64 offset) override {
    int whence = SEEK_SET;
    if (origin == SeekFrom::Current) {
      whence = SEEK_CUR;
      offset -= static_cast<i64>(filled_ - consumed_);  // the file is ahead of the reader
    } else if (origin == SeekFrom::End) {
      whence = SEEK_END;
    }
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (position < 0) return os_error(errno);
    consumed_ = filled_ = 0;
    return static_cast<u64>(position);
  }

  std::optional<u64> byte_len() const override {
    struct stat info{};
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return static_cast<u64>(info.st_size);
  }

  std::string debug() const override {
    return fmt::format("FsFileReader {{ path: {}, fd: {} }}", resource_path::quoted(path_), fd_);
  }

 private:
  std::expected<usize, FileError> read_raw(u8* out, usize size) {
    for (;;) {
      const ssize_t n = ::read(fd_, out, size);
      if (n >= 0) return static_cast<usize>(n);
      if (errno != EINTR) return os_error(errno);
    }
  }

  Path path_;
  int fd_;
  std::vector<u8> buffer_;
  usize consumed_ = 0;
  usize filled_ = 0;
};

FileError custom_io(std::errc code, std::string message) {
  return FileError::io(std::make_error_code(code), std::move(message));
}

// `full` without the leading components of `prefix`, or none when they are not its prefix.
std::optional<std::string> strip_prefix(const Path& full, const Path& prefix) {
  const auto a = resource_path::components(full);
  const auto b = resource_path::components(prefix);
  if (b.size() > a.size() || !std::equal(b.begin(), b.end(), a.begin())) return std::nullopt;
  std::string out;
  for (usize i = b.size(); i < a.size(); ++i) {
    if (!out.empty()) out.push_back('/');
    out += a[i].text;
  }
  return out;
}

std::expected<Path, FileError> canonicalize_absolute(const Path& path) {
  const auto name = resource_path::file_name(path);
  if (!name) return std::unexpected(custom_io(std::errc::invalid_argument, fmt::format("Invalid path: {}", path.native())));
  Path parent = resource_path::parent(path).value_or(Path());
  if (parent.empty()) parent = ".";
  std::error_code ec;
  const Path resolved = std::filesystem::canonical(parent, ec);
  if (ec) {
    return std::unexpected(custom_io(std::errc::io_error, fmt::format("Unable to canonicalize '{}'. Reason: {}",
                                                                      parent.native(), io::io_error_text(ec))));
  }
  const Path full = resolved / std::string(*name);
  const Path working = std::filesystem::current_path(ec);
  if (ec) return std::unexpected(FileError::io(ec));
  const Path working_resolved = std::filesystem::canonical(working, ec);
  if (ec) return std::unexpected(FileError::io(ec));
  auto relative = strip_prefix(full, working_resolved);
  if (!relative) {
    return std::unexpected(custom_io(
        std::errc::io_error, fmt::format("unable to strip prefix from '{}'! Reason: prefix not found", full.native())));
  }
  return replace_slashes(Path(std::move(*relative)));
}

// An ASCII path of plain names joined by single slashes: canonical already, as the game's
// requests mostly are.
bool is_plain_relative(std::string_view text) {
  if (text.empty() || text.front() == '/' || text.back() == '/') return false;
  usize start = 0;
  for (usize i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '/') {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x80 || byte == '\\') return false;
      continue;
    }
    const std::string_view part = text.substr(start, i - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = i + 1;
  }
  return true;
}

std::expected<Path, FileError> canonicalize_relative(const Path& path) {
  if (is_plain_relative(path.native())) return path;
  std::vector<std::string_view> parts;
  for (const auto& component : resource_path::components(path)) {
    switch (component.kind) {
      case resource_path::ComponentKind::CurDir: break;
      case resource_path::ComponentKind::ParentDir:
        if (parts.empty()) return std::unexpected(FileError::custom("Path may not start with .."));
        parts.pop_back();
        break;
      default: parts.push_back(component.text);
    }
  }
  if (parts.empty()) return Path(".");
  std::string joined;
  for (const std::string_view part : parts) {
    if (!joined.empty()) joined.push_back('/');
    joined += part;
  }
  return replace_slashes(Path(std::move(joined)));
}

}  // namespace fs_resource_io_detail

namespace fsio = fs_resource_io_detail;

Task<ResourceIo::Result<ResourceIo::Bytes>> FsResourceIo::load_file(std::filesystem::path path) const {
  co_return io::load_file(path);
}

Task<ResourceIo::Result<void>> FsResourceIo::write_file(std::filesystem::path path, Bytes bytes) const {
  co_return fsio::write_whole_file(path, bytes);
}

ResourceIo::Result<void> FsResourceIo::write_file_sync(const std::filesystem::path& path,
                                                       std::span<const u8> bytes) const {
  return fsio::write_whole_file(path, bytes);
}

ResourceIo::Result<void> FsResourceIo::write_file_atomic_sync(const std::filesystem::path& path,
                                                              std::span<const u8> bytes) const {
  static std::atomic<u64> counter{0};
  const auto name = resource_path::file_name(path);
  if (!name) return std::unexpected(fsio::custom_io(std::errc::invalid_argument, fmt::format("Invalid path: {}", path.native())));
  const std::filesystem::path folder = resource_path::parent(path).value_or(std::filesystem::path());
  // Hidden, and unique per process and call, so that two writers never share a temporary.
  const std::filesystem::path temporary = (folder.empty() ? std::filesystem::path(".") : folder) /
                         fmt::format(".{}.{}.{}.tmp", *name, ::getpid(), counter.fetch_add(1));
  if (auto written = fsio::write_whole_file(temporary, bytes); !written) {
    ::unlink(temporary.c_str());
    return written;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return fsio::os_error(err);
  }
  return {};
}

ResourceIo::Result<void> FsResourceIo::create_dir_all_sync(const std::filesystem::path& path) const {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return std::unexpected(io::FileError::io(ec));
  return {};
}

Task<ResourceIo::Result<void>> FsResourceIo::move_file(std::filesystem::path source,
                                                       std::filesystem::path dest) const {
  if (::rename(source.c_str(), dest.c_str()) != 0) co_return fsio::os_error(errno);
  co_return Result<void>();
}

Task<ResourceIo::Result<void>> FsResourceIo::delete_file(std::filesystem::path path) const {
  co_return delete_file_sync(path);
}

ResourceIo::Result<void> FsResourceIo::delete_file_sync(const std::filesystem::path& path) const {
  if (::unlink(path.c_str()) != 0) return fsio::os_error(errno);
  return {};
}

Task<ResourceIo::Result<void>> FsResourceIo::copy_file(std::filesystem::path source,
                                                       std::filesystem::path dest) const {
  co_return fsio::copy_regular_file(source, dest);
}

ResourceIo::Result<std::filesystem::path> FsResourceIo::canonicalize_path(const std::filesystem::path& path) const {
  if (!path.native().empty() && path.native()[0] == '/') return fsio::canonicalize_absolute(path);
  return fsio::canonicalize_relative(path);
}

Task<ResourceIo::Result<PathSequence>> FsResourceIo::read_directory(std::filesystem::path path) const {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) co_return fsio::os_error(errno);
  co_return PathSequence(std::make_unique<fsio::DirectorySource>(std::move(path), dir));
}

Task<ResourceIo::Result<PathSequence>> FsResourceIo::walk_directory(std::filesystem::path path,
                                                                    usize max_depth) const {
  co_return PathSequence(std::make_unique<fsio::WalkSource>(std::move(path), max_depth));
}

Task<ResourceIo::Result<std::unique_ptr<FileReader>>> FsResourceIo::file_reader(std::filesystem::path path) const {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) co_return fsio::os_error(errno);
  co_return std::unique_ptr<FileReader>(std::make_unique<fsio::FsFileReader>(std::move(path), fd));
}

bool FsResourceIo::is_valid_file_name(std::string_view name) const {
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

Task<bool> FsResourceIo::exists(std::filesystem::path path) const { co_return io::exists(path); }

bool FsResourceIo::exists_sync(const std::filesystem::path& path) const { return io::exists(path); }

Task<bool> FsResourceIo::is_file(std::filesystem::path path) const { co_return io::is_file(path); }

Task<bool> FsResourceIo::is_dir(std::filesystem::path path) const { co_return io::is_dir(path); }

}  // namespace torvu
