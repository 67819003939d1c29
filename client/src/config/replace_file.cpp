#include "config/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "torvu-core/utf8.hpp"

namespace varlen::client::config_file {

namespace replace_file_cpp {

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

// Closes the descriptor and removes the temporary file unless released.
struct Temporary {
  std::string path;
  int fd = -1;
  bool done = false;
  ~Temporary() {
    if (fd >= 0) ::close(fd);
    if (!done) ::unlink(path.c_str());
  }
};

}  // namespace replace_file_cpp

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                              unsigned mode) {
  using replace_file_cpp::os_error;
  // A file the user made read-only stays as it is, as it would for a write in place.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    return std::unexpected(os_error(errno));
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Hidden and unique (mkstemp's random part): two writers never share a temporary file.
  replace_file_cpp::Temporary temp;
  temp.path = (folder / fmt::format(".{}.XXXXXX", path.filename().string())).string();
  temp.fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
  if (temp.fd < 0) {
    temp.done = true;
    return std::unexpected(os_error(errno));
  }
  if (::fchmod(temp.fd, mode) != 0) return std::unexpected(os_error(errno));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(temp.fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(os_error(n == 0 ? EIO : errno));
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd) != 0) return std::unexpected(os_error(errno));
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) return std::unexpected(os_error(errno));
  if (::rename(temp.path.c_str(), path.c_str()) != 0) return std::unexpected(os_error(errno));
  temp.done = true;
  // The rename itself reaches the disk with the folder's entry.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  using replace_file_cpp::os_error;
  // Non-blocking, so that a FIFO under that name cannot hold the start-up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(os_error(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int err = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return std::unexpected(err == EISDIR ? os_error(err) : std::string("not a regular file"));
  }
  std::string text;
  // The whole file in one allocation (it may still grow while being read).
  text.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kMaxTextFileSize) + 1);
  char buffer[16384];
  for (;;) {
    if (text.size() > kMaxTextFileSize) {
      ::close(fd);
      return std::unexpected(fmt::format("larger than {} bytes", kMaxTextFileSize));
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return std::unexpected(os_error(err));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!torvu::utf8::is_valid(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return text;
}

}  // namespace varlen::client::config_file
