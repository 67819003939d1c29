#include "torvu-core/visitor/visitor_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>

#include <fmt/format.h>

#include "torvu-core/uuid.hpp"

namespace torvu {
namespace visitor_file {

// Writes `bytes` to a fresh file beside `path`, flushes it to disk and renames it over `path`.
VisitResult replace_file(const std::filesystem::path& path, std::span<const u8> bytes) {
  std::filesystem::path temp = path;
  temp += fmt::format(".{}.tmp", Uuid::new_v4().to_string().substr(0, 8));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(VisitError::io_os(errno));
  const auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(VisitError::io_os(err));
  };
  // A replaced file keeps its permissions.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::fchmod(fd, existing.st_mode & 07777) != 0) {
    return fail(errno);
  }
  // In 8 KiB pieces, as a buffered writer would hand them to the file.
  constexpr usize kChunk = 8192;
  usize written = 0;
  while (written < bytes.size()) {
    const usize chunk = std::min(kChunk, bytes.size() - written);
    const ssize_t n = ::write(fd, bytes.data() + written, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<usize>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(VisitError::io_os(err));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(VisitError::io_os(err));
  }
  return {};
}

}  // namespace visitor_file

VisitResult save_ascii_to_file(const Visitor& visitor, const std::filesystem::path& path) {
  const auto text = visitor.try_save_ascii_to_string();
  if (!text) return std::unexpected(text.error());
  return visitor_file::replace_file(path, std::span<const u8>(reinterpret_cast<const u8*>(text->data()), text->size()));
}

VisitResult save_binary_to_file(const Visitor& visitor, const std::filesystem::path& path) {
  auto bytes = visitor.save_binary_to_vec();
  if (!bytes) return std::unexpected(std::move(bytes).error());
  return visitor_file::replace_file(path, *bytes);
}

}  // namespace torvu
