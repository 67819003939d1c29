#include "torvu-texture/replace_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include <fmt/format.h>

namespace torvu {

namespace replace_file_cpp {

io::FileError last_error(std::string_view what, const std::filesystem::path& path) {
  const std::error_code code(errno, std::generic_category());
  return io::FileError::io(code, fmt::format("{} {}: {}", what, path.string(), code.message()));
}

}  // namespace replace_file_cpp

std::expected<void, io::FileError> replace_file_contents(const std::filesystem::path& path,
                                                         std::span<const u8> bytes) {
  std::random_device random;
  std::filesystem::path temporary = path;
  temporary += fmt::format(".{:08x}.tmp", random());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(replace_file_cpp::last_error("Unable to create", temporary));
  usize written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      auto error = replace_file_cpp::last_error("Unable to write", temporary);
      ::close(fd);
      ::unlink(temporary.c_str());
      return std::unexpected(std::move(error));
    }
    written += static_cast<usize>(n);
  }
  if (::close(fd) != 0) {
    auto error = replace_file_cpp::last_error("Unable to write", temporary);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    auto error = replace_file_cpp::last_error("Unable to replace", path);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(error));
  }
  return {};
}

std::expected<void, io::FileError> replace_file_contents(const std::filesystem::path& path, std::string_view text) {
  return replace_file_contents(path, std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
}

}  // namespace torvu
