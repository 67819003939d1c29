#include "config/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "torvu-core/replace_file.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client::config_file {

namespace replace_file_cpp {

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

}  // namespace replace_file_cpp

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                              unsigned mode) {
  torvu::io::ReplaceFileOptions options;
  options.mode = mode;
  options.refuse_read_only = true;
  options.sync = true;
  const auto replaced = torvu::io::replace_file(path, bytes, options);
  if (!replaced) return std::unexpected(replace_file_cpp::os_error(replaced.error().error));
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
